// The airfoil view: loads a Selig coordinates file into its own contour and
// draws it scaled to its width.
#include "gui/widgets/Fl_Airfoil_Box.h"

#include <FL/fl_draw.H>

#include <utility>

#include "core/airfoil.h"

Fl_Airfoil_Box::Fl_Airfoil_Box(int x, int y, int w, int h, const char* label)
    : Fl_Widget(x, y, w, h, label) {}

int Fl_Airfoil_Box::load_selig(const std::string& filename) {
    std::string name;
    std::vector<point> points;
    // Reading goes into locals, so that a failure leaves the members untouched.
    if (read_selig(filename, name, points) != 0) return 1;
    name_ = name;
    coordinates_ = std::move(points);
    cursor_ = 0;
    return 0;
}

void Fl_Airfoil_Box::clear() {
    name_.clear();
    coordinates_.clear();
    cursor_ = 0;
}

void Fl_Airfoil_Box::to_pixel(double cx, double cy, int x, int y, int w, int h, int border, int& px,
                              int& py) {
    // One scale serves both axes, which keeps the airfoil's proportions. With w 210, h 100, border
    // 5 and the view at (0, 0), the scale is 200 and the point (0.25, 0.125) lands on (55, 35);
    // the minus for py is there because pixel rows count downwards.
    int scale = w - 2 * border;
    int x0 = x + border;
    int y0 = y + static_cast<int>(0.6 * h);
    px = x0 + static_cast<int>(scale * cx);
    py = y0 + static_cast<int>(-scale * cy);
}

void Fl_Airfoil_Box::draw() {
    int b = border_;
    fl_color(bg_);
    fl_rectf(x(), y(), w(), h());
    fl_push_clip(x() + b, y() + b, w() - 2 * b, h() - 2 * b);
    fl_color(fg_);
    int px = 0;
    int py = 0;
    for (cursor_ = 0; cursor_ < coordinates_.size(); ++cursor_) {
        int qx = 0;
        int qy = 0;
        const point& c = coordinates_[cursor_];
        to_pixel(c.x, c.y, x(), y(), w(), h(), b, qx, qy);
        // The first point only starts the line, so a single point draws nothing, and the last is
        // not joined back to the first.
        if (cursor_ > 0) fl_line(px, py, qx, qy);
        px = qx;
        py = qy;
    }
    fl_pop_clip();
}
