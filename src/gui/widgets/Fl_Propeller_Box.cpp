// The blade view: plan and side view of the propeller's stations, with the
// leading edge in its own colour and the trailing edge in another.
#include "gui/widgets/Fl_Propeller_Box.h"

#include <cmath>

#include <FL/fl_draw.H>

#include "core/constants.h"
#include "core/propeller.h"

namespace {

double radians(double degrees) { return degrees * 2 * pi / 360; }

// A pixel coordinate: truncated towards zero. Coordinates beyond what the
// window system can draw are held at its limit, and one that is not a number
// (a tip radius of 0 gives an infinite scale) becomes 0, so that no
// conversion to int goes out of range.
int pixel(double v) {
    const double limit = 32000;
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::fmax(-limit, std::fmin(limit, v)));
}

}  // namespace

Fl_Propeller_Box::Fl_Propeller_Box(int x, int y, int w, int h, const char* label)
    : Fl_Widget(x, y, w, h, label) {}

double Fl_Propeller_Box::scale(int w, int border, double tip) { return (w - 2 * border - 2) / tip; }

Fl_Propeller_Box::section Fl_Propeller_Box::plan_view(int x0, int y1, double s, double r, double c,
                                                      double angle, double ox) {
    double cs = std::cos(radians(angle));
    return {pixel(x0 + s * r), pixel(y1 + s * (ox - 0.25 * c * cs)),
            pixel(y1 + s * (ox + 0.75 * c * cs))};
}

Fl_Propeller_Box::section Fl_Propeller_Box::side_view(int x0, int y2, double s, double r, double c,
                                                      double angle, double oy) {
    double sn = std::sin(radians(angle));
    return {pixel(x0 + s * r), pixel(y2 + s * (-0.25 * c * sn - oy)),
            pixel(y2 + s * (0.75 * c * sn - oy))};
}

// The axis cross at a baseline: "z" along the radius, the second axis down
// (dir 1, plan view "x") or up (dir -1, side view "y").
void Fl_Propeller_Box::draw_axes(int x0, int base, int dir, const char* second) const {
    fl_color(fg_);
    fl_line(x0 + 5, base, x0 + 30, base);
    fl_draw("z", x0 + 35, base + 5);
    fl_line(x0 + 5, base, x0 + 5, base + dir * 15);
    fl_draw(second, x0, dir > 0 ? base + 30 : base - 20);
}

// The station lines and the two edge polylines of one view, hub to tip.
void Fl_Propeller_Box::draw_view(int x0, int base, double s, bool side) {
    section prev{0, 0, 0};
    bool first = true;
    for (prop_->rewind(); !prop_->at_end(); prop_->next_station()) {
        const sta_data& st = prop_->station();
        double r = prop_->station_radius();
        section cur = side ? side_view(x0, base, s, r, st.chord(), st.angle(), st.offset.y)
                           : plan_view(x0, base, s, r, st.chord(), st.angle(), st.offset.x);
        fl_color(fg_);
        fl_line(cur.u, cur.le, cur.u, cur.te);
        if (!first) {
            fl_color(le_);
            fl_line(prev.u, prev.le, cur.u, cur.le);
            fl_color(te_);
            fl_line(prev.u, prev.te, cur.u, cur.te);
        }
        prev = cur;
        first = false;
    }
}

void Fl_Propeller_Box::draw() {
    int b = border_;
    int x0 = x() + b;
    int y1 = y() + static_cast<int>(0.3 * h());
    int y2 = y() + static_cast<int>(0.6 * h());
    bool stations = prop_ != nullptr && prop_->stations() > 0;
    int shown = stations ? prop_->nr_of_station() : 0;
    double s = 0;
    if (stations) {
        prop_->goto_station(prop_->stations());
        tip_radius_ = prop_->station_radius();
        s = scale(w(), b, tip_radius_);
    }
    fl_color(bg_);
    fl_rectf(x(), y(), w(), h());
    fl_push_clip(x() + b, y() + b, w() - 2 * b, h() - 2 * b);
    draw_axes(x0, y1, 1, "x");
    if (stations) draw_view(x0, y1, s, false);
    draw_axes(x0, y2, -1, "y");
    if (stations) draw_view(x0, y2, s, true);
    fl_pop_clip();
    if (stations) prop_->goto_station(shown);
}
