// The propeller and its blade stations keyed by radius, walked hub to tip
// with one shared cursor; the propeller file (.prop) and the DXF wire-frame
// export of the blade.
#include "core/propeller.h"

#include <array>
#include <cmath>
#include <iterator>
#include <memory>
#include <sstream>
#include <string_view>
#include <vector>

#include "core/filecache.h"
#include "core/savefile.h"
#include "core/textio.h"

sta_data::sta_data() = default;

sta_data::sta_data(double chord, double angle, const point& offset_point,
                   const std::string& af_filename)
    : offset(offset_point), chord_(chord), angle_(angle), af_filename_(af_filename) {
    file_store files;
    load_foil(files);
}

sta_data::sta_data(double chord, double angle, const point& offset_point,
                   const std::string& af_filename, file_store& files)
    : offset(offset_point), chord_(chord), angle_(angle), af_filename_(af_filename) {
    load_foil(files);
}

void sta_data::load_foil(file_store& files) {
    if (foil.load(af_filename_, files) == airfoil_load::not_opened) {
        foil.name("not set");
        foil.selig_filename("not set");
        foil.polar_filename("not set");
    }
}

propeller::propeller() { add_station(0.01, 0, 0, 0, 0, "not set"); }

propeller::propeller(const std::string& filename) : name_() { load(filename); }

propeller::propeller(const propeller& other)
    : name_(other.name_), blades_(other.blades_), diameter_(other.diameter_),
      stations_(other.stations_) {
    cursor_ = std::next(stations_.begin(), other.nr_of_station() - 1);
}

propeller& propeller::operator=(const propeller& other) {
    if (this == &other) return *this;
    name_ = other.name_;
    blades_ = other.blades_;
    diameter_ = other.diameter_;
    stations_ = other.stations_;
    cursor_ = std::next(stations_.begin(), other.nr_of_station() - 1);
    return *this;
}

int propeller::add_station(double radius, double chord, double angle, double offset_x,
                           double offset_y, const std::string& af_filename) {
    file_store files;
    return add_station(radius, chord, angle, offset_x, offset_y, af_filename, files);
}

int propeller::add_station(double radius, double chord, double angle, double offset_x,
                           double offset_y, const std::string& af_filename, file_store& files) {
    if (stations_.size() >= stations_.max_size()) return 1;
    // A radius that is not a number has no place in the order of the stations.
    if (std::isnan(radius)) return 1;
    sta_data station_record(chord, angle, point(offset_x, offset_y), af_filename, files);
    stations_.emplace(radius, std::move(station_record));
    return 0;
}

int propeller::delete_station() {
    if (cursor_ == stations_.end()) return 1;
    cursor_ = stations_.erase(cursor_);
    return 0;
}

int propeller::clear() {
    stations_.clear();
    cursor_ = stations_.end();
    return 0;
}

int propeller::rewind() {
    cursor_ = stations_.begin();
    return 0;
}

int propeller::at_end() const { return cursor_ == stations_.end() ? 1 : 0; }

int propeller::at_begin() const {
    return cursor_ == stations_.begin() && !stations_.empty() ? 1 : 0;
}

int propeller::next_station() {
    if (cursor_ == stations_.end()) return 1;
    ++cursor_;
    return 0;
}

int propeller::previous_station() {
    if (cursor_ != stations_.begin()) --cursor_;
    return 0;
}

int propeller::goto_station(int n) {
    if (n < 1 || n > stations()) return 1;
    cursor_ = std::next(stations_.begin(), n - 1);
    return 0;
}

int propeller::nr_of_station() const {
    station_map::const_iterator at = cursor_;
    return static_cast<int>(std::distance(stations_.cbegin(), at)) + 1;
}

sta_data& propeller::station() {
    if (cursor_ == stations_.end()) {
        spare_ = sta_data();
        return spare_;
    }
    return cursor_->second;
}

double propeller::station_radius() const {
    return cursor_ == stations_.end() ? 0.0 : cursor_->first;
}

