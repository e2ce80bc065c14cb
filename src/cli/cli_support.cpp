// What the commands of twirlo-cli share: parsing, options, messages.
#include "cli/cli_support.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "core/savefile.h"
#include "core/textio.h"

namespace cli {

// A const at namespace scope is local to its unit by default; the extern declaration in the header
// makes this one visible to the commands.
const char* const program = "twirlo-cli";

int usage_error(const context& c, const std::string& text) {
    // Until run_command has recognised a command the name is empty and the hint is the general
    // "--help"; afterwards it is, for example, "analyse --help".
    const std::string help = c.command.empty() ? "--help" : c.command + " --help";
    c.err << program << ": " << text << '\n'
          << "Try '" << program << ' ' << help << "' for more information.\n";
    return cli_usage;
}

int failure(const context& c, const std::string& text) {
    c.err << program << ": " << text << '\n';
    return cli_failed;
}

std::string in_quotes(const std::string& file) { return "\"" + file + "\""; }

bool is_option(const std::string& arg) {
    // The size test also makes reading arg[1] below valid, and turns an empty argument into an
    // operand.
    if (arg.size() < 2 || arg[0] != '-') return false;
    // "-5" and "-.5" are operands, while "-x" and "--" count as options; parse_arguments must
    // therefore deal with "--" before it asks here.
    return !((arg[1] >= '0' && arg[1] <= '9') || arg[1] == '.');
}

bool asks_for_help(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        // What follows "--" is an operand, even when it reads "--help".
        if (arg == "--") return false;
        if (arg == "--help" || arg == "-h") return true;
    }
    return false;
}

// Goes through the arguments once, moving the index an extra step when an option takes the next
// argument as its value. Both forms of an option are stored under the long name, so commands look
// up just that. An option given twice keeps its last value. When a problem is returned, `parsed`
// may already hold the arguments before it.
std::string parse_arguments(const std::vector<std::string>& args,
                            const std::vector<option_spec>& specs, command_line& parsed) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            parsed.operands.insert(parsed.operands.end(), args.begin() + i + 1, args.end());
            break;
        }
        if (!is_option(arg)) {
            parsed.operands.push_back(arg);
            continue;
        }
        if (arg.compare(0, 2, "--") != 0) {
            // "-x", "-x VALUE" or "-xVALUE"
            const option_spec* spec = nullptr;
            for (const option_spec& s : specs) {
                if (s.letter == arg[1]) spec = &s;
            }
            const std::string letter = arg.substr(1, 1);
            // Flags can't be run together: in "-ab" with a flag a, the rest would be neither a
            // value nor an option of its own, so the argument is refused.
            if (spec == nullptr || (spec->value == nullptr && arg.size() > 2))
                return "invalid option -- '" + letter + "'";
            // A flag is stored with an empty text, and has() tells that it was given. For an
            // option with a value, "-x5" gives "5", and "-x" alone takes the next argument,
            // whatever that looks like.
            if (spec->value == nullptr)
                parsed.options[spec->name] = "";
            else if (arg.size() > 2)
                parsed.options[spec->name] = arg.substr(2);
            else if (i + 1 < args.size())
                parsed.options[spec->name] = args[++i];
            else
                return "option requires an argument -- '" + letter + "'";
            continue;
        }
        // Splits at the first "=", so a value may contain further ones.
        const std::size_t equals = arg.find('=');
        // In "--rpm=5" the "=" is at index 5, which leaves 3 characters after the dashes: "rpm".
        // Without "=" npos is passed on and means up to the end.
        const std::string name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
        const option_spec* spec = nullptr;
        for (const option_spec& s : specs) {
            if (name == s.name) spec = &s;
        }
        if (spec == nullptr) return "unrecognized option '" + arg.substr(0, equals) + "'";
        if (spec->value == nullptr) {
            if (equals != std::string::npos)
                return "option '--" + name + "' doesn't allow an argument";
            parsed.options[name] = "";
        } else if (equals != std::string::npos) {
            parsed.options[name] = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            // The next argument is taken as it stands, even if it starts with "-"; this lets
            // "--pitch-offset -2" work.
            parsed.options[name] = args[++i];
        } else {
            return "option '--" + name + "' requires an argument";
        }
    }
    return "";
}

bool read_number(const std::string& text, double& value) {
    const char* p = text.c_str();
    const char* const end = p + text.size();
    // The scan must have used up the text, so "12abc" and "300K" fail although they begin with a
    // number. Finiteness is tested after the scan has stored its result, so `value` must not be
    // used when this returns false.
    return scan_double(p, end, value) && p == end && std::isfinite(value);
}

