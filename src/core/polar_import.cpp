// XFOIL polar-save files and XFLR5 exports read by their header and column
// heading. XFOIL writes
//        XFOIL         Version 6.99
//  Calculated polar for: NACA 0012
//  1 1 Reynolds number fixed          Mach number fixed
//  xtrf =   1.000 (top)        1.000 (bottom)
//  Mach =   0.000     Re =     0.100 e 6     Ncrit =   7.000  7.000
//    alpha    CL        CD       CDp       CM     Top_Xtr  Bot_Xtr ...
//   ------ -------- --------- --------- -------- -------- --------
//    0.000   0.0000   0.01538   0.00658  -0.0000   0.9424   0.9424 ...
// XFLR5 the same below a first line naming it, its columns separated by
// blanks or, in its CSV export, by commas.
#include "core/polar_import.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

#include "core/textio.h"

namespace {

// Changes one byte for one byte, so the copy keeps the line's length and a position found in it is
// also valid in the original line; value_after and read_polar_export rely on this. The cast to
// unsigned char is needed because std::tolower is undefined for negative char values.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Blanks and commas both separate, in runs of any length, so text and CSV rows give the same
// cells: "0.5, 0.1" and "0.5  0.1" both become two words. No word is empty.
std::vector<std::string> words(std::string_view line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    const auto sep = [](char c) { return std::isspace(static_cast<unsigned char>(c)) || c == ','; };
    while (i < line.size()) {
        while (i < line.size() && sep(line[i])) ++i;
        // Separators at the end of the line lead here; without the break an empty word would be
        // added.
        if (i >= line.size()) break;
        const std::size_t start = i;
        while (i < line.size() && !sep(line[i])) ++i;
        out.emplace_back(line.substr(start, i - start));
    }
    return out;
}

// The number after "<key> =" in the line: "Re = 0.100 e 6" reads 100000.
bool value_after(std::string_view line, const char* key, double& value) {
    const std::string low = lower(line);
    const std::string k = lower(key);
    std::size_t at = 0;
    // A hit counts only if it starts a word and is followed by blanks and "=". The "Re" of
    // "Reynolds number fixed" is passed over this way, and the search goes on behind it.
    while ((at = low.find(k, at)) != std::string::npos) {
        const bool starts_word = at == 0 || !std::isalnum(static_cast<unsigned char>(low[at - 1]));
        std::size_t p = at + k.size();
        while (p < low.size() && low[p] == ' ') ++p;
        if (starts_word && p < low.size() && low[p] == '=') {
            const char* s = line.data() + p + 1;
            const char* const end = line.data() + line.size();
            if (!scan_double(s, end, value)) return false;
            // XFOIL's "0.100 e 6": a mantissa, then the exponent as a word.
            const char* q = s;
            while (q < end && *q == ' ') ++q;
            // The blank after the "e" marks the exponent as a separate word. If no number follows
            // it, the mantissa stands alone.
            if (q < end && (*q == 'e' || *q == 'E') && q + 1 < end && q[1] == ' ') {
                const char* r = q + 1;
                double exponent = 0;
                if (scan_double(r, end, exponent)) value *= std::pow(10.0, exponent);
            }
            // An exponent too large for a double ends here as infinity. The caller's value is
            // already overwritten by then, so only the result tells whether it can be used.
            return std::isfinite(value);
        }
        at += k.size();
    }
    return false;
}

bool number_cell(const std::string& cell, double& value) {
    return scan_whole(cell, value) && std::isfinite(value);
}

// True for the rule below the column heading. At least one dash is required, so a blank line is no
// rule, and a row such as "-0.5 0.1" fails at its first digit.
bool dashes(std::string_view line) {
    bool any = false;
    for (char c : line) {
        if (c == '-')
            any = true;
        else if (!std::isspace(static_cast<unsigned char>(c)) && c != ',')
            return false;
    }
    return any;
}

polar_import_problem problem(polar_import_error code, int line = 0,
                             const std::string& detail = "") {
    return polar_import_problem{code, line, detail};
}

}  // namespace

