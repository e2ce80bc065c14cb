// twirlo-cli design: the propeller of minimum induced loss for a thrust or a
// shaft power at one operating point
#include "cli/commands.h"

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/design.h"
#include "core/environment.h"
#include "core/propeller.h"
#include "core/textio.h"

namespace cli {

namespace {

// A required or optional number option; false (with the usage error
// returned through status) when it is given but no number.
bool number_option(const context& c, const command_line& cl, const char* name, double& value,
                   int& status) {
    // An option that is not given counts as success and leaves value and status alone, so whatever
    // default the caller put in value stands.
    if (!cl.has(name)) return true;
    if (read_number(cl.value(name), value)) return true;
    status = usage_error(c, "invalid --" + std::string(name) + " " + in_quotes(cl.value(name)));
    return false;
}

// Density and viscosity: from --env FILE, then --density and --viscosity.
// cli_ok, or the status of the problem (reported).
int read_air(const context& c, const command_line& cl, double& density, double& viscosity) {
    // The file fills both values first, so a single option replaces just its own: --env with
    // --density 1.1 gives a density of 1.1 and the file's viscosity.
    if (cl.has("env")) {
        environment env;
        if (env.load(cl.value("env")) != 0)
            return failure(c, cannot_read("environment file", cl.value("env")));
        density = env.density();
        viscosity = env.viscosity();
    }
    // number_option writes status only when it returns false, and || stops at the first bad
    // option, so one error is reported and its status returned.
    int status = cli_ok;
    if (!number_option(c, cl, "density", density, status) ||
        !number_option(c, cl, "viscosity", viscosity, status))
        return status;
    return cli_ok;
}

// Builds the object by hand in one of two shapes: for a design that failed the status, a message
// and perhaps the station; for a finished one the file, the totals and an array of stations.
// Readers should look at "status" before anything else.
std::string json_report(const design_report& r, const std::string& file) {
    std::string s = "{\"status\":" + json_string(design_status_name(r.status));
    if (r.status != design_status::designed) {
        s += ",\"message\":" + json_string(design_message(r));
        // A station number of 0 or less is left out, so the key appears only when the report names
        // a station.
        if (r.station > 0) s += ",\"station\":" + std::to_string(r.station);
        return s + "}";
    }
    s += ",\"file\":" + json_string(file);
    // The keys are literals that need no escaping and go out in the order of this table; a new
    // total needs just another pair here.
    const std::pair<const char*, double> totals[] = {
        {"zeta", r.zeta},     {"efficiency", r.efficiency},
        {"thrust", r.thrust}, {"torque", r.torque},
        {"power", r.power},   {"advance_ratio", r.advance_ratio},
        {"ct", r.ct},         {"cp", r.cp}};
    for (const auto& t : totals) s += ",\"" + std::string(t.first) + "\":" + json_number(t.second);
    s += ",\"stations\":[";
    // The comma goes before each station but the first, giving {..},{..} with none trailing; an
    // empty list gives []. first_field does the same for the fields inside a station.
    bool first = true;
    for (const design_station& st : r.stations) {
        const std::pair<const char*, double> fields[] = {
            {"radius", st.radius}, {"chord", st.chord},  {"angle", st.angle},
            {"cl", st.cl},         {"cd", st.cd},        {"reynolds", st.reynolds},
            {"aoa", st.aoa},       {"phi", st.phi},      {"loss_factor", st.loss_factor},
            {"thrust", st.thrust}, {"torque", st.torque}};
        s += first ? "{" : ",{";
        first = false;
        bool first_field = true;
        for (const auto& f : fields) {
            s +=
                (first_field ? "\"" : ",\"") + std::string(f.first) + "\":" + json_number(f.second);
            first_field = false;
        }
        s += "}";
    }
    return s + "]}";
}

// The polar of the airfoil file. cli_ok or the reported failure.
int read_airfoil(const context& c, const std::string& file, polar& pol) {
    // design_polar hands back the polar's file name through polar_file, so that the message can
    // name both that file and the airfoil file that refers to it.
    std::string polar_file;
    const int loaded = design_polar(file, pol, polar_file);
    if (loaded == airfoil_load::not_opened) return failure(c, cannot_read("airfoil file", file));
    if (loaded != airfoil_load::loaded)
        return failure(
            c, cannot_read("polar file", polar_file) + " (named in " + in_quotes(file) + ")");
    return cli_ok;
}

// Fills a design_input from the options, reads the air and the polar, runs the design and saves
// it. Each step returns at its first problem, so one error is reported per run, and the propeller
// file is saved only after the design has succeeded.
int run_design(const context& c, const command_line& cl) {
    const std::string& out_file = cl.operands[0];
    design_input in;
    int status = cli_ok;
    const char* required[] = {"blades", "diameter", "rpm", "velocity", "airfoil"};
    for (const char* name : required)
        if (!cl.has(name)) return usage_error(c, "missing --" + std::string(name));
    // Equal flags mean that both options are given or neither is, and both cases are refused; the
    // same test serves --cl and --cl-file.
    if (cl.has("thrust") == cl.has("power"))
        return usage_error(c, "give one of --thrust and --power");
    if (cl.has("cl") == cl.has("cl-file")) return usage_error(c, "give one of --cl and --cl-file");
    // Whole numbers are read as double so that a fraction can be noticed rather than cut off.
    // stations starts from the default in design_input, which then passes through the same range
    // check.
    double blades = 0, stations = in.stations;
    if (!number_option(c, cl, "blades", blades, status)) return status;
    // Written as a negated condition so that NaN, for which every comparison is false, is refused
    // too. The range is tested before the cast, so only values that fit an int are converted: 2.5
    // becomes 2, differs and is refused.
    if (!(blades >= 1 && blades <= 99 && blades == static_cast<int>(blades)))
        return usage_error(c, "invalid --blades " + in_quotes(cl.value("blades")) +
                                  ": a whole number from 1 to 99");
    in.blades = static_cast<int>(blades);
    if (!number_option(c, cl, "stations", stations, status)) return status;
    if (!(stations >= 5 && stations <= 500 && stations == static_cast<int>(stations)))
        return usage_error(c, "invalid --stations " + in_quotes(cl.value("stations")) +
                                  ": a whole number from 5 to 500");
    in.stations = static_cast<int>(stations);
    // A placeholder that does not reach the design: --hub overwrites it, and without --hub the
    // default below does.
    in.hub_diameter = -1;
    if (!number_option(c, cl, "diameter", in.diameter, status) ||
        !number_option(c, cl, "hub", in.hub_diameter, status) ||
        !number_option(c, cl, "rpm", in.rpm, status) ||
        !number_option(c, cl, "velocity", in.velocity, status) ||
        !number_option(c, cl, "thrust", in.thrust, status) ||
        !number_option(c, cl, "power", in.power, status))
        return status;
    // Has to follow the reading of --diameter, from which it is derived: a diameter of 2 gives a
    // hub of 0.3.
    if (!cl.has("hub")) in.hub_diameter = 0.15 * in.diameter;
    // Exactly one of the two was given, as checked above, so the absence of --thrust means
    // --power.
    in.target = cl.has("thrust") ? design_target::thrust : design_target::power;
    // The word "best" has to be caught before number_option, which would refuse it as no number.
    if (cl.has("cl") && cl.value("cl") == "best") {
        in.cl_kind = design_cl_kind::best;
    } else if (cl.has("cl")) {
        in.cl_kind = design_cl_kind::constant;
        if (!number_option(c, cl, "cl", in.cl, status)) return status;
    } else {
        in.cl_kind = design_cl_kind::per_radius;
        int line = 0;
        const std::string& file = cl.value("cl-file");
        // A result of 1 means that the file could not be read; any other nonzero result is a fault
        // in its content, with the line number added when it is above 0.
        const int read = read_cl_list(file, in.cl_at, line);
        if (read == 1) return failure(c, cannot_read("cl file", file));
        if (read != 0)
            return failure(c, "the cl file " + in_quotes(file) +
                                  (line > 0 ? " line " + std::to_string(line) : std::string()) +
                                  ": each line two numbers, r/R and cl, r/R ascending");
    }
    in.loss = !cl.has("no-loss");
    in.airfoil_file = cl.value("airfoil");
    // The default name is the output file's name without folder and extension: "out/test.prop"
    // gives "test".
    in.name = cl.has("name") ? cl.value("name") : std::filesystem::path(out_file).stem().string();
    // The values already in design_input serve as defaults, which read_air changes only where an
    // option says so.
    status = read_air(c, cl, in.density, in.viscosity);
    if (status != cli_ok) return status;
    status = read_airfoil(c, in.airfoil_file, in.pol);
    if (status != cli_ok) return status;

    const design_report report = design_propeller(in);
    const bool json = cl.has("json");
    // With --json a failed design still puts an object on the output, besides the reported error.
    // Bad input ends as a usage error, any other failure with the "no propeller written" text.
    if (report.status != design_status::designed) {
        if (json) c.out << json_report(report, out_file) << '\n';
        const std::string text = "no propeller written: " + design_message(report);
        return report.status == design_status::bad_input ? usage_error(c, design_message(report))
                                                         : failure(c, text);
    }
    // Saved before anything is printed, so a report of a finished design on the output means that
    // the file was saved. When saving fails, even --json prints no object.
    propeller prop = designed_propeller(in, report);
    const int saved = prop.save(out_file);
    if (saved != 0) return failure(c, save_failed("propeller file", out_file, saved));
    if (json)
        c.out << json_report(report, out_file) << '\n';
    else
        c.out << design_report_text(report);
    return cli_ok;
}

}  // namespace

// The option names must match the strings that run_design and its helpers look up. The defaults
// quoted in the help are plain text: a change to the hub factor of 0.15 in run_design, or to the
// defaults in design_input, has to be repeated here. Options with nullptr as their value name are
// switches, which run_design only tests for presence.
command_def design_command() {
    return {"design",
            "OUT.prop --blades B --diameter D --rpm N --velocity V (--thrust T | --power P)\n"
            "       --airfoil FILE.af (--cl CL | --cl best | --cl-file FILE) [OPTION]...",
            {{"OUT.prop", "propeller file to write"}},
            "design the propeller of minimum induced loss",
            "Design the blade of minimum induced loss (Adkins and Liebeck, 1994) that\n"
            "gives the thrust T [N] or takes the shaft power P [W] at N rpm and the\n"
            "flight speed V [m/s] (a flight speed is needed), with the airfoil FILE.af at\n"
            "every station, write it to OUT.prop and print the report: displacement\n"
            "velocity ratio, efficiency, thrust, power, Ct, Cp and every station's chord,\n"
            "blade angle, cl and Reynolds number. Analysed with --solver robust\n"
            "--tip-loss at the design point, the propeller gives the design again.\n"
            "A requirement that cannot be met is reported and nothing is written.\n",
            {{"blades", "B", "number of blades"},
             {"diameter", "D", "diameter [m]"},
             {"hub", "D_H", "hub diameter [m] (default 0.15 D)"},
             {"rpm", "N", "rotational speed [rpm]"},
             {"velocity", "V", "flight speed [m/s], above 0"},
             {"thrust", "T", "required thrust [N]"},
             {"power", "P", "shaft power [W]"},
             {"airfoil", "FILE.af", "airfoil file of every station (its polar is used)"},
             {"cl", "CL",
              "design lift coefficient, or \"best\": the largest\n"
              "cl/cd of the polar at each station's Reynolds number"},
             {"cl-file", "FILE",
              "design cl over the radius: lines \"r/R cl\",\n"
              "interpolated linearly"},
             {"stations", "N", "number of stations (default 25)"},
             {"no-loss", nullptr,
              "without Prandtl's tip and hub loss factor (then\n"
              "--solver robust alone reproduces the design)"},
             {"name", "NAME", "the propeller's name (default: OUT's name)"},
             {"env", "FILE", "density and viscosity from an environment file"},
             {"density", "RHO", "air density [kg/m^3] (default 1.225)"},
             {"viscosity", "MU", "dynamic viscosity [N*s/m^2] (default 1.7894e-05)"},
             {"json", nullptr, "print the report as JSON"}},
            run_design};
}

}  // namespace cli
