// The airfoil record: contour points in chord units, the airfoil file (.af),
// the Selig coordinates file (.dat) and the CTB contour generator.
#include "core/airfoil.h"

#include <cmath>
#include <string_view>
#include <utility>

#include "core/constants.h"
#include "core/filecache.h"
#include "core/savefile.h"
#include "core/textio.h"

namespace {

// Lines longer than this (line end not counted) never hold a contour point.
const std::size_t max_selig_line = 1020;

// Reads the point a coordinates line starts with. False when the line does
// not start with two numbers or the point lies outside the contour bounds.
bool parse_selig_point(std::string_view line, point& p) {
    // Tested before any number is scanned, so an overlong line is dropped even if it starts with a
    // valid point.
    if (line.size() > max_selig_line) return false;
    const char* s = line.data();
    const char* const end = s + line.size();
    double x = 0;
    double y = 0;
    // The second scan goes on where the first stopped. What follows the second number is not
    // looked at, so a line may carry more text.
    if (!scan_double(s, end, x) || !scan_double(s, end, y)) return false;
    if (!in_contour_bounds(point(x, y))) return false;
    p = point(x, y);
    return true;
}

// A coordinates file: the name, and the points inside the bounds.
struct selig_file {
    std::string name;
    std::vector<point> points;
};

// The first line is taken as the name even when it looks like a point. Later lines that hold no
// point are skipped without an error: "61 61" is dropped because 61 is not below 1.5. An empty
// text gives an empty name and no points.
std::shared_ptr<const selig_file> parse_selig(const std::string& text) {
    auto file = std::make_shared<selig_file>();
    text_lines lines(text);
    std::string_view line;
    if (lines.next(line)) file->name.assign(line);
    point p;
    while (lines.next(line)) {
        if (parse_selig_point(line, p)) file->points.push_back(p);
    }
    return file;
}

constexpr file_reader<selig_file> selig_reader(file_format::coordinates, parse_selig);

// An airfoil file: its first three lines, as many as it has.
struct airfoil_file {
    std::string fields[3];
    // Tells a line that is missing from one that is empty, which airfoil::load treats differently.
    int lines = 0;
};

std::shared_ptr<const airfoil_file> parse_airfoil_file(const std::string& text) {
    auto file = std::make_shared<airfoil_file>();
    text_lines lines(text);
    std::string_view line;
    while (file->lines < 3 && lines.next(line)) file->fields[file->lines++].assign(line);
    return file;
}

}  // namespace

bool in_contour_bounds(const point& p) { return p.x > -0.5 && p.x < 1.5 && p.y > -1 && p.y < 1; }

// Moves the quarter-chord point to the origin, scales, then turns. With chord 2 and angle 90 the
// leading edge (0, 0) becomes (-0.5, 0) and ends at (0, 0.5): raised, as a positive angle should
// do.
point place_point(double chord, double angle, const point& p) {
    const double px = chord * (p.x - 0.25);
    const double py = chord * p.y;
    const double a = angle * pi / 180;
    const double c = std::cos(a);
    const double s = std::sin(a);
    return point(px * c + py * s, py * c - px * s);
}

int read_selig(const std::string& filename, std::string& name, std::vector<point>& points) {
    file_store files;
    const std::shared_ptr<const selig_file> file = selig_reader.get(files, filename);
    if (!file) return 1;
    name = file->name;
    points = file->points;
    return 0;
}

airfoil::airfoil() = default;

// The names start empty here, not with the defaults of the class. The result of load is dropped,
// so a caller who must know whether it worked should call load itself.
airfoil::airfoil(const std::string& filename) : name_(), selig_filename_(), polar_filename_() {
    load(filename);
}