// Looks at no more than 12 lines, the program's name counting only in the first 6. The first name
// found decides the source, which may therefore be set even when the result is false.
bool looks_like_polar_export(const std::string& text, polar_source& source) {
    // The program's name in the first lines, and a heading line of a polar
    // ("Calculated polar for: ...", "1 1 Reynolds number fixed ...").
    text_lines lines(text);
    std::string_view line;
    bool named = false, polar_heading = false;
    for (int n = 0; n < 12 && lines.next(line); ++n) {
        const std::string low = lower(line);
        // Tested before XFOIL, so a line naming both counts as XFLR5.
        if (n < 6 && !named && low.find("xflr5") != std::string::npos) {
            source = polar_source::xflr5;
            named = true;
        } else if (n < 6 && !named && line.find("XFOIL") != std::string_view::npos) {
            source = polar_source::xfoil;
            named = true;
        }
        if (low.find("polar for") != std::string::npos ||
            low.find("reynolds number") != std::string::npos)
            polar_heading = true;
    }
    return named && polar_heading;
}

// Works in two phases switched by alpha: -1 while header lines are read, 0 from the column heading
// on, when each line is a rule, blank or a row. The first problem ends the reading, and out then
// keeps what was read so far.
polar_import_problem read_polar_export(const std::string& text, imported_polar& out) {
    out = imported_polar();
    if (!looks_like_polar_export(text, out.source))
        return problem(polar_import_error::not_a_polar_export, 1);
    text_lines lines(text);
    std::string_view line;
    int number = 0;
    bool have_re = false, have_mach = false, have_ncrit = false;
    int alpha = -1, cl = -1, cd = -1;
    int heading_line = 0;
    while (lines.next(line)) {
        ++number;
        if (alpha < 0) {
            const std::string low = lower(line);
            const std::size_t for_at = low.find("polar for:");
            if (for_at != std::string::npos) {
                // 10 is the length of "polar for:"; the name is the rest of the line without the
                // blanks and tabs around it.
                std::string name(line.substr(for_at + 10));
                const std::size_t b = name.find_first_not_of(" \t");
                const std::size_t e = name.find_last_not_of(" \t");
                out.airfoil = b == std::string::npos ? "" : name.substr(b, e - b + 1);
            }
            // "1 1 Reynolds number fixed"; types 2 and 3 say how it varies.
            const std::size_t re_type = low.find("reynolds number");
            if (re_type != std::string::npos) {
                // 15 is the length of "reynolds number". A line that ends there gives npos and is
                // refused like any word other than "fixed".
                const std::size_t word = low.find_first_not_of(' ', re_type + 15);
                if (word == std::string::npos || low.compare(word, 5, "fixed") != 0)
                    return problem(polar_import_error::varying_reynolds, number);
            }
            // Each key is tried on each header line, since XFOIL puts all three on one. Of two
            // numbers after "Ncrit =" the first is taken.
            if (value_after(line, "Re", out.reynolds)) have_re = true;
            if (value_after(line, "Mach", out.mach)) have_mach = true;
            if (value_after(line, "Ncrit", out.ncrit)) have_ncrit = true;
            const std::vector<std::string> cells = words(line);
            // The heading must begin with alpha, which is why rows take the angle from cell 0.
            if (!cells.empty() && lower(cells[0]) == "alpha") {
                for (std::size_t i = 0; i < cells.size(); ++i) {
                    const std::string c = lower(cells[i]);
                    // Whole words are compared, so "CDp" is not taken for CD; of repeated columns
                    // the first counts.
                    if (c == "cl" && cl < 0) cl = static_cast<int>(i);
                    if (c == "cd" && cd < 0) cd = static_cast<int>(i);
                }
                alpha = 0;
                heading_line = number;
                // The header ends with this line, so whatever it has not supplied by now is
                // missing for good.
                if (cl < 0 || cd < 0) return problem(polar_import_error::no_columns, number);
                if (!have_re) return problem(polar_import_error::no_reynolds, number);
                if (!have_mach) return problem(polar_import_error::no_mach, number);
                if (!have_ncrit) return problem(polar_import_error::no_ncrit, number);
            }
            continue;
        }
        if (dashes(line)) continue;
        const std::vector<std::string> cells = words(line);
        if (cells.empty()) continue;
        // With CL in column 1 and CD in column 2 a row needs 3 cells; further cells are ignored.
        // Neither index can be -1 here, as the heading would have been refused.
        const std::size_t needed = static_cast<std::size_t>(std::max(cl, cd)) + 1;
        polar_point p;
        // The count is tested first because the cells are then indexed unchecked. One bad row
        // refuses the whole file.
        if (cells.size() < needed || !number_cell(cells[0], p.aoa) ||
            !number_cell(cells[static_cast<std::size_t>(cl)], p.cl) ||
            !number_cell(cells[static_cast<std::size_t>(cd)], p.cd))
            return problem(polar_import_error::bad_row, number);
        out.points.push_back(p);
    }
    // The text ended without a column heading, so there is no line to point to.
    if (alpha < 0) {
        if (!have_re) return problem(polar_import_error::no_reynolds, 0);
        return problem(polar_import_error::no_columns, 0);
    }
    if (out.points.empty()) return problem(polar_import_error::no_rows, heading_line);
    return {};
}

