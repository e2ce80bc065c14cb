// Geometry tables of other programs read into rows, checked, and made into a
// propeller. Every refusal names the line of the file.
#include "core/geometry_import.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

#include "core/textio.h"

namespace {

// Turns the text of a geometry table into a propeller. content_lines drops blank lines and
// comments but keeps the line numbers, read_geometry picks the reader for the format and has
// check_rows test the rows, and make_propeller scales them to metres and adds the stations. A
// geometry_problem converts to true when something is wrong, so each stage hands the first problem
// up and stops. import_geometry_file runs all of this on one file, and geometry_problem_text words
// the outcome.
struct text_line {
    std::string text;
    int number = 0;  // 1-based
};

std::string trim(std::string_view s) {
    const auto blank = [](char c) {
        // The carriage return is included so that lines ending in CR LF leave nothing behind in
        // their last cell.
        return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
    };
    std::size_t b = 0, e = s.size();
    while (b < e && blank(s[b])) ++b;
    while (e > b && blank(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

std::string lower(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The lines that hold anything, with their numbers. In a columns file "!"
// starts a comment and a line starting with "#" is one.
std::vector<text_line> content_lines(const std::string& text, bool comments) {
    std::vector<text_line> out;
    text_lines lines(text);
    std::string_view line;
    int number = 0;
    while (lines.next(line)) {
        // Counted before anything is skipped, so that the number is the one an editor shows.
        ++number;
        std::string_view kept = line;
        if (comments) {
            // A line with only a "!" comment becomes empty here and is dropped below. For the
            // other formats "!" stays part of the text.
            const std::size_t bang = kept.find('!');
            if (bang != std::string_view::npos) kept = kept.substr(0, bang);
        }
        std::string t = trim(kept);
        if (t.empty()) continue;
        if (t[0] == '#') continue;  // a comment line in every format
        out.push_back({t, number});
    }
    return out;
}

std::vector<std::string> split(const std::string& line, char separator) {
    std::vector<std::string> cells;
    // White space separates in runs and gives no empty cells. Any other separator keeps them, so
    // "1,,3" gives three cells and the columns after a gap keep their places.
    if (separator == ' ') {
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
            if (i >= line.size()) break;
            const std::size_t start = i;
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
            cells.push_back(line.substr(start, i - start));
        }
        return cells;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = line.find(separator, start);
        // Cells are trimmed, so "r; c ;beta" gives the same names as "r;c;beta".
        cells.push_back(trim(std::string_view(line).substr(
            start, at == std::string::npos ? std::string::npos : at - start)));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return cells;
}

// The whole cell as one number; the problem otherwise.
geometry_error cell_number(const std::string& cell, double& value) {
    if (!scan_whole(cell, value)) return geometry_error::not_a_number;
    if (!std::isfinite(value)) return geometry_error::not_finite;
    return geometry_error::none;
}

// The columns of a header: where r, c and beta stand and whether r and c are
// relative. False when one of them is missing.
struct header_columns {
    // Index of each column, or -1 while it has not been found.
    int radius = -1, chord = -1, beta = -1;
    bool radius_relative = false, chord_relative = false;
    bool complete() const { return radius >= 0 && chord >= 0 && beta >= 0; }
};

header_columns read_header(const std::vector<std::string>& cells) {
    header_columns h;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        std::string name = lower(trim(cells[i]));
        // A unit after the name: "r [m]", "beta (deg)".
        const std::size_t unit = name.find_first_of("[(");
        if (unit != std::string::npos) name = trim(name.substr(0, unit));
        const int at = static_cast<int>(i);
        // The tests for a negative index make the first matching column win; a later one of the
        // same name is ignored. Names are in lower case by now, so the header "r/R" is compared as
        // "r/r", and a lone "R" counts as an absolute radius.
        if (h.radius < 0 && (name == "r/r" || name == "r" || name == "radius")) {
            h.radius = at;
            h.radius_relative = name == "r/r";
        } else if (h.chord < 0 && (name == "c/r" || name == "c" || name == "chord")) {
            h.chord = at;
            h.chord_relative = name == "c/r";
        } else if (h.beta < 0 && name == "beta") {
            h.beta = at;
        }
    }
    return h;
}

char csv_separator(const std::string& line) {
    // The semicolon is looked for first, so a line that holds both characters is split at
    // semicolons. The result 0 means the line has neither.
    if (line.find(';') != std::string::npos) return ';';
    if (line.find(',') != std::string::npos) return ',';
    return 0;
}

geometry_problem problem(geometry_error code, int line, const std::string& detail = "") {
    return geometry_problem{code, line, detail};
}

// A table with a header: uiuc (white space) or csv.
geometry_problem read_header_table(const std::vector<text_line>& lines, bool csv,
                                   geometry_table& table) {
    if (lines.empty()) return problem(geometry_error::no_header, 0);
    const text_line& head = lines.front();
    const char separator = csv ? csv_separator(head.text) : ' ';
    if (separator == 0) return problem(geometry_error::no_header, head.number);
    const header_columns h = read_header(split(head.text, separator));
    // Only the first missing column is named, in the order r, c, beta.
    if (!h.complete())
        return problem(geometry_error::missing_column, head.number,
                       h.radius < 0  ? "r"
                       : h.chord < 0 ? "c"
                                     : "beta");
    table.radius_relative = h.radius_relative;
    table.chord_relative = h.chord_relative;
    // A row has to reach the rightmost column in use. With r, c and beta at indices 0, 1 and 3
    // that makes four cells; cells beyond it are ignored.
    const std::size_t needed = static_cast<std::size_t>(std::max({h.radius, h.chord, h.beta})) + 1;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> cells = split(lines[i].text, separator);
        if (cells.size() < needed)
            return problem(geometry_error::not_a_number, lines[i].number, "missing cell");
        geometry_row row;
        row.line = lines[i].number;
        // Pairs each column index with the member it fills, so that the three cells share one
        // check and a bad one is reported with its own text.
        const std::pair<int, double*> fields[] = {
            {h.radius, &row.radius}, {h.chord, &row.chord}, {h.beta, &row.beta}};
        for (const auto& f : fields) {
            const geometry_error e =
                cell_number(cells[static_cast<std::size_t>(f.first)], *f.second);
            if (e != geometry_error::none)
                return problem(e, lines[i].number, cells[static_cast<std::size_t>(f.first)]);
        }
        table.rows.push_back(row);
    }
    return {};
}

// The first `count` white-space separated words of a line as numbers.
geometry_problem line_numbers(const text_line& line, std::size_t count,
                              std::vector<double>& values) {
    const std::vector<std::string> cells = split(line.text, ' ');
    // The result has exactly count entries, also when the function stops early. Words after the
    // first count ones are not looked at.
    values.assign(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        if (i >= cells.size())
            return problem(geometry_error::not_a_number, line.number, "missing value");
        const geometry_error e = cell_number(cells[i], values[i]);
        if (e != geometry_error::none) return problem(e, line.number, cells[i]);
    }
    return {};
}

// The columns programs' propeller file.
geometry_problem read_columns(const std::vector<text_line>& lines, geometry_table& table) {
    // Indices refer to content lines, so blank and comment lines in the file do not shift them: 0
    // is the name, 1 the blades, 2 to 5 the sections, 6 the factors and 7 the additions.
    const std::size_t first_row = 8;  // name, blades, 4 section lines, factors, additions
    // The detail names the first line of interest that is lacking: a text with 6 content lines is
    // reported as ending before its factors, one with 7 before its additions.
    if (lines.size() < first_row)
        return problem(geometry_error::missing_line, lines.empty() ? 0 : lines.back().number,
                       lines.size() < 2   ? "blade count"
                       : lines.size() < 7 ? "factors"
                                          : "additions");
    table.name = lines[0].text;
    // The blade count, optionally followed by the tip radius.
    const std::vector<std::string> blade_cells = split(lines[1].text, ' ');
    // Content lines are never blank, so the first cell exists.
    double blades = 0;
    geometry_error e = cell_number(blade_cells.at(0), blades);
    if (e != geometry_error::none) return problem(e, lines[1].number, blade_cells[0]);
    // The comparison with floor refuses counts such as 2.5, and the upper bound keeps the
    // conversion to int below in range.
    if (blades < 1 || blades != std::floor(blades) || blades > 1000)
        return problem(geometry_error::bad_blades, lines[1].number, blade_cells[0]);
    table.blades = static_cast<int>(blades);
    double tip = 0;
    if (blade_cells.size() > 1) {
        e = cell_number(blade_cells[1], tip);
        if (e != geometry_error::none) return problem(e, lines[1].number, blade_cells[1]);
    }
    std::vector<double> factors, additions;
    if (geometry_problem p = line_numbers(lines[6], 3, factors)) return p;
    if (geometry_problem p = line_numbers(lines[7], 3, additions)) return p;
    // The tip radius is scaled like the radii of the rows, so it has to wait for the factors: a
    // tip of 1 with factor 0.5 and addition 0.1 becomes 0.6. Without a second cell the table keeps
    // its initial tip radius.
    if (blade_cells.size() > 1) table.tip_radius = tip * factors[0] + additions[0];
    table.radius_relative = false;
    table.chord_relative = false;
    for (std::size_t i = first_row; i < lines.size(); ++i) {
        std::vector<double> v;
        if (geometry_problem p = line_numbers(lines[i], 3, v)) return p;
        geometry_row row;
        // Each value is multiplied first and shifted afterwards: 0.2 with factor 5 and addition
        // 0.1 gives 1.1.
        row.radius = v[0] * factors[0] + additions[0];
        row.chord = v[1] * factors[1] + additions[1];
        row.beta = v[2] * factors[2] + additions[2];
        row.line = lines[i].number;
        // The cells were finite, but the product or the sum can still overflow. No cell text is
        // passed along, as the bad value stands nowhere in the file.
        if (!std::isfinite(row.radius) || !std::isfinite(row.chord) || !std::isfinite(row.beta))
            return problem(geometry_error::not_finite, row.line);
        table.rows.push_back(row);
    }
    return {};
}

// Two rows at least, radii ascending, chords above 0, radii in range.
geometry_problem check_rows(const geometry_table& table, int last_line) {
    if (table.rows.size() < 2) return problem(geometry_error::too_few_rows, last_line);
    // Relative tolerance at the tip, so that rounding in the last radius does not get a table
    // refused.
    const double tiny = 1e-9;
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const geometry_row& r = table.rows[i];
        // Equal radii are refused as well, because make_propeller divides by the difference of
        // neighbouring radii.
        if (i > 0 && !(r.radius > table.rows[i - 1].radius))
            return problem(geometry_error::not_sorted, r.line);
        if (!(r.chord > 0)) return problem(geometry_error::chord_not_positive, r.line);
        if (r.radius < 0) return problem(geometry_error::radius_out_of_range, r.line);
        if (table.radius_relative && r.radius > 1 + tiny)
            return problem(geometry_error::radius_out_of_range, r.line);
        // Absolute radii can be compared here only if the table gave a tip radius; otherwise
        // make_propeller checks them against the diameter.
        if (!table.radius_relative && table.tip_radius > 0 &&
            r.radius > table.tip_radius * (1 + tiny))
            return problem(geometry_error::radius_out_of_range, r.line);
    }
    return {};
}

bool looks_like_columns(const std::vector<text_line>& lines) {
    if (lines.size() < 8) return false;
    std::vector<double> v;
    // line_numbers returns something true on a problem, so each negation means that the line could
    // be read. The rows themselves are not looked at; errors in them are reported when the table
    // is read.
    return !line_numbers(lines[1], 1, v) && !line_numbers(lines[6], 3, v) &&
           !line_numbers(lines[7], 3, v);
}

}  // namespace

std::string geometry_problem_text(const geometry_problem& p) {
    std::string text;
    switch (p.code) {
    case geometry_error::none:
        return "";
    case geometry_error::not_read:
        text = "the file cannot be read";
        break;
    case geometry_error::unknown_format:
        text = "not a geometry table of a known format (uiuc, csv or columns)";
        break;
    case geometry_error::no_header:
        text = "no header naming the columns r (or r/R), c (or c/R) and beta";
        break;
    case geometry_error::missing_column:
        text = "the header names no column " + p.detail;
        break;
    case geometry_error::missing_line:
        text = "the file ends before its " + p.detail + " line";
        break;
    case geometry_error::not_a_number:
        // These two details are markers set by read_header_table and line_numbers, not cell texts.
        // The wording has to stay the same in all these places.
        text = p.detail == "missing cell" || p.detail == "missing value"
                   ? "a value is missing"
                   : "\"" + p.detail + "\" is no number";
        break;
    case geometry_error::not_finite:
        text = "a value is not a finite number";
        break;
    case geometry_error::too_few_rows:
        text = "the table holds fewer than two rows";
        break;
    case geometry_error::not_sorted:
        text =
            "the radius is not greater than the one before: the rows must be sorted from hub to "
            "tip";
        break;
    case geometry_error::chord_not_positive:
        text = "the chord is 0 or less";
        break;
    case geometry_error::radius_out_of_range:
        text = "the radius lies below 0 or beyond the tip";
        break;
    case geometry_error::no_diameter:
        text = "no diameter: give it (the file gives none)";
        break;
    case geometry_error::bad_diameter:
        text = "the diameter must be greater than 0";
        break;
    case geometry_error::bad_blades:
        text = p.line > 0 ? "the blade count is no whole number of 1 or more"
                          : "no blade count: give it (the file gives none)";
        break;
    case geometry_error::bad_stations:
        text = "the number of stations must be 2 or more";
        break;
    }
    return p.line > 0 ? "line " + std::to_string(p.line) + ": " + text : text;
}

geometry_format detect_geometry_format(const std::string& text) {
    // The header is looked for without "!" handling, the way the header tables are read later.
    // Only the columns test strips those comments.
    const std::vector<text_line> plain = content_lines(text, false);
    if (plain.empty()) return geometry_format::detect;
    const std::string& head = plain.front().text;
    // A separator alone does not settle it: a comma in the first line of a columns file gives no
    // complete header, and the tests below still follow.
    if (const char sep = csv_separator(head))
        if (read_header(split(head, sep)).complete()) return geometry_format::csv;
    if (read_header(split(head, ' ')).complete()) return geometry_format::uiuc;
    if (looks_like_columns(content_lines(text, true))) return geometry_format::columns;
    // As a result, detect means that no format fits; read_geometry turns it into unknown_format.
    return geometry_format::detect;
}

geometry_problem read_geometry(const std::string& text, geometry_format format,
                               geometry_table& table) {
    // Whatever the caller's table held is gone from here on, and after a problem it may hold part
    // of the new rows.
    table = geometry_table();
    if (format == geometry_format::detect) format = detect_geometry_format(text);
    table.format = format;
    // Which comments to strip depends on the format, so the format has to be settled first.
    const std::vector<text_line> lines = content_lines(text, format == geometry_format::columns);
    geometry_problem p;
    switch (format) {
    case geometry_format::detect:
        return problem(geometry_error::unknown_format, 0);
    case geometry_format::uiuc:
        p = read_header_table(lines, false, table);
        break;
    case geometry_format::csv:
        p = read_header_table(lines, true, table);
        break;
    case geometry_format::columns:
        p = read_columns(lines, table);
        break;
    }
    if (p) return p;
    return check_rows(table, lines.empty() ? 0 : lines.back().number);
}

double diameter_from_file_name(const std::string& filename) {
    const std::size_t slash = filename.find_last_of('/');
    const std::string base = slash == std::string::npos ? filename : filename.substr(slash + 1);
    // The first "<number>x<number>" of the name: diameter x pitch in inches.
    for (std::size_t i = 0; i < base.size(); ++i) {
        // For "test2_10x4.7.txt" the 2 is followed by "_" and passed over; then "10" is followed
        // by "x" and a digit, which gives 10 * 0.0254 = 0.254 m.
        if (!std::isdigit(static_cast<unsigned char>(base[i]))) continue;
        if (i > 0 && (std::isdigit(static_cast<unsigned char>(base[i - 1])) || base[i - 1] == '.'))
            continue;
        std::size_t j = i;
        while (j < base.size() &&
               (std::isdigit(static_cast<unsigned char>(base[j])) || base[j] == '.'))
            ++j;
        if (j + 1 < base.size() && (base[j] == 'x' || base[j] == 'X') &&
            std::isdigit(static_cast<unsigned char>(base[j + 1]))) {
            double inches = 0;
            if (cell_number(base.substr(i, j - i), inches) == geometry_error::none && inches > 0)
                return inches * 0.0254;
        }
        // Continues behind the number just tried. The loop's own step then skips the character at
        // j, which is neither digit nor point, so no number is missed.
        i = j;
    }
    // 0 says that the name holds no such pair.
    return 0;
}

geometry_problem make_propeller(const geometry_table& table, const geometry_import_options& options,
                                propeller& prop) {
    // A diameter from the options takes precedence over the table's tip radius.
    const double diameter = options.diameter > 0 ? options.diameter : 2 * table.tip_radius;
    // Tested on the option itself, since a negative or NaN one has just been replaced by the
    // table's value and would go unnoticed in diameter.
    if (options.diameter < 0 || !std::isfinite(options.diameter))
        return problem(geometry_error::bad_diameter, 0);
    if (!(diameter > 0)) return problem(geometry_error::no_diameter, 0);
    const int blades = options.blades > 0 ? options.blades : table.blades;
    if (blades < 1) return problem(geometry_error::bad_blades, 0);
    // 0 keeps the table's own rows. A single station is refused, as the spacing below divides by
    // the number of stations less one.
    if (options.stations != 0 && options.stations < 2)
        return problem(geometry_error::bad_stations, 0);
    const double tip = diameter / 2;
    // The rows in metres.
    std::vector<geometry_row> rows = table.rows;
    for (geometry_row& r : rows) {
        // Both relative columns refer to the tip radius: with a diameter of 0.254 m, an r/R of
        // 0.75 becomes 0.75 * 0.127 = 0.09525 m. Beta is an angle and is not scaled.
        if (table.radius_relative) r.radius *= tip;
        if (table.chord_relative) r.chord *= tip;
        // Needed in addition to check_rows, because the options may give a smaller diameter than
        // the table was made for.
        if (r.radius > tip * (1 + 1e-9))
            return problem(geometry_error::radius_out_of_range, r.line);
    }
    // This function can be called with a table that did not go through check_rows, and the
    // interpolation needs two rows.
    if (rows.size() < 2) return problem(geometry_error::too_few_rows, 0);
    if (options.stations > 0) {
        // Evenly spaced over the table's radii, linearly interpolated.
        std::vector<geometry_row> spaced;
        const double first = rows.front().radius, last = rows.back().radius;
        const int n = options.stations;
        // k is the row below the wanted radius. It only moves forward, since the radii rise, and
        // it stops at the last but one row so that rows[k + 1] exists.
        std::size_t k = 0;
        for (int i = 0; i < n; ++i) {
            // With radii from 0.02 to 0.10 and five stations, i = 1 gives 0.02 + 0.08 * 1 / 4 =
            // 0.04. The last station takes the table's radius itself, so rounding cannot put it
            // beyond the last row.
            const double r = i == n - 1 ? last : first + (last - first) * i / (n - 1);
            while (k + 2 < rows.size() && rows[k + 1].radius < r) ++k;
            const geometry_row& a = rows[k];
            const geometry_row& b = rows[k + 1];
            // 0 at the lower row and 1 at the upper one. The divisor is above 0 as long as the
            // radii ascend strictly, which check_rows ensures for tables from read_geometry.
            const double f = (r - a.radius) / (b.radius - a.radius);
            geometry_row s;
            s.radius = r;
            s.chord = a.chord + f * (b.chord - a.chord);
            s.beta = a.beta + f * (b.beta - a.beta);
            spaced.push_back(s);
        }
        rows = spaced;
    }
    // The propeller is changed only from here on, after the last check, so a refused table leaves
    // it as it was.
    prop.clear();
    // A name from the options goes before the table's own, and default_name is used when both are
    // empty.
    prop.name(!options.name.empty() ? options.name
              : !table.name.empty() ? table.name
                                    : options.default_name);
    prop.blades(blades);
    prop.diameter(diameter);
    // The pitch offset is added to every station's beta, and all stations get the same airfoil
    // file.
    for (const geometry_row& r : rows)
        prop.add_station(r.radius, r.chord, r.beta + options.pitch_offset, 0, 0,
                         options.airfoil_file);
    prop.rewind();
    return {};
}

geometry_problem import_geometry_file(const std::string& filename, geometry_format format,
                                      geometry_import_options options, propeller& prop) {
    std::string text;
    if (!load_text(filename, text)) return problem(geometry_error::not_read, 0);
    geometry_table table;
    if (geometry_problem p = read_geometry(text, format, table)) return p;
    // options is a copy, so filling in the name and the diameter does not reach the caller.
    if (options.default_name.empty()) {
        const std::size_t slash = filename.find_last_of('/');
        std::string stem = slash == std::string::npos ? filename : filename.substr(slash + 1);
        const std::size_t dot = stem.find_last_of('.');
        // Only the last extension goes: "prop.v2.txt" becomes "prop.v2". A name whose only point
        // comes first, such as ".prop", is kept whole.
        if (dot != std::string::npos && dot > 0) stem.erase(dot);
        options.default_name = stem;
    }
    // The file name is asked last, when neither the options nor the table give a diameter. If it
    // gives 0 too, make_propeller reports no_diameter; a negative option is not replaced here and
    // is refused there.
    if (options.diameter == 0 && table.tip_radius == 0)
        options.diameter = diameter_from_file_name(filename);
    return make_propeller(table, options, prop);
}

bool read_diameter(const std::string& text, double& metres) {
    std::string number = trim(text);
    double scale = 1;
    const auto ends_with = [&](const char* suffix) {
        const std::string s(suffix);
        // Strictly longer than the suffix, so that a unit without a number is not stripped to
        // nothing.
        return number.size() > s.size() &&
               number.compare(number.size() - s.size(), s.size(), s) == 0;
    };
    // "10in" gives 0.254 and "0.254 m" or plain "0.254" the same. Only one unit is removed, so
    // "254mm" leaves "254m", which is no number and is refused.
    if (ends_with("in")) {
        scale = 0.0254;
        number = trim(number.substr(0, number.size() - 2));
    } else if (ends_with("m")) {
        number = trim(number.substr(0, number.size() - 1));
    }
    double value = 0;
    // On failure metres keeps the value the caller had in it.
    if (cell_number(number, value) != geometry_error::none || !(value > 0)) return false;
    metres = value * scale;
    return true;
}