// ---- propeller file ------------------------------------------------------

namespace {

// What a propeller file holds: the header and the complete station blocks,
// as many as it declares and has.
struct propeller_file {
    struct block {
        double radius, chord, angle, offset_x, offset_y;
        std::string af_filename;
    };
    std::string name;
    int blades = 0;
    double diameter = 0;
    std::vector<block> stations;
};

// Lines past the end of the text read as empty.
std::string next_line(text_lines& lines) {
    std::string_view line;
    return std::string(lines.next(line) ? line : std::string_view());
}

// The seven lines of one station block: separator, radius, chord, angle,
// offset x, offset y, airfoil file name. False when the text ends before the
// block is complete.
bool read_block(text_lines& lines, std::array<std::string, 7>& block) {
    std::string_view line;
    for (std::string& field : block) {
        if (!lines.next(line)) return false;
        field.assign(line);
    }
    return true;
}

std::shared_ptr<const propeller_file> parse_propeller_file(const std::string& text) {
    auto file = std::make_shared<propeller_file>();
    text_lines lines(text);
    file->name = next_line(lines);
    file->blades = to_int(next_line(lines));
    file->diameter = to_double(next_line(lines));
    const int count = to_int(next_line(lines));
    std::array<std::string, 7> block;
    for (int i = 0; i < count && read_block(lines, block); ++i) {
        file->stations.push_back({to_double(block[1]), to_double(block[2]), to_double(block[3]),
                                  to_double(block[4]), to_double(block[5]), block[6]});
    }
    return file;
}

}  // namespace

int propeller::save(const std::string& filename) {
    save_file out(filename);
    if (!out.opened()) return to_result(save_status::not_opened);
    std::string text = name_ + '\n' + std::to_string(blades_) + '\n' + fmt_g(diameter_) + '\n' +
                       std::to_string(stations()) + '\n';
    for (rewind(); !at_end(); next_station()) {
        const sta_data& s = cursor_->second;
        text += '\n' + fmt_g(cursor_->first) + '\n' + fmt_g(s.chord()) + '\n' + fmt_g(s.angle()) +
                '\n' + fmt_g(s.offset.x) + '\n' + fmt_g(s.offset.y) + '\n' + s.af_filename() + '\n';
    }
    rewind();
    return to_result(out.commit(text));
}

// Stations that name the same airfoil file look at it once.
int propeller::load(const std::string& filename) {
    file_store files;
    return load(filename, files);
}

int propeller::load(const std::string& filename, file_store& files) {
    static constexpr file_reader<propeller_file> reader(file_format::propeller,
                                                        parse_propeller_file);
    const file_snapshot snapshot(files);
    const std::shared_ptr<const propeller_file> file = reader.get(files, filename);
    if (!file) return 1;
    clear();
    name_ = file->name;
    blades_ = file->blades;
    diameter_ = file->diameter;
    for (const propeller_file::block& b : file->stations)
        add_station(b.radius, b.chord, b.angle, b.offset_x, b.offset_y, b.af_filename, files);
    rewind();
    return 0;
}

// ---- DXF export ----------------------------------------------------------

