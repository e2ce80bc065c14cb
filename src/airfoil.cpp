// The airfoil record: contour points in chord units, the airfoil file (.af),
// the Selig coordinates file (.dat) and the CTB contour generator.
#include "airfoil.h"

#include <cmath>
#include <string_view>
#include <utility>

#include "constants.h"
#include "savefile.h"
#include "textio.h"

namespace {

// Lines longer than this (line end not counted) never hold a contour point.
const std::size_t max_selig_line = 1020;

// Reads the point a coordinates line starts with. False when the line does
// not start with two numbers or the point lies outside the contour bounds.
bool parse_selig_point(std::string_view line, point& p) {
    if (line.size() > max_selig_line) return false;
    const char* s = line.data();
    const char* const end = s + line.size();
    double x = 0;
    double y = 0;
    // Each scan_double call moves s past the number it read, so the second call goes on from
    // there. Text after the two numbers is ignored.
    if (!scan_double(s, end, x) || !scan_double(s, end, y)) return false;
    // The bounds are exclusive, and the negated form also rejects NaN, for which every comparison
    // is false. A line of point counts such as "61 61" is dropped here because 61 is not below
    // 1.5.
    if (!(x > -0.5 && x < 1.5 && y > -1 && y < 1)) return false;
    p = point(x, y);
    return true;
}

// Reads the next line into field; once the file has ended, the first missing
// line reads as empty and later fields keep their values.
void read_field(text_lines& lines, bool& more, std::string& field) {
    if (!more) return;
    std::string_view line;
    more = lines.next(line);
    field.assign(more ? line : std::string_view());
}

}  // namespace

// Scales a contour point by the chord and turns it about the quarter-chord point, which becomes
// the origin. A positive angle raises the leading edge: with chord 2 and angle 90, (0, 0) gives px
// = -0.5 and ends at (0, 0.5).
point place_point(double chord, double angle, const point& p) {
    const double px = chord * (p.x - 0.25);
    const double py = chord * p.y;
    const double a = angle * pi / 180;
    const double c = std::cos(a);
    const double s = std::sin(a);
    return point(px * c + py * s, py * c - px * s);
}

// The first line is taken as the name whatever it holds, and later lines without a valid point are
// skipped. A readable file without points therefore still returns 0, with an empty contour.
int read_selig(const std::string& filename, std::string& name, std::vector<point>& points) {
    std::string text;
    if (!load_text(filename, text)) return 1;
    text_lines lines(text);
    std::string_view line;
    const std::string first(lines.next(line) ? line : std::string_view());
    std::vector<point> read;
    point p;
    while (lines.next(line)) {
        if (parse_selig_point(line, p)) read.push_back(p);
    }
    // The outputs change only here, so an unreadable file leaves the caller's name and points as
    // they were.
    name = first;
    points.swap(read);
    return 0;
}

airfoil::airfoil() = default;

airfoil::airfoil(const std::string& filename) : name_(), selig_filename_(), polar_filename_() {
    load(filename);
}

// The copy starts at its first point, wherever the other's cursor stands.
airfoil::airfoil(const airfoil& other)
    : polar_data(other.polar_data),
      name_(other.name_),
      selig_filename_(other.selig_filename_),
      polar_filename_(other.polar_filename_),
      points_(other.points_),
      cursor_(0) {}

airfoil& airfoil::operator=(const airfoil& other) {
    if (this == &other) return *this;
    polar_data = other.polar_data;
    name_ = other.name_;
    selig_filename_ = other.selig_filename_;
    polar_filename_ = other.polar_filename_;
    points_ = other.points_;
    cursor_ = 0;
    return *this;
}

airfoil::airfoil(airfoil&& other) noexcept
    : polar_data(std::move(other.polar_data)),
      name_(std::move(other.name_)),
      selig_filename_(std::move(other.selig_filename_)),
      polar_filename_(std::move(other.polar_filename_)),
      points_(std::move(other.points_)),
      cursor_(0) {
    other.cursor_ = 0;
}

airfoil& airfoil::operator=(airfoil&& other) noexcept {
    if (this == &other) return *this;
    polar_data = std::move(other.polar_data);
    name_ = std::move(other.name_);
    selig_filename_ = std::move(other.selig_filename_);
    polar_filename_ = std::move(other.polar_filename_);
    points_ = std::move(other.points_);
    cursor_ = 0;
    other.cursor_ = 0;
    return *this;
}

