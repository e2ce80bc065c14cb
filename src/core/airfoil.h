// The airfoil record of a blade station: name, contour in chord units and
// polar, with the airfoil file (.af), the Selig coordinates file (.dat) and the
// CTB contour generator.
#ifndef TWIRLO_AIRFOIL_H
#define TWIRLO_AIRFOIL_H

#include <memory>
#include <string>
#include <vector>

#include "core/polar.h"

struct point {
    double x = 0;
    double y = 0;
    point() = default;
    point(double px, double py) : x(px), y(py) {}
};

// True when a contour point lies inside the bounds that a coordinates file
// holds: -0.5 < x < 1.5 and -1 < y < 1 (so never a point that is not finite).
bool in_contour_bounds(const point& p);

// The one reader of Selig coordinates files: name from line 1, then one point
// per line that starts with two numbers inside the contour bounds. Returns 1
// when the file cannot be opened (name and points untouched), else 0.
int read_selig(const std::string& filename, std::string& name, std::vector<point>& points);

// A contour point (chord units) placed as a blade section: scaled by the
// chord and turned about the quarter-chord point by the blade angle (degrees,
// a positive angle raises the leading edge). Used by airfoil::get_point and
// by the DXF export for the edge points, so both give the same coordinates.
point place_point(double chord, double angle, const point& p);

// What airfoil::load returns; the values are the numbers callers test.
struct airfoil_load {
    enum code : int {
        loaded = 0,
        not_opened = 1,      // the airfoil file cannot be opened
        no_coordinates = 2,  // the coordinates file it names cannot be opened
        no_polar = 3,        // the polar file it names cannot be opened
    };
};

// Airfoils loaded from the same unchanged coordinates file share its points,
// and a copy shares its original's, until one of them changes its points.
class airfoil {
public:
    // create_ctb: some contour point is not a finite number (a position of
    // exactly 1 divides by zero at the trailing edge).
    static constexpr int ctb_not_finite = 1;
    // save_selig: nothing written, the contour holds a point that is not a
    // finite number (after the results of the save helper, 0 to 2).
    static constexpr int selig_not_finite = 3;

    polar polar_data;

    airfoil();
    explicit airfoil(const std::string& filename);
    // A copy's cursor stands on its first point; so does a moved airfoil's.
    airfoil(const airfoil& other);
    airfoil& operator=(const airfoil& other);
    airfoil(airfoil&& other) noexcept;
    airfoil& operator=(airfoil&& other) noexcept;

    std::string name() const { return name_; }
    std::string selig_filename() const { return selig_filename_; }
    std::string polar_filename() const { return polar_filename_; }
    int name(const std::string& v) {
        name_ = v;
        return 0;
    }
    int selig_filename(const std::string& v) {
        selig_filename_ = v;
        return 0;
    }
    int polar_filename(const std::string& v) {
        polar_filename_ = v;
        return 0;
    }

    int add_point(double x, double y);
    int clear();
    int rewind();
    int next_point();
    int at_end() const;
    int get_point(double chord, double angle, double& x, double& y) const;
    int points() const { return static_cast<int>(contour().size()); }

    int create_ctb(double camber, double position, double thickness);

    int save(const std::string& filename) const;
    // Read through the store's parsed files; without one, each reads its
    // files itself.
    int load(const std::string& filename, file_store& files);
    int load(const std::string& filename);
    int save_selig(const std::string& filename);
    int load_selig(const std::string& filename, file_store& files);
    int load_selig(const std::string& filename);

    // Whether every contour point has finite coordinates.
    bool finite_contour() const;
    // The contour points in chord units, as the coordinates file holds them.
    const std::vector<point>& coordinates() const { return contour(); }

private:
    const std::vector<point>& contour() const;
    // The points, made this airfoil's own first if they are shared.
    std::vector<point>& own_points();

    std::string name_ = "new created";
    std::string selig_filename_ = "not set";
    std::string polar_filename_ = "not set";
    std::shared_ptr<const std::vector<point>> points_;  // none: no points
    std::size_t cursor_ = 0;
};

#endif