bool read_workers(const std::string& text, int& workers) {
    double n = 0;
    // The limits are tested before the cast, so it can't overflow; 1024 is still accepted, 2.5 is
    // not.
    if (!read_number(text, n) || n < 1 || n > 1024 || n != std::floor(n)) return false;
    workers = static_cast<int>(n);
    return true;
}

// Takes the list by value and returns it extended, so that the calls can be nested around a
// command's own options. The names added here must match those that read_analysis_options looks
// up.
std::vector<option_spec> with_analysis_options(std::vector<option_spec> specs) {
    specs.push_back({"solver", "KIND",
                     "fixed-point (the default) or robust: each station solved\n"
                     "for its inflow angle; it always converges, also at\n"
                     "velocity 0 (static thrust)"});
    specs.push_back({"tip-loss", nullptr, "Prandtl's tip and hub loss factor"});
    specs.push_back({"extend-polar", nullptr,
                     "continue polars beyond their angles of attack and\n"
                     "Reynolds numbers (extended stations count as solved)"});
    specs.push_back({"stall-delay", "MODEL",
                     "snel or du-selig: rotational stall delay, more lift\n"
                     "(du-selig: also less drag) on the inboard sections in\n"
                     "stall"});
    specs.push_back({"pitch-offset", "DEG",
                     "add DEG degrees to every blade angle (e.g. the\n"
                     "section's flat-side offset when the twist was measured\n"
                     "on its flat lower side)"});
    return specs;
}

// The solver, the stall-delay model and the pitch offset keep what the caller's `options` held
// when their option is absent, whereas the two flags are overwritten either way. After a problem
// the earlier settings may already be changed.
std::string read_analysis_options(const command_line& cl, analysis_options& options) {
    if (cl.has("solver")) {
        const std::string& kind = cl.value("solver");
        if (kind == "robust")
            options.solver = solver_kind::robust;
        else if (kind == "fixed-point")
            options.solver = solver_kind::fixed_point;
        else
            return "invalid solver " + in_quotes(kind) + ": robust or fixed-point";
    }
    options.tip_loss = cl.has("tip-loss");
    options.extend_polar = cl.has("extend-polar");
    if (cl.has("stall-delay")) {
        const std::string& model = cl.value("stall-delay");
        if (model == "snel")
            options.stall_delay = stall_delay_model::snel;
        else if (model == "du-selig")
            options.stall_delay = stall_delay_model::du_selig;
        else
            return "invalid stall-delay model " + in_quotes(model) + ": snel or du-selig";
    }
    if (cl.has("pitch-offset")) {
        double deg = 0;
        // Both limits are included: 90 and -90 pass, 90.5 does not.
        if (!read_number(cl.value("pitch-offset"), deg) || std::fabs(deg) > 90)
            return "invalid pitch offset " + in_quotes(cl.value("pitch-offset")) +
                   ": degrees from -90 to 90";
        options.pitch_offset = deg;
    }
    return "";
}

std::vector<option_spec> with_air_options(std::vector<option_spec> specs) {
    specs.push_back({"altitude", "H",
                     "density and viscosity of the International Standard\n"
                     "Atmosphere at H metres (-5000 to 20000)"});
    specs.push_back({"temperature", "T",
                     "the air's temperature: T degrees above the standard\n"
                     "atmosphere's (below when negative), or absolute\n"
                     "as 300K; the pressure stays the standard's"});
    specs.push_back({"density", "RHO", "air density [kg/m^3]"});
    specs.push_back({"viscosity", "MU", "dynamic viscosity [N*s/m^2]"});
    return specs;
}

