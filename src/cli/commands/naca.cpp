// twirlo-cli naca: a NACA four-digit airfoil contour
#include "cli/commands.h"

#include <string>

#include "core/airfoil.h"
#include "core/section.h"

namespace cli {

namespace {

// Turns the operands and options into a contour in memory and writes it as a coordinates file. The
// checks of the command line end in usage_error and come before save_selig, so a refused command
// leaves OUT.dat untouched. Both operands are read by index, so they must be present when run_naca
// is called.
const int max_points = 1000;

int run_naca(const context& c, const command_line& cl) {
    const std::string& digits = cl.operands[0];
    const std::string& out_file = cl.operands[1];
    int points = naca4_default_points;
    if (cl.has("points")) {
        double n = 0;
        // Read as a double so that a fraction is seen: 80.5 differs from its cast, 80, and is
        // refused, while 1000 still passes.
        if (!read_number(cl.value("points"), n) || n != static_cast<int>(n) ||
            n < naca4_min_points || n > max_points)
            return usage_error(c, "invalid number of points " + in_quotes(cl.value("points")) +
                                      ": a whole number from " + std::to_string(naca4_min_points) +
                                      " to " + std::to_string(max_points));
        points = static_cast<int>(n);
    }
    if (cl.has("name") && cl.value("name").find_first_of("\r\n") != std::string::npos)
        return usage_error(c, "the name must be one line");
    airfoil foil;
    const naca4_error e = create_naca4(foil, digits, points);
    if (e != naca4_error::none)
        return usage_error(c,
                           "invalid NACA section " + in_quotes(digits) + ": " + naca4_problem(e));
    // Must follow create_naca4 and precede save_selig, which writes the name the airfoil holds by
    // then.
    if (cl.has("name")) foil.name(cl.value("name"));
    const int saved = foil.save_selig(out_file);
    if (saved != 0) return failure(c, save_failed("coordinates file", out_file, saved));
    return cli_ok;
}

}  // namespace

command_def naca_command() {
    return {"naca",
            "DIGITS OUT.dat [OPTION]...",
            {{"DIGITS", "NACA four-digit designation, e.g. 4412"}, {"OUT.dat", "coordinates file"}},
            "write a NACA four-digit airfoil contour",
            "Write the NACA four-digit section DIGITS (maximum camber in percent of the\n"
            "chord, its position in tenths, thickness in percent: 4412) to the coordinates\n"
            "file OUT.dat: the published thickness distribution with a closed trailing edge,\n"
            "points in cosine spacing, dense at both edges.\n",
            {{"points", "N", "points on each side, the leading edge shared (default 81)"},
             {"name", "NAME", "the airfoil's name instead of \"NACA DIGITS\""}},
            run_naca};
}

}  // namespace cli
