// Blade geometry measured or designed elsewhere, made into a propeller: the
// r/R, c/R, beta tables of the UIUC propeller data site, plain CSV tables
// with a header, and the propeller files of the column-oriented BEM programs
// (radius, chord, beta rows with scale factors and additions).
#ifndef TWIRLO_GEOMETRY_IMPORT_H
#define TWIRLO_GEOMETRY_IMPORT_H

#include <string>
#include <vector>

#include "core/propeller.h"

enum class geometry_format {
    detect,   // told from the text
    uiuc,     // a header "r/R c/R beta", then rows separated by white space
    csv,      // a header naming r or r/R, c or c/R, beta; "," or ";" between cells
    columns,  // name, blades [R], four section lines, factors, additions, rows
};

// One row of a table as read: radius and chord in metres or as fractions of
// the tip radius (see geometry_table), beta in degrees.
struct geometry_row {
    double radius = 0;
    double chord = 0;
    double beta = 0;
    int line = 0;  // 1-based line of the file
};

struct geometry_table {
    geometry_format format = geometry_format::uiuc;
    bool radius_relative = false;  // radius as r/R
    bool chord_relative = false;   // chord as c/R
    std::vector<geometry_row> rows;
    // What a columns file gives beside the rows: its name, blade count and
    // tip radius (m); 0 or "" when it gives none.
    std::string name;
    int blades = 0;
    double tip_radius = 0;
};

enum class geometry_error {
    none,
    not_read,             // the file cannot be read
    unknown_format,       // no format of the list could be told from the text
    no_header,            // no header naming the columns
    missing_column,       // the header lacks r, c or beta
    missing_line,         // a columns file ends before its rows
    not_a_number,         // a cell or value is no number
    not_finite,           // a value is not finite (inf, nan)
    too_few_rows,         // fewer than two rows
    not_sorted,           // radii not strictly ascending
    chord_not_positive,   // a chord of 0 or less
    radius_out_of_range,  // a radius below 0 or beyond the tip
    no_diameter,          // no diameter given or found
    bad_diameter,         // a diameter of 0 or less
    bad_blades,           // a blade count below 1
    bad_stations,         // a station count below 2
};

// What went wrong and where: the 1-based line (0: none) and the word or
// column concerned.
struct geometry_problem {
    geometry_error code = geometry_error::none;
    int line = 0;
    std::string detail;
    explicit operator bool() const { return code != geometry_error::none; }
};

// The problem in words, with its line: "line 7: the chord is 0 or less".
std::string geometry_problem_text(const geometry_problem& problem);

// The format the text looks like; detect when none fits.
geometry_format detect_geometry_format(const std::string& text);

// Reads a table in the given format (detect: the one the text looks like).
// The rows are checked: at least two, finite, radii ascending, chords above 0,
// relative radii not beyond 1.
geometry_problem read_geometry(const std::string& text, geometry_format format,
                               geometry_table& table);

// The diameter in inches that a UIUC file name gives ("apcsf_9x6_geom.txt":
// 9), in metres; 0 when the name gives none.
double diameter_from_file_name(const std::string& filename);

struct geometry_import_options {
    double diameter = 0;       // m; 0: the table's tip radius, doubled
    int blades = 0;            // 0: the table's blade count
    std::string airfoil_file;  // named by every station
    int stations = 0;          // 0: one station per row; else evenly spaced, interpolated
    std::string name;          // "": the table's name, else default_name
    std::string default_name;  // the name when neither gives one (the file's stem)
    double pitch_offset = 0;   // degrees added to every beta
};

// Builds the propeller of the table: radii and chords in metres (relative
// ones times half the diameter), each beta plus the pitch offset, no section
// offsets, the airfoil file at every station (its airfoil loaded). Refuses a
// radius beyond the tip.
geometry_problem make_propeller(const geometry_table& table, const geometry_import_options& options,
                                propeller& prop);

// Reads the file and builds its propeller: the name, when none is given,
// from the table or else the file's name without folder and extension; the
// diameter, when none is given, from the table's tip radius or else from a
// UIUC file name ("..._9x6_geom.txt": 9 inches).
geometry_problem import_geometry_file(const std::string& filename, geometry_format format,
                                      geometry_import_options options, propeller& prop);

// A diameter as the user writes it: metres ("0.254", "0.254m") or inches
// with the suffix "in" ("10in"). False when the text is no such diameter
// above 0.
bool read_diameter(const std::string& text, double& metres);

#endif
