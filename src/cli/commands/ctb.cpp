// twirlo-cli ctb: a CTB airfoil contour
#include "cli/commands.h"

#include <string>

#include "core/airfoil.h"

namespace cli {

namespace {

// Checks everything before the file is touched: the three numbers, the name, the finished contour
// and its bounds. Bad input ends in a usage error; only a failed save is reported as a failure.
int run_ctb(const context& c, const command_line& cl) {
    const char* const names[] = {"thickness", "camber", "position"};
    double values[3];
    // The order of names must match the order of the operands, since one index serves both: a bad
    // second operand is reported as "invalid camber".
    for (int i = 0; i < 3; ++i) {
        if (!read_number(cl.operands[static_cast<std::size_t>(i)], values[i]))
            return usage_error(c, std::string("invalid ") + names[i] + " " +
                                      in_quotes(cl.operands[static_cast<std::size_t>(i)]));
    }
    // The command line gives thickness first, while create_ctb takes it last; the named values
    // keep the two orders apart.
    const double thickness = values[0], camber = values[1], position = values[2];
    const std::string& out_file = cl.operands[3];
    if (cl.has("name") && cl.value("name").find_first_of("\r\n") != std::string::npos)
        return usage_error(c, "the name must be one line");

    airfoil foil;
    if (foil.create_ctb(camber, position, thickness) == airfoil::ctb_not_finite)
        return usage_error(c,
                           "no contour for these values: some of its points would not be finite "
                           "numbers (at position 1 the camber line has no height at the trailing "
                           "edge)");
    // The coordinates reader keeps only points inside its bounds: a contour
    // that leaves them would not come back as it was written.
    double u = 0, v = 0;
    // The bounds test is made on u + 0.25, not on u itself: a point with u = -0.25 is tested at 0,
    // one with u = 0.75 at 1.
    for (foil.rewind(); !foil.at_end(); foil.next_point()) {
        foil.get_point(1, 0, u, v);
        if (!in_contour_bounds(point(u + 0.25, v)))
            return usage_error(c,
                               "the contour does not fit a coordinates file: its heights "
                               "must stay between -1 and 1");
    }
    // Without --name the foil keeps the name it already has.
    if (cl.has("name")) foil.name(cl.value("name"));
    const int saved = foil.save_selig(out_file);
    if (saved != 0) return failure(c, save_failed("coordinates file", out_file, saved));
    return cli_ok;
}

}  // namespace

// run_ctb reads its operands by index, 0 to 3, so their order here is part of its contract.
command_def ctb_command() {
    return {"ctb",
            "THICKNESS CAMBER POSITION OUT.dat [OPTION]...",
            {{"THICKNESS", "thickness"},
             {"CAMBER", "camber"},
             {"POSITION", "position"},
             {"OUT.dat", "coordinates file"}},
            "write a CTB airfoil contour",
            "Write the CTB airfoil of the given thickness, maximum camber and position of\n"
            "the maximum camber (all as fractions of the chord) to the coordinates file\n"
            "OUT.dat.\n",
            {{"name", "NAME", "the airfoil's name instead of the generated one"}},
            run_ctb};
}

}  // namespace cli
