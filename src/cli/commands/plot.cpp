// twirlo-cli plot: a results file drawn as a plot
#include "cli/commands.h"

#include <string>

#include "plot/plot.h"

namespace cli {

namespace {

int run_plot(const context& c, const command_line& cl) {
    if (!cl.has("output")) return usage_error(c, "missing plot file: give it as -o OUT.svg");
    const std::string& csv = cl.operands[0];
    const std::string& out_file = cl.value("output");
    if (format_of(out_file) == plot_format::unknown)
        return usage_error(
            c, "the plot file's name must end in .png, .svg or .pdf: " + in_quotes(out_file));
    std::string error;
    switch (plot_results_file(csv, out_file, error)) {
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
    default:
        return failure(c, error);
    }
}

}  // namespace

command_def plot_command() {
    return {"plot",
            "RESULTS.csv -o OUT.svg|OUT.png|OUT.pdf",
            {{"RESULTS.csv", "results file"}},
            "plot a results file",
            "Plot the results file RESULTS.csv: Ct, Cp and efficiency over the advance\n"
            "ratio, thrust and power over the velocity, one curve per rpm, operating\n"
            "points with failed stations marked. The plot file's name ends in .png, .svg\n"
            "or .pdf, which sets its format.\n",
            {{"output", "FILE", "the plot file to write", 'o'}},
            run_plot};
}

}  // namespace cli
