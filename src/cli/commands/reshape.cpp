// twirlo-cli reshape: an existing blade for another diameter or pitch
#include "cli/commands.h"

#include <iomanip>
#include <ostream>
#include <string>

#include "core/design.h"
#include "core/propeller.h"
#include "core/textio.h"

namespace cli {

namespace {

// Loads a propeller, changes its diameter, its pitch or both, saves it under the second operand
// and reports the values before and after. Options are checked first and gathered in one
// reshape_input, which reshape_propeller applies to the loaded propeller in place. The old
// diameter and pitch must therefore be taken before that call and the new ones after it. The
// outcome is printed only once the file has been saved, as one JSON object or as two lines of
// text.
int run_reshape(const context& c, const command_line& cl) {
    const std::string& prop_file = cl.operands[0];
    const std::string& out_file = cl.operands[1];
    if (cl.has("pitch") && cl.has("pitch-offset"))
        return usage_error(c, "--pitch and --pitch-offset exclude each other");
    if (!cl.has("diameter") && !cl.has("pitch") && !cl.has("pitch-offset"))
        return usage_error(c, "nothing to change: give --diameter, --pitch or --pitch-offset");
    reshape_input in;
    // Ties each option name to the field it fills, so one loop reads all three. The pointers lead
    // into in, which has to be declared before the table.
    struct {
        const char* name;
        double* value;
    } numbers[] = {
        {"diameter", &in.diameter}, {"pitch", &in.pitch}, {"pitch-offset", &in.angle_offset}};
    for (const auto& n : numbers) {
        if (cl.has(n.name) && !read_number(cl.value(n.name), *n.value))
            return usage_error(
                c, "invalid --" + std::string(n.name) + " " + in_quotes(cl.value(n.name)));
    }
    // Written as a negated comparison so that NaN is refused along with 0 and negative numbers.
    // The field is tested only when the option was given. --pitch-offset has no such test, since a
    // negative offset is a valid change.
    if (cl.has("diameter") && !(in.diameter > 0))
        return usage_error(
            c, "invalid --diameter " + in_quotes(cl.value("diameter")) + ": a diameter above 0");
    if (cl.has("pitch") && !(in.pitch > 0))
        return usage_error(c,
                           "invalid --pitch " + in_quotes(cl.value("pitch")) + ": a pitch above 0");
    // At most one of these two lines takes effect, because giving both options was refused above.
    // With --diameter alone, in.change keeps its default.
    if (cl.has("pitch")) in.change = reshape_input::pitch_change::pitch;
    if (cl.has("pitch-offset")) in.change = reshape_input::pitch_change::offset;

    propeller prop;
    if (prop.load(prop_file) != 0) return failure(c, cannot_read("propeller file", prop_file));
    double old_pitch = 0;
    // False means that no pitch could be had at 0.75 R; the value is then reported as null or
    // "none" instead of the 0 in old_pitch.
    const bool had_pitch = pitch_at_075(prop, old_pitch);
    const double old_diameter = prop.diameter();
    const reshape_status status = reshape_propeller(prop, in);
    if (status != reshape_status::reshaped) {
        // With --json a refused reshape also gives an object on c.out, so a reader of the output
        // finds the reason there; the exit status still comes from failure().
        if (cl.has("json"))
            c.out << "{\"status\":" << json_string(reshape_status_name(status))
                  << ",\"message\":" << json_string(reshape_message(status)) << "}\n";
        return failure(
            c, "nothing written to " + in_quotes(out_file) + ": " + reshape_message(status));
    }
    double pitch = 0;
    const bool has_pitch = pitch_at_075(prop, pitch);
    const int saved = prop.save(out_file);
    // Returning here keeps a failed save from being reported as "reshaped" below.
    if (saved != 0) return failure(c, save_failed("propeller file", out_file, saved));
    if (cl.has("json")) {
        c.out << "{\"status\":\"reshaped\",\"file\":" << json_string(out_file)
              << ",\"diameter\":" << json_number(prop.diameter())
              << ",\"old_diameter\":" << json_number(old_diameter)
              << ",\"pitch\":" << (has_pitch ? json_number(pitch) : "null")
              << ",\"old_pitch\":" << (had_pitch ? json_number(old_pitch) : "null")
              << ",\"stations\":" << prop.stations() << "}\n";
        return cli_ok;
    }
    // setw(26) holds for the label alone, so the old values line up: "diameter [m]:" has 13
    // characters and gets 13 blanks after it.
    auto line = [&](const char* label, const std::string& from, const std::string& to) {
        c.out << std::left << std::setw(26) << label << from << " -> " << to << '\n';
    };
    line("diameter [m]:", fmt_g(old_diameter), fmt_g(prop.diameter()));
    line("pitch at 0.75 R [m]:", had_pitch ? fmt_g(old_pitch) : "none",
         has_pitch ? fmt_g(pitch) : "none");
    return cli_ok;
}

}  // namespace

command_def reshape_command() {
    return {"reshape",
            "PROP OUT.prop [--diameter D] [--pitch P | --pitch-offset DEG]",
            {{"PROP", "propeller file"}, {"OUT.prop", "propeller file to write"}},
            "rescale a blade or give it another pitch",
            "Write the propeller of PROP to OUT.prop reshaped: --diameter scales radii,\n"
            "chords and offsets to the diameter D [m]; --pitch scales every station's\n"
            "geometric pitch (2 pi r tan(angle)) so that the pitch at 0.75 R, linear\n"
            "between the stations, becomes P [m]; --pitch-offset adds DEG degrees to\n"
            "every blade angle. Prints diameter and pitch at 0.75 R before and after.\n",
            {{"diameter", "D", "new diameter [m]"},
             {"pitch", "P", "new geometric pitch at 0.75 R [m]"},
             {"pitch-offset", "DEG", "blade angle added to every station [deg]"},
             {"json", nullptr, "print the outcome as JSON"}},
            run_reshape};
}

}  // namespace cli