// The cursor stays put, so after a walk to the end the new point becomes the current one.
int airfoil::add_point(double x, double y) {
    points_.emplace_back(x, y);
    return 0;
}

int airfoil::clear() {
    points_.clear();
    cursor_ = 0;
    return 0;
}

int airfoil::rewind() {
    cursor_ = 0;
    return 0;
}

int airfoil::next_point() {
    if (cursor_ < points_.size()) ++cursor_;
    return 0;
}

int airfoil::at_end() const { return cursor_ >= points_.size() ? 1 : 0; }

int airfoil::get_point(double chord, double angle, double& x, double& y) const {
    if (at_end()) return 1;
    const point p = place_point(chord, angle, points_[cursor_]);
    x = p.x;
    y = p.y;
    return 0;
}

int airfoil::create_ctb(double camber, double position, double thickness) {
    const double m = camber;
    const double p = position;
    name_ = "CTB - camber: " + fmt_g(m) + " - pos: " + fmt_g(p) + " - thickness: " + fmt_g(thickness);
    clear();
    // Cosine spacing from the trailing edge (i = 0) to the leading edge (i = 90).
    const int steps = 90;
    std::vector<point> camber_line;
    for (int i = 0; i <= steps; ++i) {
        // Steps of 2 degrees from 0 to 180: i = 45 gives 90 degrees and x = 0.5. Points crowd
        // towards both edges.
        const double x = 0.5 + 0.5 * std::cos(i * 2.0 / 360 * 2 * pi);
        // Two parabolas meet at x = p with height m. For p = 0 the front one is never chosen,
        // which avoids its division by zero; for p = 1 the rear one gives NaN at x = 1, which
        // finite_contour reports below.
        const double yc = p > x ? m / (p * p) * (2 * p * x - x * x)
                                : m / ((1 - p) * (1 - p)) * ((1 - 2 * p) + 2 * p * x - x * x);
        camber_line.emplace_back(x, yc);
    }
    for (const point& c : camber_line) points_.emplace_back(c.x, c.y + thickness / 2);
    // The lower side runs back from the leading to the trailing edge, so the 182 points form one
    // continuous path.
    for (auto c = camber_line.rbegin(); c != camber_line.rend(); ++c)
        points_.emplace_back(c->x, c->y - thickness / 2);
    // The cursor is left at the end, so a reader must call rewind first.
    cursor_ = points_.size();
    return finite_contour() ? 0 : ctb_not_finite;
}

bool airfoil::finite_contour() const {
    for (const point& p : points_)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    return true;
}

int airfoil::save(const std::string& filename) const {
    return to_result(
        save_text(filename, name_ + '\n' + selig_filename_ + '\n' + polar_filename_ + '\n'));
}

int airfoil::load(const std::string& filename) {
    std::string text;
    if (!load_text(filename, text)) return 1;
    // Reached only once the file is read; until then a failed load changes nothing.
    clear();
    text_lines lines(text);
    bool more = true;
    read_field(lines, more, name_);
    read_field(lines, more, selig_filename_);
    read_field(lines, more, polar_filename_);
    // On success this replaces name_ with the first line of the coordinates file. On failure the
    // polar is not tried.
    if (load_selig(selig_filename_) == 1) return airfoil_load::no_coordinates;
    if (polar_data.load(polar_filename_) == 1) return airfoil_load::no_polar;
    return airfoil_load::loaded;
}

int airfoil::save_selig(const std::string& filename) {
    // Checked before the output is opened, so a contour with NaN or infinity never touches the
    // file.
    if (!finite_contour()) return selig_not_finite;
    save_file out(filename);
    if (!out.opened()) return to_result(save_status::not_opened);
    std::string text = name_ + '\n';
    double u = 0;
    double v = 0;
    for (rewind(); !at_end(); next_point()) {
        get_point(1, 0, u, v);
        // get_point(1, 0) measures x from the quarter chord; adding 0.25 restores chord units, so
        // x = 1 comes back as 0.75 and is written as 1.
        text += fmt_g(u + 0.25) + ' ' + fmt_g(v) + '\n';
    }
    return to_result(out.commit(text));
}

int airfoil::load_selig(const std::string& filename) {
    if (read_selig(filename, name_, points_) == 1) return 1;
    cursor_ = 0;
    return 0;
}
