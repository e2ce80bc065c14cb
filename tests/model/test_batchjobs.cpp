// The job types and the job list both batches keep their jobs in: equality
// field by field, the cursor, deletion that never empties the list, and the
// scratch job where the cursor stands on no job.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/batchjobs.h"

namespace {

TEST(BatchJobs, EqualWhenEveryFieldIsEqual) {
    const job_analysis a;
    const std::function<void(job_analysis&)> analysis_changes[] = {
        [](job_analysis& j) { j.prop_file = "p"; },   [](job_analysis& j) { j.env_file = "e"; },
        [](job_analysis& j) { j.save_to = "s"; },     [](job_analysis& j) { j.rpm_from = 1; },
        [](job_analysis& j) { j.rpm_steps = 1; },     [](job_analysis& j) { j.rpm_to = 1; },
        [](job_analysis& j) { j.velocity_from = 1; }, [](job_analysis& j) { j.velocity_steps = 1; },
        [](job_analysis& j) { j.velocity_to = 1; },
    };
    EXPECT_EQ(a, job_analysis());
    for (const auto& change : analysis_changes) {
        job_analysis b;
        change(b);
        EXPECT_NE(a, b);
    }
    const job_polar p;
    const std::function<void(job_polar&)> polar_changes[] = {
        [](job_polar& j) { j.coordinates_file = "c"; }, [](job_polar& j) { j.save_to = "s"; },
        [](job_polar& j) { j.panels = 1; },             [](job_polar& j) { j.le_te = 2; },
        [](job_polar& j) { j.ncrit = 1; },              [](job_polar& j) { j.iterations = 1; },
        [](job_polar& j) { j.rnr_from = 1; },           [](job_polar& j) { j.rnr_steps = 1; },
        [](job_polar& j) { j.rnr_to = 1; },             [](job_polar& j) { j.aoa_from = 1; },
        [](job_polar& j) { j.aoa_to_pos = 1; },         [](job_polar& j) { j.aoa_to_neg = 1; },
        [](job_polar& j) { j.aoa_inc = 2; },
    };
    EXPECT_EQ(p, job_polar());
    for (const auto& change : polar_changes) {
        job_polar b;
        change(b);
        EXPECT_NE(p, b);
    }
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
