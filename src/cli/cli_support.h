// What the commands of twirlo-cli share: the parsed command line, the
// command table entry, the analysis options, and the messages about files.
// A command is a unit of its own in cli/commands/, declared in
// cli/commands.h and listed in commands() (cli.cpp).
#ifndef TWIRLO_CLI_SUPPORT_H
#define TWIRLO_CLI_SUPPORT_H

#include <cstddef>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "cli/status.h"
#include "core/analysis.h"
#include "core/atmosphere.h"
#include "core/cancel.h"
#include "core/fileproblem.h"

namespace cli {

extern const char* const program;

// What a running command writes to and listens to.
struct context {
    std::ostream& out;
    std::ostream& err;
    bool progress;
    const cancel_flag* cancel;
    std::string command;  // the command running, for the hint after a usage error
};

// "twirlo-cli: TEXT" and the hint to --help on the error stream; cli_usage.
int usage_error(const context& c, const std::string& text);
// "twirlo-cli: TEXT" on the error stream; cli_failed.
int failure(const context& c, const std::string& text);

// A file name or a value as messages quote it.
std::string in_quotes(const std::string& file);

struct option_spec {
    const char* name;   // without the leading "--"
    const char* value;  // the value's name in the help; nullptr for a flag
    const char* help;
    char letter = 0;  // the short form "-x", if any
};

struct command_line {
    std::vector<std::string> operands;
    std::map<std::string, std::string> options;

    bool has(const char* name) const { return options.count(name) != 0; }
    const std::string& value(const char* name) const { return options.at(name); }
};

// One command: its help texts, options and the function that runs it with
// the parsed command line (operands counted as `operands` says).
struct command_def {
    const char* name;
    const char* synopsis;                                       // operands and options
    std::vector<std::pair<const char*, const char*>> operands;  // name, what it is
    const char* summary;
    const char* description;
    std::vector<option_spec> options;
    int (*run)(const context&, const command_line&);
    // Operands that must be given (the others may be left out); -1: all.
    int required = -1;
    // Whether the last operand may be given more than once.
    bool last_repeats = false;
};

// "-" alone and "-" before a digit or a point (a negative number) are operands.
bool is_option(const std::string& arg);
bool asks_for_help(const std::vector<std::string>& args);
// Splits arguments into operands and options. Options may stand anywhere;
// "--" ends them. An option with a value takes it as "--name=value" or from
// the next argument. Returns the problem, "" when there is none.
std::string parse_arguments(const std::vector<std::string>& args,
                            const std::vector<option_spec>& specs, command_line& parsed);

// The whole text as one finite number, "." as the decimal point.
bool read_number(const std::string& text, double& value);
// A number of workers: a whole number of at least 1.
bool read_workers(const std::string& text, int& workers);

// The analysis options, all off by default, appended to a command's own.
std::vector<option_spec> with_analysis_options(std::vector<option_spec> specs);
// The analysis options given on the command line: "" when they are right,
// else the problem.
std::string read_analysis_options(const command_line& cl, analysis_options& options);

// The air of the operating point as options give it: --altitude H (the
// International Standard Atmosphere), --temperature T (an offset in degrees
// from the standard's, or absolute with the suffix K), --density and
// --viscosity. Commands that analyse take them.
struct air_options {
    bool altitude = false;  // --altitude or --temperature given: the standard atmosphere
    double altitude_m = 0;
    temperature_choice temperature;
    bool density = false;
    double density_value = 0;
    bool viscosity = false;
    double viscosity_value = 0;

    // Whether the options give density or viscosity.
    bool any() const { return altitude || density || viscosity; }
    // The density and viscosity that the options give, the others as they
    // are: the standard atmosphere first, then --density and --viscosity.
    void apply(double& density_out, double& viscosity_out) const;
};

// The air options appended to a command's own.
std::vector<option_spec> with_air_options(std::vector<option_spec> specs);
// The air options given on the command line: "" when they are right, else
// the problem.
std::string read_air_options(const command_line& cl, air_options& air);

std::string with_reason(const std::string& text, const std::string& reason);
// "cannot read the KIND "FILE": REASON"
std::string cannot_read(const std::string& kind, const std::string& file);
std::string cannot_write(const std::string& kind, const std::string& file);
// A save that failed with `result`: one that could not even start, or one
// whose writing failed (a full disk), which leaves any old file as it was.
std::string save_failed(const std::string& kind, const std::string& file, int result);

// JSON values for --json: a string with its quotes and escapes, a number as
// "%g" writes it ("null" when it is not finite).
std::string json_string(const std::string& s);
std::string json_number(double v);

// A time span as the progress line shows it: "m:ss", from an hour on
// "h:mm:ss" (seconds rounded).
std::string duration_text(double seconds);

}  // namespace cli

#endif
