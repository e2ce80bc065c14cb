// twirlo-cli dxf: the blade as a DXF drawing
#include "cli/commands.h"

#include <string>

#include "core/propeller.h"

namespace cli {

namespace {

// Both checks return through failure() before save_dxf() is reached, so a propeller file that
// can't be read or is too short leaves OUT.dxf as it was.
int run_dxf(const context& c, const command_line& cl) {
    const std::string& prop_file = cl.operands[0];
    const std::string& out_file = cl.operands[1];
    propeller prop;
    if (prop.load(prop_file) != 0) return failure(c, cannot_read("propeller file", prop_file));
    // A wire frame runs from station to station, so 0 or 1 station gives nothing to draw.
    if (prop.stations() < 2)
        return failure(c, "nothing written to " + in_quotes(out_file) + ": the propeller " +
                              in_quotes(prop_file) + " has fewer than two stations");
    const int saved = prop.save_dxf(out_file);
    if (saved != 0) return failure(c, save_failed("DXF file", out_file, saved));
    return cli_ok;
}

}  // namespace

// The operand entries stand in the order in which run_dxf indexes them: PROP is operands[0],
// OUT.dxf is operands[1].
command_def dxf_command() {
    return {"dxf",
            "PROP OUT.dxf",
            {{"PROP", "propeller file"}, {"OUT.dxf", "DXF file"}},
            "export the blade as a DXF drawing",
            "Export the blade of the propeller file PROP (at least two stations) as a\n"
            "three-dimensional wire frame to the DXF file OUT.dxf.\n",
            {},
            run_dxf};
}

}  // namespace cli