namespace {

const char* const dxf_head =
    "999\nDXF export from "
    "TWIRLO\n0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1006\n9\n$INSBASE\n10\n0.0\n"
    "20\n0.0\n30\n0.0\n9\n$EXTMIN\n10\n0.0\n20\n0.0\n30\n0.0\n9\n$EXTMAX\n10\n10000.0\n20\n10000."
    "0\n30\n"
    "10000.0\n9\n$LINMIN\n10\n0.0\n20\n0.0\n30\n0.0\n9\n$LINMAX\n10\n10000.0\n20\n10000."
    "0\n30\n10000.0\n"
    "0\nENDSEC\n"
    "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLTYPE\n70\n1\n0\nLTYPE\n2\nCONTINUOUS\n70\n64\n3\nSolid "
    "line\n72\n"
    "65\n73\n0\n40\n0.000000\n0\nENDTAB\n"
    "0\nTABLE\n2\nLAYER\n70\n3\n0\nLAYER\n2\nLE\n70\n64\n62\n3\n6\nCONTINUOUS\n0\nLAYER\n2\nTE\n70"
    "\n64\n62\n"
    "1\n6\nCONTINUOUS\n0\nLAYER\n2\nSTA\n70\n64\n62\n5\n6\nCONTINUOUS\n0\nENDTAB\n"
    "0\nTABLE\n2\nSTYLE\n70\n0\n0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n0\nENDSEC\n0\nSECTION"
    "\n2\n"
    "ENTITIES\n";

const char* const dxf_tail = "0\nENDSEC\n0\nEOF";

// A point of the drawing in millimetres.
struct dxf_point {
    double x, y, z;
};

// Places a section point (metres, relative to the quarter chord) of the
// station at radius r into the drawing: the blade runs along -Z.
dxf_point to_drawing(double radius, const point& offset, const point& section) {
    return {1000 * (offset.x + section.x), 1000 * (section.y - offset.y), -1000 * radius};
}

// Writes a LINE; `finite` turns false when a coordinate is no finite number.
void write_line(std::ostream& out, const char* layer, const dxf_point& a, const dxf_point& b,
                bool& finite) {
    for (double v : {a.x, a.y, a.z, b.x, b.y, b.z}) finite = finite && std::isfinite(v);
    out << "0\nLINE\n8\n"
        << layer << "\n62\n256\n"
        << "10\n"
        << fmt_g(a.x) << "\n20\n"
        << fmt_g(a.y) << "\n30\n"
        << fmt_g(a.z) << '\n'
        << "11\n"
        << fmt_g(b.x) << "\n21\n"
        << fmt_g(b.y) << "\n31\n"
        << fmt_g(b.z) << '\n';
}

// Leading- and trailing-edge points of a station: the section points of the
// contour points (0, 0) and (1, 0).
struct edge_points {
    dxf_point le, te;
};

edge_points station_edges(double radius, const sta_data& s) {
    return {to_drawing(radius, s.offset, place_point(s.chord(), s.angle(), point(0, 0))),
            to_drawing(radius, s.offset, place_point(s.chord(), s.angle(), point(1, 0)))};
}

// The station's contour, read again from its coordinates file, as lines
// from each point to the next. Nothing when the file cannot be read.
void write_contour(std::ostream& out, double radius, sta_data& s, bool& finite) {
    airfoil& foil = s.foil;
    if (foil.load_selig(foil.selig_filename()) != 0) return;
    point section;
    foil.rewind();
    if (foil.at_end()) return;
    foil.get_point(s.chord(), s.angle(), section.x, section.y);
    dxf_point previous = to_drawing(radius, s.offset, section);
    for (foil.next_point(); !foil.at_end(); foil.next_point()) {
        foil.get_point(s.chord(), s.angle(), section.x, section.y);
        const dxf_point current = to_drawing(radius, s.offset, section);
        write_line(out, "STA", previous, current, finite);
        previous = current;
    }
}

}  // namespace

int propeller::save_dxf(const std::string& filename) {
    save_file file(filename);
    if (!file.opened()) return to_result(save_status::not_opened);
    std::ostringstream out;
    out << dxf_head;
    rewind();
    edge_points previous{};
    if (!at_end()) previous = station_edges(cursor_->first, cursor_->second);
    bool finite = true;
    while (!at_end()) {
        write_contour(out, cursor_->first, cursor_->second, finite);
        next_station();
        if (at_end()) break;
        // The edge lines run through every station, whether or not its
        // contour could be read.
        const edge_points next = station_edges(cursor_->first, cursor_->second);
        write_line(out, "LE", previous.le, next.le, finite);
        write_line(out, "TE", previous.te, next.te, finite);
        previous = next;
    }
    out << dxf_tail;
    rewind();
    // A drawing with "nan" or "inf" in it is no drawing: the old file stays.
    if (!finite) return dxf_not_finite;
    return to_result(file.commit(out.str()));
}
