// The propeller: name, blade count, diameter and the blade stations ordered
// by radius with one shared cursor; the propeller file (.prop) and the DXF
// export of the blade.
#ifndef TWIRLO_PROPELLER_H
#define TWIRLO_PROPELLER_H

#include <map>
#include <string>

#include "core/airfoil.h"

// What save_dxf returns beyond the savefile results (0 saved, 1 not opened,
// 2 not written).
constexpr int dxf_not_finite = 3;

class sta_data {
public:
    point offset;
    airfoil foil;

    sta_data();
    sta_data(double chord, double angle, const point& offset, const std::string& af_filename);
    // The airfoil file read through the store's parsed files.
    sta_data(double chord, double angle, const point& offset, const std::string& af_filename,
             file_store& files);

    double chord() const { return chord_; }
    double angle() const { return angle_; }
    std::string af_filename() const { return af_filename_; }
    int chord(double v) {
        chord_ = v;
        return 0;
    }
    int angle(double v) {
        angle_ = v;
        return 0;
    }
    int af_filename(const std::string& v) {
        af_filename_ = v;
        return 0;
    }

private:
    void load_foil(file_store& files);

    double chord_ = 0;
    double angle_ = 0;
    std::string af_filename_ = "not set";
};

class propeller {
public:
    propeller();
    explicit propeller(const std::string& filename);
    propeller(const propeller& other);
    propeller& operator=(const propeller& other);

    std::string name() const { return name_; }
    int blades() const { return blades_; }
    double diameter() const { return diameter_; }
    int name(const std::string& v) {
        name_ = v;
        return 0;
    }
    int blades(int v) {
        blades_ = v;
        return 0;
    }
    int diameter(double v) {
        diameter_ = v;
        return 0;
    }

    int stations() const { return static_cast<int>(stations_.size()); }
    int add_station(double radius, double chord, double angle, double offset_x, double offset_y,
                    const std::string& af_filename);
    int add_station(double radius, double chord, double angle, double offset_x, double offset_y,
                    const std::string& af_filename, file_store& files);
    int delete_station();
    int clear();

    int rewind();
    int at_end() const;
    int at_begin() const;
    int next_station();
    int previous_station();
    int goto_station(int n);
    int nr_of_station() const;

    sta_data& station();
    double station_radius() const;

    int save(const std::string& filename);
    // Reads the file, and the airfoil files of its stations, through the
    // store's parsed files; without one, reads them.
    int load(const std::string& filename, file_store& files);
    int load(const std::string& filename);
    // The savefile results, or dxf_not_finite: a station gives coordinates
    // that are no finite numbers (a chord of inf, say); nothing is written.
    int save_dxf(const std::string& filename);

private:
    using station_map = std::map<double, sta_data>;

    std::string name_ = "not set";
    int blades_ = 2;
    double diameter_ = 1.0;
    station_map stations_;
    station_map::iterator cursor_ = stations_.end();
    // Handed out by station() when the cursor stands on no station, so that a
    // careless caller edits a scratch record instead of the end position.
    sta_data spare_;
};

#endif