std::string read_air_options(const command_line& cl, air_options& air) {
    // Starts from the defaults, so nothing of an earlier use of `air` remains.
    air = air_options();
    if (cl.has("altitude")) {
        if (!read_number(cl.value("altitude"), air.altitude_m))
            return "invalid altitude " + in_quotes(cl.value("altitude"));
        // Checked here so that the message can name the limits; both limits themselves are
        // accepted.
        if (air.altitude_m < isa_lowest_altitude || air.altitude_m > isa_highest_altitude)
            return "the altitude " + in_quotes(cl.value("altitude")) +
                   " lies outside the standard atmosphere's " + fmt_g(isa_lowest_altitude) +
                   " to " + fmt_g(isa_highest_altitude) + " m";
        air.altitude = true;
    }
    if (cl.has("temperature")) {
        std::string text = cl.value("temperature");
        air.temperature.kind = temperature_choice::offset;
        // "300K" is stripped to "300" and read as an absolute temperature, "-10" stays an offset
        // of ten degrees below the standard's. The messages quote the option's text from `cl`,
        // because `text` has lost its suffix by then.
        if (!text.empty() && (text.back() == 'K' || text.back() == 'k')) {
            air.temperature.kind = temperature_choice::absolute;
            text.pop_back();
        }
        if (!read_number(text, air.temperature.value))
            return "invalid temperature " + in_quotes(cl.value("temperature")) +
                   ": degrees from the standard atmosphere's, or absolute as 300K";
        air.altitude = true;  // at sea level unless --altitude says otherwise
    }
    if (air.altitude) {
        // A trial run, whose result is dropped: it finds an impossible temperature while it can
        // still be reported as a usage error. An offset of -300 at sea level, for example, would
        // take the standard 288.15 K below zero. The values are computed again in apply().
        air_state state;
        if (standard_atmosphere(air.altitude_m, air.temperature, state) != atmosphere_error::none)
            return "the temperature " + in_quotes(cl.value("temperature")) +
                   " is at or below absolute zero";
    }
    // Pairs each option with the flag and the number it sets, so that both go through the same
    // check. A flag is set only after its value has passed.
    const std::pair<const char*, std::pair<bool*, double*>> values[] = {
        {"density", {&air.density, &air.density_value}},
        {"viscosity", {&air.viscosity, &air.viscosity_value}}};
    for (const auto& v : values) {
        if (!cl.has(v.first)) continue;
        // Zero is refused like a negative number.
        if (!read_number(cl.value(v.first), *v.second.second) || !(*v.second.second > 0))
            return std::string("invalid ") + v.first + " " + in_quotes(cl.value(v.first)) +
                   ": a number above 0";
        *v.second.first = true;
    }
    return "";
}

// With --altitude 1000 and --density 1.2 the viscosity is the atmosphere's at 1000 m and the
// density 1.2. What no option gives keeps the value the caller passed in, so both arguments must
// be set before the call.
void air_options::apply(double& density_out, double& viscosity_out) const {
    if (altitude) {
        air_state state;
        if (standard_atmosphere(altitude_m, temperature, state) == atmosphere_error::none) {
            density_out = state.density;
            viscosity_out = state.viscosity;
        }
    }
    if (density) density_out = density_value;
    if (viscosity) viscosity_out = viscosity_value;
}

std::string with_reason(const std::string& text, const std::string& reason) {
    return reason.empty() ? text : text + ": " + reason;
}

std::string cannot_read(const std::string& kind, const std::string& file) {
    return with_reason("cannot read the " + kind + " " + in_quotes(file), read_problem(file));
}

std::string cannot_write(const std::string& kind, const std::string& file) {
    return with_reason("cannot write the " + kind + " " + in_quotes(file), write_problem(file));
}

std::string save_failed(const std::string& kind, const std::string& file, int result) {
    // Other results mean that the save did not get as far as writing, and get the plain message.
    if (result != to_result(save_status::not_written)) return cannot_write(kind, file);
    // The reason is looked up after the failure, when the obstacle may no longer show; the message
    // then falls back on asking about the disk.
    const std::string reason = write_problem(file);
    return "cannot write the " + kind + " " + in_quotes(file) + ": writing it failed (" +
           (reason.empty() ? "is the disk full?" : reason) +
           "); an old file of that name is unchanged";
}

std::string json_string(const std::string& s) {
    std::string out = "\"";
    for (const char ch : s) {
        // Where char is signed, the bytes of UTF-8 characters beyond ASCII are negative and would
        // pass the test for control characters below; as unsigned they are copied unchanged.
        const unsigned char u = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (u < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

// JSON has no way to write infinity or NaN as a number.
std::string json_number(double v) { return std::isfinite(v) ? fmt_g(v) : "null"; }

std::string duration_text(double seconds) {
    // Rounds before splitting, so that 59.6 seconds become "1:00" and not "0:60".
    const long long s = std::llround(seconds);
    // 3725 seconds give h = 1, m = 62 % 60 = 2 and sec = 5, shown as "1:02:05". Minutes get their
    // leading zero only after an hour: 125 seconds are "2:05".
    const long long h = s / 3600, m = s / 60 % 60, sec = s % 60;
    std::string text = h > 0 ? std::to_string(h) + ":" + (m < 10 ? "0" : "") : "";
    text += std::to_string(m) + ":" + (sec < 10 ? "0" : "") + std::to_string(sec);
    return text;
}

}  // namespace cli
