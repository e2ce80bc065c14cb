// A passive widget that shows a plot figure: the figure is drawn by the plot
// unit into an image of the widget's size whenever the figure or the size
// changes, and draw() puts that image on the screen.
#ifndef TWIRLO_FL_PLOT_BOX_H
#define TWIRLO_FL_PLOT_BOX_H

#include <vector>

#include <FL/Fl_Widget.H>

#include "plot/plot.h"

class Fl_Plot_Box : public Fl_Widget {
public:
    // The label names the widget; the figure brings its own titles.
    Fl_Plot_Box(int x, int y, int w, int h, const char* label = nullptr);

    // Shows this figure (and redraws).
    void figure(const plot_figure& f);
    // Shows this figure as already drawn into `rgba` (RGBA, the widget's
    // size; drawn again if it is not).
    void figure(const plot_figure& f, std::vector<unsigned char>& rgba);
    const plot_figure& figure() const { return figure_; }
    // The colour behind the figure (redraws).
    void background(Fl_Color c);

    // The frames of the figure's panels in window coordinates.
    std::vector<plot_frame> frames() const;

    void resize(int x, int y, int w, int h) override;

protected:
    void draw() override;

private:
    void render();

    plot_figure figure_;
    bool has_figure_ = false;
    Fl_Color background_ = FL_WHITE;
    std::vector<unsigned char> image_;  // RGBA, w() x h()
};

#endif
