// twirlo-cli plot: results files drawn as a plot, one or several overlaid
#include "cli/commands.h"

#include <string>
#include <vector>

#include "plot/plot.h"

namespace cli {

namespace {

// The x axis named on the command line; false when the name is no axis.
bool read_axis(const std::string& name, plot_x& axis) {
    const std::pair<const char*, plot_x> axes[] = {{"auto", plot_x::automatic},
                                                   {"j", plot_x::usual},
                                                   {"velocity", plot_x::velocity},
                                                   {"rpm", plot_x::rpm}};
    // The comparison is exact, so "rpm" is found and "RPM" is not.
    for (const auto& [text, value] : axes)
        if (name == text) {
            axis = value;
            return true;
        }
    // The caller's axis has not been written to at this point.
    return false;
}

// Checks the options first, so that a wrong command line is reported before any results file is
// read, then leaves reading and drawing to plot_results_files and turns its result code into a
// message. At least one operand must be present, as csvs.front() is taken without a test.
int run_plot(const context& c, const command_line& cl) {
    if (!cl.has("output")) return usage_error(c, "missing plot file: give it as -o OUT.svg");
    const std::vector<std::string>& csvs = cl.operands;
    const std::string& out_file = cl.value("output");
    if (format_of(out_file) == plot_format::unknown)
        return usage_error(
            c, "the plot file's name must end in .png, .svg or .pdf: " + in_quotes(out_file));
    plot_options options;
    // Without --x the second test is skipped and options.x keeps the default of plot_options.
    if (cl.has("x") && !read_axis(cl.value("x"), options.x))
        return usage_error(c,
                           "--x takes auto, j, velocity or rpm, not " + in_quotes(cl.value("x")));
    if (cl.has("title")) options.title = cl.value("title");
    std::string error;
    const int result = plot_results_files(csvs, out_file, options, error);
    // The file that failed is the first one that cannot be read as results.
    std::string csv = csvs.front();
    // These two codes say what went wrong but not with which of the files, so the files are loaded
    // once more to find the name for the message.
    const bool unread = result == plot_no_file || result == plot_not_results;
    // For any other result the loop runs over an empty list, so nothing is read a second time.
    for (const std::string& f : unread ? csvs : std::vector<std::string>()) {
        results list;
        // Stops at the first file that fails in either way. With a.csv good and b.csv missing, csv
        // becomes b.csv; should every file load this time, csv stays the first operand.
        if (list.load_csv(f) != results_loaded) {
            csv = f;
            break;
        }
    }
    switch (result) {
    case plot_done:
        return cli_ok;
    case plot_no_file:
        return failure(c, cannot_read("results file", csv));
    case plot_not_results:
        return failure(c, in_quotes(csv) +
                              " is no results file: its first line is not the "
                              "results header");
    case plot_cannot_write:
        return failure(c, cannot_write("plot file", out_file));
    // The remaining codes have no wording of their own here; the text is what plot_results_files
    // left in error.
    default:
        return failure(c, error);
    }
}

}  // namespace

command_def plot_command() {
    command_def def{
        "plot",
        "RESULTS.csv... -o OUT.svg|OUT.png|OUT.pdf",
        {{"RESULTS.csv", "results file"}},
        "plot results files",
        "Plot the results file RESULTS.csv: Ct, Cp and efficiency over the advance\n"
        "ratio, thrust and power over the velocity, one curve per rpm (a colour scale\n"
        "in place of the legend for more than 16 rpm). A static sweep (every velocity\n"
        "0) is plotted over the rpm. Operating points with failed stations have no\n"
        "value: they are gaps, marked on the x axis; efficiency is drawn only where\n"
        "thrust and power are both above 0, braking and windmilling points are marked.\n"
        "Several results files are overlaid, each in a colour of its own with its name\n"
        "in the legend. The plot file's name ends in .png, .svg or .pdf, which sets\n"
        "its format.\n",
        {{"output", "FILE", "the plot file to write", 'o'},
         {"x", "AXIS", "the x axis: auto (default), j, velocity or rpm"},
         {"title", "TEXT", "a title above the plot, e.g. the propeller and options"}},
        run_plot};
    // Lets the one operand stand for several files; run_plot takes the whole operand list as the
    // files to overlay.
    def.last_repeats = true;
    return def;
}

}  // namespace cli
