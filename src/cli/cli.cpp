// The commands of twirlo-cli: each reads its arguments, calls the model as
// the window's tabs do, and turns results and failures into text. Usage
// errors end with status 2, failed operations with status 1, both with one
// line on the error stream per problem. The commands themselves are units of
// their own in cli/commands/.
#include "cli/cli.h"

#include <exception>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "core/version.h"

using namespace cli;

namespace {

// The table is a function-local static, built on the first call and kept until the program ends,
// so the pointers find_command hands out stay valid. Both the lookup and the main help walk it, so
// a command that has no entry here can neither be run nor be listed.
const std::vector<command_def>& commands() {
    static const std::vector<command_def> list = {
        analyse_command(), batch_command(),        polars_command(), dxf_command(),
        ctb_command(),     naca_command(),         plot_command(),   match_command(),
        import_command(),  import_polar_command(), design_command(), reshape_command(),
    };
    return list;
}

// Compares whole names, case included; an abbreviation finds nothing and gives nullptr, which the
// caller must test.
const command_def* find_command(const std::string& name) {
    for (const command_def& cmd : commands()) {
        if (name == cmd.name) return &cmd;
    }
    return nullptr;
}

// "  -h, --help" and "      --name=VALUE" with the help text in a column.
void print_option(std::ostream& out, const std::string& left, const std::string& help) {
    const std::size_t column = 24;
    out << left;
    std::size_t width = left.size();
    // At least two spaces must separate the option from its help. A left part of 22 characters
    // still fits before column 24; one of 23 gets a line of its own and the help starts below it.
    // This also keeps column - width from wrapping below zero.
    if (width + 2 > column) {
        out << '\n';
        width = 0;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = help.find('\n', start);
        // Pads from the current width to the help column. Lines after the first have width 0 and
        // so get the full 24 spaces.
        out << std::string(column - width, ' ')
            << help.substr(start, end == std::string::npos ? end : end - start) << '\n';
        if (end == std::string::npos) break;
        start = end + 1;
        width = 0;
    }
}

void print_command_help(std::ostream& out, const command_def& cmd) {
    out << "Usage: " << program << ' ' << cmd.name << ' ' << cmd.synopsis << '\n'
        << cmd.description << "\nOptions:\n";
    for (const option_spec& o : cmd.options) {
        // An option without a letter gets six spaces, as wide as "  -x, ", so that the long names
        // line up.
        const std::string letter = o.letter ? std::string("  -") + o.letter + ", " : "      ";
        print_option(out, letter + "--" + o.name + (o.value ? std::string("=") + o.value : ""),
                     o.help);
    }
    print_option(out, "  -h, --help", "display this help and exit");
    out << "\nRelative file names, also those inside the files, are taken from the current\n"
           "directory. Exit status: 0 on success, 1 when an operation failed, 2 for a\n"
           "usage error.\n";
}

void print_main_help(std::ostream& out) {
    out << "Usage: " << program << " COMMAND [ARGUMENT]...\n"
        << "   or: " << program << " COMMAND --help\n"
        << "Analyse propellers by blade element momentum theory, make airfoil polars with\n"
           "XFOIL, generate CTB airfoils and export blades, from the command line.\n\n"
           "Commands:\n";
    for (const command_def& cmd : commands()) {
        // The list shows just the operands: "PROP [ENV] [OPTION]..." is cut to "PROP [ENV]".
        // Without " [OPTION]" find gives npos and the synopsis stays whole.
        const std::string synopsis = cmd.synopsis;
        print_option(
            out,
            std::string("  ") + cmd.name + " " + synopsis.substr(0, synopsis.find(" [OPTION]")),
            cmd.summary);
    }
    out << "\nOptions:\n";
    print_option(out, "  -h, --help", "display this help and exit");
    print_option(out, "      --version", "output version information and exit");
    out << "\nRun '" << program << " COMMAND --help' for the arguments of a command.\n"
        << "Relative file names, also those inside the files, are taken from the current\n"
           "directory. Exit status: 0 on success, 1 when an operation failed, 2 for a\n"
           "usage error.\n";
}

void print_version(std::ostream& out) {
    out << program << " (TWIRLO) " << twirlo_version << '\n'
        << "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

int run_command(context& c, std::vector<std::string> args) {
    if (args.empty()) return usage_error(c, "missing command");
    const std::string first = args.front();
    if (first == "--help" || first == "-h") {
        print_main_help(c.out);
        return cli_ok;
    }
    if (first == "--version") {
        print_version(c.out);
        return cli_ok;
    }
    if (is_option(first)) {
        command_line ignored;
        std::string problem = parse_arguments({first}, {}, ignored);
        return usage_error(c, problem);
    }
    const command_def* cmd = find_command(first);
    if (cmd == nullptr) return usage_error(c, "unknown command " + in_quotes(first));
    // Set before the command's own arguments are examined, so that usage errors from here on point
    // to this command's --help and not to the general one.
    c.command = cmd->name;
    args.erase(args.begin());
    // Help is looked for before parsing, so it is shown even when other arguments are wrong.
    if (asks_for_help(args)) {
        print_command_help(c.out, *cmd);
        return cli_ok;
    }
    command_line parsed;
    const std::string problem = parse_arguments(args, cmd->options, parsed);
    if (!problem.empty()) return usage_error(c, problem);
    const std::size_t given = parsed.operands.size();
    const std::size_t named = cmd->operands.size();
    // For analyse, with two operands named and one required, no operand gives "missing propeller
    // file operand PROP" and a third one is reported as extra. A command's run function can
    // therefore index its required operands without a check.
    const std::size_t required =
        cmd->required < 0 ? named : static_cast<std::size_t>(cmd->required);
    if (given < required)
        return usage_error(c, std::string("missing ") + cmd->operands[given].second + " operand " +
                                  cmd->operands[given].first);
    if (given > named && !cmd->last_repeats)
        return usage_error(c, "extra operand " + in_quotes(parsed.operands[named]));
    return cmd->run(c, parsed);
}

}  // namespace

int cli_main(int argc, char** argv, std::ostream& out, std::ostream& err, bool progress,
             const cancel_flag* cancel) {
    context c{out, err, progress, cancel, ""};
    // Stays in force when an exception cuts run_command short.
    int status = cli_failed;
    // The handler for bad_alloc must stand first, as that type derives from std::exception and
    // would be caught there.
    try {
        status = run_command(c, std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::bad_alloc&) {
        failure(c, "there was not enough memory");
    } catch (const std::exception& e) {
        failure(c, std::string("stopped: ") + e.what());
    }
    // Buffered output may meet a full disk or a closed pipe only when it is written out, so the
    // stream is tested after the flush.
    out.flush();
    if (!out) {
        err << program << ": write error on standard output\n";
        // A status that already tells of a failure or a usage error is kept.
        if (status == cli_ok) status = cli_failed;
    }
    return status;
}
