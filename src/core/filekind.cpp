// Kinds of file told by their shape: each rule matches only what the
// program's own writers, or the other programs named, write.
#include "core/filekind.h"

#include <cctype>
#include <cmath>
#include <set>
#include <string_view>
#include <vector>

#include "core/geometry_import.h"
#include "core/polar_import.h"
#include "core/propeller.h"
#include "core/textio.h"

namespace {

// Tells what kind of file a text is by trying rules in a fixed order, most of them on its first 64
// lines, and compares the guess with the kind the caller expects. guess_file_kind holds the order
// of the rules, check_text_kind turns the guess into a verdict and adds a station check for
// propellers, and kind_problem_text words the verdict. check_station_files and
// check_analysis_files apply this to the files an analysis names. A text that no rule matches
// stays unknown, which is not held against it.
constexpr std::size_t lines_looked_at = 64;

// How many numbers a line holds, when it holds nothing but numbers; -1
// when it holds anything else.
int numbers_only(std::string_view line) {
    const char* p = line.data();
    const char* const end = p + line.size();
    int count = 0;
    for (;;) {
        while (p < end && std::isspace(static_cast<unsigned char>(*p))) ++p;
        // A blank line gives 0 and not -1, so rules that want a name on a line test for a count
        // below 0 and thereby refuse blank lines too.
        if (p == end) return count;
        double v = 0;
        if (!scan_double(p, end, v)) return -1;
        // A number has to end at white space or at the end of the line, so "1.5 2" counts 2 while
        // "12abc" gives -1.
        if (p < end && !std::isspace(static_cast<unsigned char>(*p))) return -1;
        ++count;
    }
}

// How many numbers a line starts with.
int leading_numbers(std::string_view line) {
    const char* p = line.data();
    const char* const end = p + line.size();
    int count = 0;
    double v = 0;
    while (scan_double(p, end, v)) {
        ++count;
        // A number with other text stuck to it still counts but is the last one: "3;4" gives 1.
        if (p < end && !std::isspace(static_cast<unsigned char>(*p))) break;
    }
    return count;
}

bool integer_only(std::string_view line) {
    // The whole line has to be one number written without point or exponent: "3" passes, "3.0" and
    // "3e0" do not.
    if (numbers_only(line) != 1) return false;
    for (char c : line)
        if (c == '.' || c == 'e' || c == 'E') return false;
    return true;
}

bool blank(std::string_view line) {
    for (char c : line)
        if (!std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}

bool starts_with(std::string_view line, std::string_view head) {
    return line.substr(0, head.size()) == head;
}

// The views are kept after the line reader has moved on, so they refer to the text itself, which
// has to outlive this struct.
struct lines_of {
    std::vector<std::string_view> all;       // the first lines, blank ones too
    std::vector<std::string_view> nonblank;  // the same without the blank ones
    bool more = false;                       // the text goes on
};

lines_of first_lines(const std::string& text) {
    lines_of l;
    text_lines lines(text);
    std::string_view line;
    while (lines.next(line)) {
        // The 65th line is not stored; it only shows that the text goes on. A text of exactly 64
        // lines leaves more false.
        if (l.all.size() == lines_looked_at) {
            l.more = true;
            break;
        }
        l.all.push_back(line);
        if (!blank(line)) l.nonblank.push_back(line);
    }
    return l;
}

bool looks_like_propeller(const lines_of& l) {
    const auto& a = l.all;
    // The four header lines are a free first line, a whole number, a number and a whole number.
    // Line indices count blank lines, since the layout is fixed by position.
    if (a.size() < 4 || !integer_only(a[1]) || numbers_only(a[2]) != 1 || !integer_only(a[3]))
        return false;
    // Four lines such as 100, 2, 1.5 and 3 fit the header's shape as well; a text of just these is
    // left to the environment rule.
    if (a.size() == 4 && !l.more && numbers_only(a[0]) == 1) return false;  // four numbers
    if (a.size() > 5) return numbers_only(a[5]) == 1;  // the first station's radius
    return true;
}

// A batch file: the job count, an empty line, then `names` file names and
// `numbers` numbers.
bool looks_like_batch(const lines_of& l, std::size_t names, std::size_t numbers) {
    const auto& a = l.all;
    // The size test comes first, as it covers every index used below. With 3 names and 6 numbers,
    // 11 lines are needed: names at indices 2 to 4, numbers at 5 to 10. With 2 and 11, index 4
    // must be a number, so no text fits both batch layouts.
    if (a.size() < 2 + names + numbers || !integer_only(a[0]) || !blank(a[1])) return false;
    for (std::size_t i = 2; i < 2 + names; ++i)
        if (numbers_only(a[i]) >= 0) return false;
    for (std::size_t i = 2 + names; i < 2 + names + numbers; ++i)
        if (numbers_only(a[i]) != 1) return false;
    return true;
}

bool all_lines(const std::vector<std::string_view>& lines, std::size_t from,
               bool (*rule)(std::string_view)) {
    // An empty range passes, so callers make sure beforehand that there are lines to judge.
    for (std::size_t i = from; i < lines.size(); ++i)
        if (!rule(lines[i])) return false;
    return true;
}

}  // namespace

namespace {

// "an environment file", "a polar file"
std::string with_article(file_kind kind) {
    const std::string name = file_kind_name(kind);
    // These three letters cover the names file_kind_name returns now, X being spoken with a vowel.
    // A new name that starts with another vowel has to be added here.
    const bool vowel = name[0] == 'a' || name[0] == 'e' || name[0] == 'X';
    return (vowel ? "an " : "a ") + name;
}

}  // namespace

const char* file_kind_name(file_kind kind) {
    switch (kind) {
    case file_kind::unknown:
        return "file of unknown kind";
    case file_kind::propeller:
        return "propeller file";
    case file_kind::environment:
        return "environment file";
    case file_kind::airfoil:
        return "airfoil file";
    case file_kind::coordinates:
        return "coordinates file";
    case file_kind::polar:
        return "polar file";
    case file_kind::xfoil_polar:
        return "XFOIL polar file";
    case file_kind::xflr5_polar:
        return "XFLR5 polar export";
    case file_kind::geometry_table:
        return "geometry table";
    case file_kind::results:
        return "results file";
    case file_kind::station_table:
        return "station table";
    case file_kind::batch_analysis:
        return "batch-analysis file";
    case file_kind::batch_polar:
        return "batch-polar file";
    }
    // Reached only for a value that is no enumerator, as each enumerator returns above.
    return "file";
}

file_kind guess_file_kind(const std::string& text) {
    polar_source source;
    // This rule gets the whole text and goes first; source is used only when it matches.
    if (looks_like_polar_export(text, source))
        return source == polar_source::xfoil ? file_kind::xfoil_polar : file_kind::xflr5_polar;
    const lines_of l = first_lines(text);
    if (l.nonblank.empty()) return file_kind::unknown;
    if (starts_with(l.nonblank[0], "rpm;velocity;")) return file_kind::results;
    // Tested before the geometry rule, which also knows radius and chord as column names.
    if (starts_with(l.nonblank[0], "radius;chord;angle;")) return file_kind::station_table;
    // Only the first non-blank line is passed on, so a header can be recognised here but the
    // columns format, which needs at least eight lines, cannot.
    const geometry_format g = detect_geometry_format(std::string(l.nonblank[0]) + '\n');
    if (g == geometry_format::uiuc || g == geometry_format::csv) return file_kind::geometry_table;
    if (looks_like_propeller(l)) return file_kind::propeller;
    if (looks_like_batch(l, 3, 6)) return file_kind::batch_analysis;
    if (looks_like_batch(l, 2, 11)) return file_kind::batch_polar;
    const auto& n = l.nonblank;
    if (n.size() == 4 && !l.more &&
        all_lines(n, 0, [](std::string_view s) { return numbers_only(s) == 1; }))
        return file_kind::environment;
    // Text after the fourth number is allowed. A single line is enough for a match, which is why
    // check_text_kind makes an exception for environments.
    if (all_lines(n, 0, [](std::string_view s) { return leading_numbers(s) >= 4; }))
        return file_kind::polar;
    // The first line may hold anything, such as a name; at least three lines of exactly two
    // numbers have to follow it.
    if (n.size() >= 4 && all_lines(n, 1, [](std::string_view s) { return numbers_only(s) == 2; }))
        return file_kind::coordinates;
    // A line that starts with a digit, such as a file name "4412.dat", keeps this rule from
    // matching. The guess is then unknown, which check_text_kind lets pass.
    if (n.size() == 3 && l.all.size() <= 4 &&
        all_lines(n, 0, [](std::string_view s) { return leading_numbers(s) == 0; }))
        return file_kind::airfoil;
    return file_kind::unknown;
}

kind_verdict check_text_kind(const std::string& text, file_kind expected) {
    kind_verdict v;
    v.looks_like = guess_file_kind(text);
    if (v.looks_like != file_kind::unknown && v.looks_like != expected) {
        // An environment may stand on one line: four numbers, as a polar
        // line of one entry may.
        const bool environment_line = expected == file_kind::environment &&
                                      v.looks_like == file_kind::polar &&
                                      first_lines(text).nonblank.size() == 1;
        // For a one-line environment the result stays fits, although looks_like still says polar.
        if (!environment_line) v.result = kind_check::wrong_kind;
        return v;
    }
    if (expected == file_kind::propeller) {
        // The stations the propeller reader would find: the declared count,
        // as far as whole blocks of seven lines follow the header.
        std::size_t lines = 0;
        // Counts the lines of the whole text, not just of the first 64. This part is also reached
        // when the guess was unknown.
        text_lines all(text);
        std::string_view line;
        std::string count_line;
        while (all.next(line)) {
            if (lines == 3) count_line = std::string(line);
            ++lines;
        }
        // Four header lines and one block of seven make 11 lines at least: a text of 10 lines has
        // no station even if its fourth line says 3. An empty text ends up here too.
        if (to_int(count_line) <= 0 || lines < 4 + 7) v.result = kind_check::no_stations;
    }
    return v;
}

kind_verdict check_file_kind(const std::string& filename, file_kind expected) {
    std::string text;
    // The default verdict converts to false, so an unreadable file adds nothing to the problem
    // lists built below.
    if (!load_text(filename, text)) return kind_verdict();
    return check_text_kind(text, expected);
}

std::string kind_problem_text(const std::string& filename, file_kind expected,
                              const kind_verdict& verdict) {
    const std::string quoted = "\"" + filename + "\"";
    if (verdict.result == kind_check::no_stations)
        return "the propeller file " + quoted +
               " holds no station: add stations in the Propeller Editor, or import a "
               "geometry table with twirlo-cli import";
    if (verdict.result != kind_check::wrong_kind) return "";
    std::string text = quoted + " looks like " + with_article(verdict.looks_like) + ", not " +
                       with_article(expected) + ": ";
    // The advice follows from what the file looks like, not from what was expected of it.
    switch (verdict.looks_like) {
    case file_kind::xfoil_polar:
    case file_kind::xflr5_polar:
        return text +
               "import it with twirlo-cli import-polar (in the window: \"import...\" on "
               "Polardata Calculation)";
    case file_kind::geometry_table:
        return text +
               "import it with twirlo-cli import (in the window: \"import...\" on the "
               "Propeller Editor)";
    default:
        return text + "give it where " + with_article(verdict.looks_like) + " is asked for";
    }
}

std::vector<std::string> check_station_files(propeller& prop) {
    std::vector<std::string> problems;
    std::set<std::string> seen;
    const auto check = [&](const std::string& file, file_kind kind) {
        // Stations often share files, so each name is checked only once, for the kind it is first
        // asked for.
        if (!seen.insert(file).second) return;
        const kind_verdict v = check_file_kind(file, kind);
        if (v) problems.push_back(kind_problem_text(file, kind, v));
    };
    for (prop.rewind(); !prop.at_end(); prop.next_station()) {
        const sta_data& s = prop.station();
        check(s.af_filename(), file_kind::airfoil);
        check(s.foil.polar_filename(), file_kind::polar);
    }
    prop.rewind();
    return problems;
}

std::vector<std::string> check_analysis_files(const std::string& prop_file,
                                              const std::string& env_file) {
    std::vector<std::string> problems;
    const kind_verdict p = check_file_kind(prop_file, file_kind::propeller);
    if (p) problems.push_back(kind_problem_text(prop_file, file_kind::propeller, p));
    if (!env_file.empty()) {
        const kind_verdict e = check_file_kind(env_file, file_kind::environment);
        if (e) problems.push_back(kind_problem_text(env_file, file_kind::environment, e));
    }
    // An unreadable propeller file also gets here, since its verdict is fits. Its load then
    // returns something other than 0 and the stations are skipped without a problem being added.
    if (!p) {
        propeller prop;
        if (prop.load(prop_file) == 0) {
            const std::vector<std::string> stations = check_station_files(prop);
            problems.insert(problems.end(), stations.begin(), stations.end());
        }
    }
    return problems;
}
