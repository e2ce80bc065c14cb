// Result fields: values without meaning, the progress line, option texts.
#include "gui/result_fields.h"

#include <cmath>
#include <cstdio>
#include <string>

#include <FL/fl_draw.H>

#include "core/textio.h"
#include "plot/plot.h"

const char* const no_value_text = "\xe2\x80\x93";

// Fl_Value_Output asks this method for its text when drawing, so overriding it changes what is
// shown while value() keeps the NaN or infinity. Like the base method it returns the text's
// length.
int result_output::format(char* buffer) {
    if (std::isfinite(value())) return Fl_Value_Output::format(buffer);
    return std::snprintf(buffer, 128, "%s", no_value_text);
}

progress_line::progress_line(int x, int y, int w, int h) : Fl_Box(x, y, w, h) {
    box(FL_FLAT_BOX);
    align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
}

void progress_line::draw() {
    draw_box();
    if (label() == nullptr) return;
    // The font is set again here because fitting_font_size() leaves the last size it measured,
    // which is 9 when it falls through to 8. The 6 pixels are the 3 pixel margins on both sides.
    fl_font(labelfont(), fitting_font_size(label(), labelfont(), labelsize(), w() - 6));
    fl_color(labelcolor());
    fl_draw(label(), x() + 3, y(), w() - 6, h(), align(), nullptr, 0);
}

int fitting_font_size(const char* text, Fl_Font font, int size, int width) {
    // Size 8 is returned unmeasured, and a starting size of 8 or less comes back unchanged.
    for (; size > 8; --size) {
        fl_font(font, size);
        int w = 0, h = 0;
        // A width of 0 turns wrapping off, and the final 0 keeps "@" in a file name from being
        // read as an FLTK symbol, matching the fl_draw call above.
        fl_measure(text, w, h, 0);
        if (w <= width) break;
    }
    return size;
}

std::string no_value_reason(const tot_res& t, const char* quantity, double value, double diameter) {
    const std::string what = std::string(quantity) + " has no value";
    // These compare with the outputs' labels, colon included; a renamed label would lose its
    // specific reason.
    const bool per_turn = std::string(quantity) == "advance-ratio:" ||
                          std::string(quantity) == "ct:" || std::string(quantity) == "cp:";
    const bool is_eff = std::string(quantity) == "efficiency:";
    // An efficiency can be a finite number and still mean nothing, so the kind of operating point
    // decides and the computed number is quoted.
    if (is_eff && std::isfinite(value)) {
        switch (kind_of(t)) {
        case point_kind::windmilling:
            return what + " (" + fmt_g(value) +
                   " computed): the propeller is windmilling, the air drives it (power below 0)";
        case point_kind::braking:
            return what + " (" + fmt_g(value) +
                   " computed): the propeller brakes, it gives no thrust while taking power";
        default:
            return "";
        }
    }
    if (std::isfinite(value)) return "";
    // Causes are tested from the inputs towards the result, so a bad rpm is named before the power
    // that follows from it.
    if (!std::isfinite(t.rpm()) || (per_turn && t.rpm() == 0))
        return what + ": the rpm is " + fmt_g(t.rpm());
    if (per_turn && diameter == 0) return what + ": the diameter is 0";
    if (is_eff && t.power() == 0) return what + ": the power is 0 (no load, or no stations)";
    if (is_eff && !std::isfinite(t.power())) return what + ": the power has no value";
    return what + ": the computation gave " + fmt_g(value) +
           " (check rpm, velocity, density and the propeller's values)";
}

std::string options_text(const analysis_options& o) {
    std::string s = o.solver == solver_kind::robust ? "robust solver" : "fixed-point solver";
    if (o.tip_loss) s += ", tip and hub loss";
    if (o.extend_polar) s += ", extended polar";
    return s;
}
