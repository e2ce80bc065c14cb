// What kind of file a text clearly is, so that a file of another kind given
// where one kind is expected (an XFOIL polar file as a polar file, an
// environment as a propeller) is named instead of being read as nonsense.
// This is a check in front of the readers: they keep accepting what they
// accept; callers refuse what the check refuses.
#ifndef TWIRLO_FILEKIND_H
#define TWIRLO_FILEKIND_H

#include <string>
#include <vector>

class propeller;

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

// The problems of the files an analysis of the propeller reads: each
// station's airfoil file and the polar file it names, each file once, one
// text per problem. Leaves the cursor on the first station.
std::vector<std::string> check_station_files(propeller& prop);

// The problems of the files of an analysis: the propeller file (of the wrong
// kind, or without a station), the environment file ("" for none) and the
// files the propeller's stations name. Empty when there is none.
std::vector<std::string> check_analysis_files(const std::string& prop_file,
                                              const std::string& env_file);

#endif
