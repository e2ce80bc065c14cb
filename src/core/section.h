// Section shapes: the NACA four-digit generator and the blade-angle offset of
// a section measured on its flat lower side.
#ifndef TWIRLO_SECTION_H
#define TWIRLO_SECTION_H

#include <string>
#include <vector>

#include "core/airfoil.h"

// A NACA four-digit section: maximum camber, its chordwise position and the
// thickness, all as fractions of the chord ("4412": 0.04, 0.4, 0.12).
struct naca4 {
    double camber = 0;
    double position = 0;
    double thickness = 0;
};

// Why a NACA designation was refused.
enum class naca4_error {
    none,
    not_four_digits,  // not exactly four decimal digits
    no_thickness,     // thickness 00
    camber_position,  // camber without a position, or a position without camber
};

naca4_error parse_naca4(const std::string& digits, naca4& section);
// What is wrong with a refused designation, for messages ("four digits", ...).
std::string naca4_problem(naca4_error e);

// The contour of a NACA four-digit section (Abbott and von Doenhoff, "Theory of
// Wing Sections", 1959, section 6.4): the thickness distribution
//   yt = 5 t (0.2969 sqrt(x) - 0.1260 x - 0.3516 x^2 + 0.2843 x^3 - 0.1036 x^4)
// (the last coefficient -0.1036 in place of -0.1015 closes the trailing edge)
// laid off perpendicular to the two-parabola mean line, at `per_side` chordwise
// stations in cosine spacing (dense at both edges). Selig order: trailing
// edge, upper side, leading edge (once), lower side, trailing edge; 2 per_side - 1
// points.
std::vector<point> naca4_contour(const naca4& section, int per_side);

constexpr int naca4_default_points = 81;  // per side: 161 points in all
constexpr int naca4_min_points = 3;

// Replaces the contour and the name ("NACA 4412") of an airfoil with the
// section; its file names and polar are not touched. Returns the error of
// parse_naca4 (the airfoil unchanged unless none).
naca4_error create_naca4(airfoil& foil, const std::string& digits, int per_side);

// The angle in degrees by which a section's chord line stands nose-up against
// the line its lower side rests on when laid flat (the bitangent below the
// lower side, the edge of the contour's lower convex hull of the longest
// chordwise span): the blade angle of a blade whose twist was measured on the
// flat lower side is the measured angle plus this offset. The contour is taken
// in the usual normalised frame of coordinates files, the chord line along the
// x axis. 0 for a contour of fewer than three points.
double flat_side_offset(const std::vector<point>& contour);
// The same for an airfoil's contour.
double flat_side_offset(const airfoil& foil);

// The same for the section of the airfoil file that a geometry table's
// stations name, for the import's flat-side choice.
enum class flat_side_status {
    done,
    airfoil_not_read,  // the airfoil file cannot be read
    no_contour,        // its coordinates file cannot be read or holds < 3 points
};
struct flat_side_result {
    flat_side_status status = flat_side_status::done;
    double offset = 0;             // when done
    std::string coordinates_file;  // the file the airfoil names (no_contour)
};
flat_side_result flat_side_offset_of(const std::string& airfoil_file);

#endif
