// Small fixture files for the window tests: airfoils with their coordinates
// and polar files, propeller and environment files.
#ifndef TWIRLO_EDITOR_FIXTURES_H
#define TWIRLO_EDITOR_FIXTURES_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/textio.h"
#include "fake_dialogs.h"
#include "gui/gui.h"
#include "test_support.h"

// A polar over Reynolds numbers 1e4 to 1e6 and angles -10 to 15 degrees:
// cl = 0.2 + 0.1 * aoa, cd = 0.01 + 0.005 * cl^2.
inline std::string polar_text() {
    std::string text;
    for (double re : {1e4, 3e4, 1e5, 3e5, 1e6}) {
        for (int aoa = -10; aoa <= 15; ++aoa) {
            double cl = 0.2 + 0.1 * aoa;
            text += fmt_g(re) + " " + fmt_g(aoa) + " " + fmt_g(cl) + " " +
                    fmt_g(0.01 + 0.005 * cl * cl) + "\n";
        }
    }
    return text;
}

// stem.af naming stem.dat (first line "<stem> contour", four points) and
// stem.pol.
inline void write_airfoil(const std::string& stem) {
    write_file(stem + ".dat", stem + " contour\n1 0\n0.5 0.05\n0 0\n1 0\n");
    write_file(stem + ".pol", polar_text());
    write_file(stem + ".af", stem + "\n" + stem + ".dat\n" + stem + ".pol\n");
}

struct station_line {
    double radius, chord, angle, offset_x, offset_y;
    std::string af_file;
};

inline void write_prop(const std::string& file, const std::string& name, int blades,
                       double diameter, const std::vector<station_line>& stations) {
    std::string text = name + "\n" + std::to_string(blades) + "\n" + fmt_g(diameter) + "\n" +
                       std::to_string(stations.size()) + "\n";
    for (const station_line& s : stations) {
        text += "\n" + fmt_g(s.radius) + "\n" + fmt_g(s.chord) + "\n" + fmt_g(s.angle) + "\n" +
                fmt_g(s.offset_x) + "\n" + fmt_g(s.offset_y) + "\n" + s.af_file + "\n";
    }
    write_file(file, text);
}

// Three stations at 0.1, 0.2 and 0.3 m, all with airfoil a.af.
inline void write_three_stations(const std::string& file) {
    write_prop(file, "three", 2, 0.8,
               {{0.1, 0.04, 30, 0, 0, "a.af"},
                {0.2, 0.035, 22, 0.001, 0.002, "a.af"},
                {0.3, 0.03, 16, 0, 0, "a.af"}});
}

// A window without event loop in a scratch directory that holds the airfoils
// a and b and the propeller "three.prop".
class window_test : public ::testing::Test {
protected:
    scratch_dir dir;
    fake_dialogs fake;
    std::unique_ptr<gui> g;

    void SetUp() override {
        write_airfoil("a");
        write_airfoil("b");
        write_three_stations("three.prop");
        g = std::make_unique<gui>(fake.seam());
    }
    // "load" on the propeller tab, answering the chooser with `file`.
    void load_prop(const std::string& file) {
        fake.answer(file);
        g->button_pe_load_prop_cb();
    }
};

#endif
