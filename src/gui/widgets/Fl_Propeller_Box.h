// A widget that draws one blade of a propeller in plan view (above) and side
// view (below): a line across the blade at every station and the leading and
// trailing edges through the stations.
#ifndef TWIRLO_FL_PROPELLER_BOX_H
#define TWIRLO_FL_PROPELLER_BOX_H

#include <FL/Fl_Widget.H>

class propeller;

class Fl_Propeller_Box : public Fl_Widget {
public:
    Fl_Propeller_Box(int x, int y, int w, int h, const char* label = nullptr);

    // The propeller to draw; not owned. Drawing moves its cursor and puts it
    // back where it found it.
    void set_prop(propeller* p) { prop_ = p; }
    propeller* prop() const { return prop_; }
    void border(int b) { border_ = b; }
    void fg_color(Fl_Color c) { fg_ = c; }
    void bg_color(Fl_Color c) { bg_ = c; }
    void le_color(Fl_Color c) { le_ = c; }
    void te_color(Fl_Color c) { te_ = c; }

    // Where one station is drawn: its column and the rows of its leading and
    // trailing edge.
    struct section {
        int u;
        int le;
        int te;
    };
    // Pixels per metre for a view of width w whose tip station has radius tip.
    static double scale(int w, int border, double tip);
    // The station of radius r, chord c, blade angle (degrees) and offset
    // (ox, oy) in the plan view (baseline y1) or the side view (baseline y2),
    // with x0 the column of radius 0 and s the scale.
    static section plan_view(int x0, int y1, double s, double r, double c, double angle, double ox);
    static section side_view(int x0, int y2, double s, double r, double c, double angle, double oy);

protected:
    void draw() override;

private:
    void draw_axes(int x0, int base, int dir, const char* second) const;
    void draw_view(int x0, int base, double s, bool side);

    propeller* prop_ = nullptr;
    int border_ = 5;
    double tip_radius_ = 0;
    Fl_Color fg_ = FL_BLACK;
    Fl_Color bg_ = FL_WHITE;
    Fl_Color le_ = FL_RED;
    Fl_Color te_ = FL_BLUE;
};

#endif