// Checks all polars before adding any point, so a disagreement leaves target empty rather than
// half filled. No polars at all is no problem and also gives an empty target.
polar_import_problem merge_polars(const std::vector<imported_polar>& polars, double ncrit,
                                  polar& target, std::size_t& which) {
    target.clear();
    for (std::size_t i = 0; i < polars.size(); ++i) {
        which = i;
        const imported_polar& p = polars[i];
        if (i > 0 && p.mach != polars[0].mach)
            return problem(polar_import_error::mach_differs, 0, fmt_g(p.mach));
        // A negative ncrit means the first polar's value: with -1 and polars of 9, 9 and 5, wanted
        // is 9 and index 2 is reported with detail "5". With ncrit 9 even the first polar can
        // fail.
        const double wanted = ncrit >= 0 ? ncrit : polars[0].ncrit;
        if (p.ncrit != wanted) return problem(polar_import_error::ncrit_differs, 0, fmt_g(p.ncrit));
    }
    for (const imported_polar& p : polars)
        for (const polar_point& pt : p.points) target.add_data(p.reynolds, pt.aoa, pt.cl, pt.cd);
    return {};
}

std::string polar_import_problem_text(const polar_import_problem& p) {
    std::string text;
    switch (p.code) {
    case polar_import_error::none:
        return "";
    case polar_import_error::not_read:
        text = "the file cannot be read";
        break;
    case polar_import_error::not_a_polar_export:
        text = "not an XFOIL polar file or XFLR5 polar export (no XFOIL or XFLR5 heading)";
        break;
    case polar_import_error::varying_reynolds:
        text =
            "the Reynolds number of this polar is not fixed: only polars of one Reynolds number "
            "can be imported";
        break;
    case polar_import_error::no_reynolds:
        text = "no Reynolds number (\"Re =\") in the header";
        break;
    case polar_import_error::no_mach:
        text = "no Mach number (\"Mach =\") in the header";
        break;
    case polar_import_error::no_ncrit:
        text = "no Ncrit (\"Ncrit =\") in the header";
        break;
    case polar_import_error::no_columns:
        text = "no column heading naming alpha, CL and CD";
        break;
    case polar_import_error::bad_row:
        text = "alpha, CL or CD is no finite number";
        break;
    case polar_import_error::no_rows:
        text = "the polar holds no row";
        break;
    case polar_import_error::mach_differs:
        text = "its Mach number " + p.detail + " differs from the first file's";
        break;
    case polar_import_error::ncrit_differs:
        text = "its Ncrit " + p.detail + " differs from the one asked for or the first file's";
        break;
    }
    return p.line > 0 ? "line " + std::to_string(p.line) + ": " + text : text;
}

// Reads all files before merging, so a file that fails to read or parse leaves target as it was,
// while a disagreement found in merge_polars leaves it cleared. The polars keep the order of the
// files, so an index set there also names the file.
polar_import_problem import_polar_files(const std::vector<std::string>& files, double ncrit,
                                        polar& target, std::size_t& which) {
    std::vector<imported_polar> polars(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        which = i;
        std::string text;
        if (!load_text(files[i], text)) return problem(polar_import_error::not_read);
        if (polar_import_problem p = read_polar_export(text, polars[i])) return p;
    }
    return merge_polars(polars, ncrit, target, which);
}
