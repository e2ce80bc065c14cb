// What the commands of twirlo-cli share: parsing, options, messages.
#include "cli/cli_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "core/savefile.h"
#include "core/textio.h"

namespace cli {

const char* const program = "twirlo-cli";

int usage_error(const context& c, const std::string& text) {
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
    if (arg.size() < 2 || arg[0] != '-') return false;
    return !((arg[1] >= '0' && arg[1] <= '9') || arg[1] == '.');
}

bool asks_for_help(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg == "--") return false;
        if (arg == "--help" || arg == "-h") return true;
    }
    return false;
}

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
            if (spec == nullptr || (spec->value == nullptr && arg.size() > 2))
                return "invalid option -- '" + letter + "'";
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
        const std::size_t equals = arg.find('=');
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
    return scan_double(p, end, value) && p == end && std::isfinite(value);
}

bool read_workers(const std::string& text, int& workers) {
    double n = 0;
    if (!read_number(text, n) || n < 1 || n > 1024 || n != std::floor(n)) return false;
    workers = static_cast<int>(n);
    return true;
}

std::vector<option_spec> with_analysis_options(std::vector<option_spec> specs) {
    specs.push_back({"solver", "KIND",
                     "fixed-point (the default) or robust: each station solved\n"
                     "for its inflow angle; it always converges, also at\n"
                     "velocity 0 (static thrust)"});
    specs.push_back({"tip-loss", nullptr, "Prandtl's tip and hub loss factor"});
    specs.push_back({"extend-polar", nullptr,
                     "continue polars beyond their angles of attack and\n"
                     "Reynolds numbers (extended stations count as solved)"});
    return specs;
}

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
    return "";
}

namespace {

std::string system_text(int error) { return std::generic_category().message(error); }

}  // namespace

std::string read_problem(const std::string& file) {
    struct stat st;
    if (::stat(file.c_str(), &st) != 0) return system_text(errno);
    if (S_ISDIR(st.st_mode)) return system_text(EISDIR);
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    if (::access(file.c_str(), R_OK) != 0) return system_text(errno);
    return "";
}

std::string write_problem(const std::string& file) {
    struct stat st;
    if (::stat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return system_text(EISDIR);
    std::string dir = std::filesystem::path(file).parent_path().string();
    if (dir.empty()) dir = ".";
    if (::stat(dir.c_str(), &st) != 0) return system_text(errno);
    if (!S_ISDIR(st.st_mode)) return system_text(ENOTDIR);
    if (::access(dir.c_str(), W_OK) != 0) return system_text(errno);
    return "";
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
    if (result != to_result(save_status::not_written)) return cannot_write(kind, file);
    return "cannot write the " + kind + " " + in_quotes(file) +
           ": writing it failed (is the disk full?); an old file of that name is unchanged";
}

std::string duration_text(double seconds) {
    const long long s = std::llround(seconds);
    const long long h = s / 3600, m = s / 60 % 60, sec = s % 60;
    std::string text = h > 0 ? std::to_string(h) + ":" + (m < 10 ? "0" : "") : "";
    text += std::to_string(m) + ":" + (sec < 10 ? "0" : "") + std::to_string(sec);
    return text;
}

}  // namespace cli
