// What kind of file a text clearly is, so that a file of another kind given
// where one kind is expected (an XFOIL polar file as a polar file, an
// environment as a propeller) is named instead of being read as nonsense.
// This is a check in front of the readers: they keep accepting what they
// accept; callers refuse what the check refuses.
#ifndef TWIRLO_FILEKIND_H
#define TWIRLO_FILEKIND_H

#include <string>

enum class file_kind {
    unknown,  // nothing clear
    propeller,
    environment,
    airfoil,
    coordinates,
    polar,
    xfoil_polar,     // an XFOIL polar-save file
    xflr5_polar,     // an XFLR5 polar export
    geometry_table,  // an r/R, c/R, beta table
    results,         // a results file
    station_table,   // a station table
    batch_analysis,
    batch_polar,
};

// "XFOIL polar file", "environment file", ...
const char* file_kind_name(file_kind kind);

// The kind a text clearly has; unknown when it is not clear.
file_kind guess_file_kind(const std::string& text);

enum class kind_check {
    fits,         // nothing against the file (also: it cannot be read; the reader says so)
    wrong_kind,   // clearly another kind of file
    no_stations,  // a propeller file without a station
};

struct kind_verdict {
    kind_check result = kind_check::fits;
    file_kind looks_like = file_kind::unknown;
    explicit operator bool() const { return result != kind_check::fits; }
};

// Checks a text, or the file, meant as the expected kind.
kind_verdict check_text_kind(const std::string& text, file_kind expected);
kind_verdict check_file_kind(const std::string& filename, file_kind expected);

// What is wrong with the file and what to do:
// "\"x.pol\" looks like an XFOIL polar file, not a polar file: import it with
// twirlo-cli import-polar (in the window: \"import...\" on Polardata
// Calculation)".
std::string kind_problem_text(const std::string& filename, file_kind expected,
                              const kind_verdict& verdict);

#endif
