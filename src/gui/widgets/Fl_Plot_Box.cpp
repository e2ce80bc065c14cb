// A widget showing a plot figure drawn by the plot unit.
#include "gui/widgets/Fl_Plot_Box.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

Fl_Plot_Box::Fl_Plot_Box(int x, int y, int w, int h, const char* label)
    : Fl_Widget(x, y, w, h, label) {
    box(FL_NO_BOX);
}

void Fl_Plot_Box::figure(const plot_figure& f) {
    figure_ = f;
    has_figure_ = true;
    render();
    redraw();
}

void Fl_Plot_Box::figure(const plot_figure& f, std::vector<unsigned char>& rgba) {
    figure_ = f;
    has_figure_ = true;
    // A buffer of the right size is swapped in without copying, which leaves the caller with the
    // previous image; a 400 x 300 widget needs 480000 bytes. Any other size is drawn again here.
    if (rgba.size() == static_cast<std::size_t>(w()) * h() * 4 && !rgba.empty())
        image_.swap(rgba);
    else
        render();
    redraw();
}

void Fl_Plot_Box::background(Fl_Color c) {
    background_ = c;
    render();
    redraw();
}

std::vector<plot_frame> Fl_Plot_Box::frames() const {
    std::vector<plot_frame> out = layout(figure_, w(), h());
    for (plot_frame& f : out) {
        // layout() is given only the size, so the widget's position is added to get window
        // coordinates.
        f.left += x();
        f.right += x();
        f.top += y();
        f.bottom += y();
    }
    return out;
}

void Fl_Plot_Box::resize(int nx, int ny, int nw, int nh) {
    const bool sized = nw != w() || nh != h();
    Fl_Widget::resize(nx, ny, nw, nh);
    // The image depends on the size alone, so a mere move keeps it. Drawing comes after the base
    // resize because render() reads w() and h().
    if (sized) render();
}

void Fl_Plot_Box::render() {
    image_.clear();
    if (!has_figure_) return;
    unsigned char r = 0, g = 0, b = 0;
    Fl::get_color(background_, r, g, b);
    const unsigned rgb = (unsigned(r) << 16) | (unsigned(g) << 8) | b;
    // A drawing that did not finish is dropped, and draw() then shows no image.
    if (render_plot(figure_, w(), h(), rgb, image_) != plot_done) image_.clear();
}

void Fl_Plot_Box::draw() {
    draw_box();
    if (image_.size() == static_cast<std::size_t>(w()) * h() * 4 && !image_.empty())
        fl_draw_image(image_.data(), x(), y(), w(), h(), 4);
}
