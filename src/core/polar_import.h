// Polars computed elsewhere: XFOIL's polar-save files (written by its PACC
// command) and XFLR5's polar exports (text or CSV), one Reynolds number per
// file, merged into one polar.
#ifndef TWIRLO_POLAR_IMPORT_H
#define TWIRLO_POLAR_IMPORT_H

#include <string>
#include <vector>

#include "core/polar.h"

enum class polar_source { xfoil, xflr5 };

struct polar_point {
    double aoa = 0, cl = 0, cd = 0;
};

// One file's polar: its header values and its rows in the file's order.
struct imported_polar {
    polar_source source = polar_source::xfoil;
    std::string airfoil;  // "Calculated polar for: ..."
    double reynolds = 0;
    double mach = 0;
    double ncrit = 0;
    std::vector<polar_point> points;
};

enum class polar_import_error {
    none,
    not_read,            // the file cannot be read
    not_a_polar_export,  // no XFOIL or XFLR5 heading
    varying_reynolds,    // a polar of type 2 or 3: its Reynolds number changes with CL
    no_reynolds,         // no "Re =" in the header
    no_mach,             // no "Mach ="
    no_ncrit,            // no "Ncrit ="
    no_columns,          // no column heading with alpha, CL and CD
    bad_row,             // a row whose alpha, CL or CD is no finite number
    no_rows,             // no row at all
    mach_differs,        // files of different Mach numbers
    ncrit_differs,       // files of different Ncrit, or not the one asked for
};

struct polar_import_problem {
    polar_import_error code = polar_import_error::none;
    int line = 0;        // 1-based line of the file, 0: none
    std::string detail;  // the value concerned
    explicit operator bool() const { return code != polar_import_error::none; }
};

// The problem in words, with its line.
std::string polar_import_problem_text(const polar_import_problem& problem);

// Reads one XFOIL polar-save file or XFLR5 export.
polar_import_problem read_polar_export(const std::string& text, imported_polar& out);

// Whether a text starts as an XFOIL polar-save file or an XFLR5 export
// (the heading only; the rest need not be right).
bool looks_like_polar_export(const std::string& text, polar_source& source);

// Merges the polars into target (cleared first), each under its Reynolds
// number; a (Reynolds number, angle) pair given twice keeps the first. All
// must share their Mach number and Ncrit, and with ncrit >= 0 that Ncrit.
// `which` is set to the index of the polar that disagrees.
polar_import_problem merge_polars(const std::vector<imported_polar>& polars, double ncrit,
                                  polar& target, std::size_t& which);

// Reads every file and merges them as merge_polars does; `which` is set to
// the index of the file that failed.
polar_import_problem import_polar_files(const std::vector<std::string>& files, double ncrit,
                                        polar& target, std::size_t& which);

#endif
