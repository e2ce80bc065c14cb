// The job types and the job list both batches keep their jobs in: equality
// field by field, the cursor, deletion that never empties the list, and the
// scratch job where the cursor stands on no job.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/batchjobs.h"

namespace {

// A default job equals a default job, and differs from one with any one of
// its fields changed.
template <class Job>
void expect_every_field_counts(const std::vector<std::function<void(Job&)>>& changes) {
    EXPECT_EQ(Job(), Job());
    for (const auto& change : changes) {
        Job changed;
        change(changed);
        EXPECT_NE(Job(), changed);
    }
}

TEST(BatchJobs, EqualWhenEveryFieldIsEqual) {
    expect_every_field_counts<job_analysis>({
        [](job_analysis& j) { j.prop_file = "p"; },
        [](job_analysis& j) { j.env_file = "e"; },
        [](job_analysis& j) { j.save_to = "s"; },
        [](job_analysis& j) { j.rpm_from = 1; },
        [](job_analysis& j) { j.rpm_steps = 1; },
        [](job_analysis& j) { j.rpm_to = 1; },
        [](job_analysis& j) { j.velocity_from = 1; },
        [](job_analysis& j) { j.velocity_steps = 1; },
        [](job_analysis& j) { j.velocity_to = 1; },
    });
    expect_every_field_counts<job_polar>({
        [](job_polar& j) { j.coordinates_file = "c"; },
        [](job_polar& j) { j.save_to = "s"; },
        [](job_polar& j) { j.panels = 1; },
        [](job_polar& j) { j.le_te = 2; },
        [](job_polar& j) { j.ncrit = 1; },
        [](job_polar& j) { j.iterations = 1; },
        [](job_polar& j) { j.rnr_from = 1; },
        [](job_polar& j) { j.rnr_steps = 1; },
        [](job_polar& j) { j.rnr_to = 1; },
        [](job_polar& j) { j.aoa_from = 1; },
        [](job_polar& j) { j.aoa_to_pos = 1; },
        [](job_polar& j) { j.aoa_to_neg = 1; },
        [](job_polar& j) { j.aoa_inc = 2; },
    });
}

TEST(BatchJobs, ListCursorDeleteAndScratchJob) {
    job_list<job_polar> list;
    EXPECT_EQ(list.jobs(), 1);
    EXPECT_EQ(list.delete_job(), 1);  // the last job stays
    job_polar second;
    second.save_to = "second";
    list.add(second);
    EXPECT_EQ(list.goto_job(3), 1);
    EXPECT_EQ(list.goto_job(0), 1);
    EXPECT_EQ(list.nr_of_job(), 1);
    ASSERT_EQ(list.goto_job(2), 0);
    EXPECT_EQ(list.job(), second);
    EXPECT_EQ(list.delete_job(), 0);
    EXPECT_EQ(list.jobs(), 1);
    EXPECT_EQ(list.delete_job(), 1);  // the cursor is past the last job
    list.rewind();
    EXPECT_EQ(list.job(), job_polar());

    list.clear();
    EXPECT_EQ(list.jobs(), 0);
    list.job().save_to = "scratch";  // lands on the scratch job
    EXPECT_EQ(list.jobs(), 0);
    EXPECT_EQ(list.job(), job_polar());
}

}  // namespace
