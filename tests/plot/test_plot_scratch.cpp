// PLplot needs a scratch file in the temporary directory and ends the whole
// program when it has none: a plot is refused first, with the reason, and
// nothing is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/results.h"
#include "plot/plot.h"
#include "test_support.h"

TEST(PlotScratch, NoUsableTemporaryDirectoryIsAFailureNotAnAbort) {
    scratch_dir dir;
    results list;
    list.clear();
    list.add_data(3000, 1, 1, 0.1, 10, 0.2, 0.5, 0.1, 0.05, 0);
    list.add_data(3000, 2, 1, 0.1, 10, 0.4, 0.6, 0.1, 0.05, 0);
    ASSERT_EQ(list.save_csv("r.csv"), 0);
    write_file("a-file", "");
    const struct {
        const char* tmpdir;
        const char* reason;
    } cases[] = {{"./missing", "No such file or directory"}, {"./a-file", "Not a directory"}};
    for (const auto& c : cases) {
        env_override tmp("TMPDIR", c.tmpdir);
        std::string error;
        EXPECT_EQ(plot_results_file("r.csv", "r.svg", error), plot_no_scratch) << c.tmpdir;
        EXPECT_NE(error.find(c.tmpdir), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_FALSE(file_exists("r.svg"));
        std::vector<unsigned char> rgba;
        EXPECT_EQ(render_plot(plot_figure(), 10, 10, 0xffffff, rgba), plot_no_scratch);
    }
    std::string error;
    EXPECT_EQ(plot_results_file("r.csv", "r.svg", error), plot_done) << error;
}
