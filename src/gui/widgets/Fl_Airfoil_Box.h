// A passive widget that draws the contour of one airfoil, read from a Selig
// coordinates file, as a polyline with the chord line at 60 % of its height.
#ifndef TWIRLO_FL_AIRFOIL_BOX_H
#define TWIRLO_FL_AIRFOIL_BOX_H

#include <string>
#include <vector>

#include <FL/Fl_Widget.H>

#include "core/airfoil.h"

class Fl_Airfoil_Box : public Fl_Widget {
public:
    Fl_Airfoil_Box(int x, int y, int w, int h, const char* label = nullptr);

    void border(int b) { border_ = b; }
    void fg_color(Fl_Color c) { fg_ = c; }
    void bg_color(Fl_Color c) { bg_ = c; }
    int border() const { return border_; }

    // Reads the contour of a Selig coordinates file: 0 when read, 1 when it
    // cannot be opened (the previous contour and name stay). Does not redraw.
    int load_selig(const std::string& filename);
    // Forgets the contour, so that only the background is drawn.
    void clear();

    const std::string& name() const { return name_; }
    const std::vector<point>& coordinates() const { return coordinates_; }

    // The pixel of the contour point (cx, cy) in a view at (x, y) of size
    // w x h with the given border: scale w - 2*border per chord unit, origin
    // at the inner left edge and at 60 % of the height.
    static void to_pixel(double cx, double cy, int x, int y, int w, int h, int border, int& px,
                         int& py);

protected:
    void draw() override;

private:
    std::string name_;
    std::vector<point> coordinates_;
    std::size_t cursor_ = 0;
    int border_ = 5;
    Fl_Color fg_ = FL_BLACK;
    Fl_Color bg_ = FL_WHITE;
};

#endif