// Copies the pointer to the points, not the points; own_points separates the two airfoils at the
// first change.
airfoil::airfoil(const airfoil& other)
    : polar_data(other.polar_data), name_(other.name_), selig_filename_(other.selig_filename_),
      polar_filename_(other.polar_filename_), points_(other.points_), cursor_(0) {}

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
    : polar_data(std::move(other.polar_data)), name_(std::move(other.name_)),
      selig_filename_(std::move(other.selig_filename_)),
      polar_filename_(std::move(other.polar_filename_)), points_(std::move(other.points_)),
      cursor_(0) {
    // The points have moved away, so the cursor goes back to 0 to stay within the now empty
    // contour.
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

// Stands in an empty vector when there are no points, so callers need no null test.
const std::vector<point>& airfoil::contour() const {
    static const std::vector<point> none;
    return points_ ? *points_ : none;
}

// As polar::own_tables: the only holder changes the points in place.
std::vector<point>& airfoil::own_points() {
    // Three cases: no points yet, so a new vector; other holders, so a copy that leaves theirs
    // alone; sole holder, so no copy. After load_selig the count is that of the whole parsed file,
    // and whoever holds the file counts too.
    if (!points_)
        points_ = std::make_shared<std::vector<point>>();
    else if (points_.use_count() > 1)
        points_ = std::make_shared<std::vector<point>>(*points_);
    // The cast is allowed because the vectors behind points_ are created non-const, here and in
    // parse_selig.
    return const_cast<std::vector<point>&>(*points_);
}

// The cursor does not move. If it stood at the end, it now stands on the new point and at_end
// turns false.
int airfoil::add_point(double x, double y) {
    own_points().emplace_back(x, y);
    return 0;
}

// Drops this airfoil's hold on the points only; names and polar stay, and so do the points of
// airfoils that shared them.
int airfoil::clear() {
    points_.reset();
    cursor_ = 0;
    return 0;
}

int airfoil::rewind() {
    cursor_ = 0;
    return 0;
}

int airfoil::next_point() {
    if (cursor_ < contour().size()) ++cursor_;
    return 0;
}

int airfoil::at_end() const { return cursor_ >= contour().size() ? 1 : 0; }

// Leaves x and y untouched and returns 1 at the end of the contour.
int airfoil::get_point(double chord, double angle, double& x, double& y) const {
    if (at_end()) return 1;
    const point p = place_point(chord, angle, contour()[cursor_]);
    x = p.x;
    y = p.y;
    return 0;
}

int airfoil::create_ctb(double camber, double position, double thickness) {
    const double m = camber;
    const double p = position;
    name_ =
        "CTB - camber: " + fmt_g(m) + " - pos: " + fmt_g(p) + " - thickness: " + fmt_g(thickness);
    // Needed because own_points would otherwise return the old contour and the new points would be
    // added to it.
    clear();
    // Cosine spacing from the trailing edge (i = 0) to the leading edge (i = 90).
    const int steps = 90;
    std::vector<point> camber_line;
    for (int i = 0; i <= steps; ++i) {
        // The angle is 2 degrees times i: i = 0 gives x = 1, i = 45 gives 0.5 and i = 90 gives 0.
        const double x = 0.5 + 0.5 * std::cos(i * 2.0 / 360 * 2 * pi);
        // Two parabolas that meet at x = p with height m. For m = 0.04 and p = 0.4 the rear one
        // gives 0.04 / 0.36 * (0.2 + 0.32 - 0.16) = 0.04 there. With p = 0 the front one is never
        // chosen, so its division by p * p does not arise.
        const double yc = p > x ? m / (p * p) * (2 * p * x - x * x)
                                : m / ((1 - p) * (1 - p)) * ((1 - 2 * p) + 2 * p * x - x * x);
        camber_line.emplace_back(x, yc);
    }
    std::vector<point>& contour_points = own_points();
    // Both sides are the camber line shifted by half the thickness. The upper runs from trailing
    // to leading edge, the lower back again: 2 * 91 = 182 points.
    for (const point& c : camber_line) contour_points.emplace_back(c.x, c.y + thickness / 2);
    for (auto c = camber_line.rbegin(); c != camber_line.rend(); ++c)
        contour_points.emplace_back(c->x, c->y - thickness / 2);
    // The cursor is left at the end, so a caller must rewind before reading points.
    cursor_ = contour_points.size();
    return finite_contour() ? 0 : ctb_not_finite;
}

bool airfoil::finite_contour() const {
    for (const point& p : contour())
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    return true;
}

// Writes the name and the two file names only; contour points go to a file through save_selig.
int airfoil::save(const std::string& filename) const {
    return to_result(
        save_text(filename, name_ + '\n' + selig_filename_ + '\n' + polar_filename_ + '\n'));
}

// Once the file has ended, the first missing line reads as empty and the
// fields after it keep their values.
int airfoil::load(const std::string& filename) {
    file_store files;
    return load(filename, files);
}

int airfoil::load(const std::string& filename, file_store& files) {
    static constexpr file_reader<airfoil_file> reader(file_format::airfoil, parse_airfoil_file);
    const std::shared_ptr<const airfoil_file> file = reader.get(files, filename);
    if (!file) return 1;
    // Done before the coordinates are read, so that a failure there cannot leave the previous
    // contour under the new names.
    clear();
    std::string* const fields[] = {&name_, &selig_filename_, &polar_filename_};
    for (int i = 0; i < 3; ++i) {
        // A file with one line sets the name, empties the coordinates file name and keeps the
        // polar file name.
        if (i < file->lines)
            *fields[i] = file->fields[i];
        else if (i == file->lines)
            fields[i]->clear();
    }
    // On success this replaces the name just read with the one in the coordinates file. On failure
    // the polar is not loaded, and polar_data stays as it was.
    if (load_selig(selig_filename_, files) == 1) return airfoil_load::no_coordinates;
    if (polar_data.load(polar_filename_, files) == 1) return airfoil_load::no_polar;
    return airfoil_load::loaded;
}

int airfoil::save_selig(const std::string& filename) {
    // Comes before save_file is created, so a contour that is not finite never reaches the file.
    if (!finite_contour()) return selig_not_finite;
    save_file out(filename);
    if (!out.opened()) return to_result(save_status::not_opened);
    std::string text = name_ + '\n';
    double u = 0;
    double v = 0;
    // Walks with the airfoil's own cursor, which is at the end afterwards; this is why the method
    // is not const.
    for (rewind(); !at_end(); next_point()) {
        get_point(1, 0, u, v);
        // get_point measures x from the quarter chord even at chord 1 and angle 0; adding 0.25
        // restores chord units.
        text += fmt_g(u + 0.25) + ' ' + fmt_g(v) + '\n';
    }
    return to_result(out.commit(text));
}

int airfoil::load_selig(const std::string& filename) {
    file_store files;
    return load_selig(filename, files);
}

int airfoil::load_selig(const std::string& filename, file_store& files) {
    const std::shared_ptr<const selig_file> file = selig_reader.get(files, filename);
    if (!file) return 1;
    name_ = file->name;
    // Points at the vector inside the parsed file while keeping the whole file alive, so nothing
    // is copied until own_points has to.
    points_ = std::shared_ptr<const std::vector<point>>(file, &file->points);
    cursor_ = 0;
    return 0;
}
