// The small widgets and texts of the window's results: result values
// without meaning shown as a dash with the reason, a progress line that
// fits its width, and the texts of analysis options.
#ifndef TWIRLO_RESULT_FIELDS_H
#define TWIRLO_RESULT_FIELDS_H

#include <string>

#include <FL/Enumerations.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Value_Output.H>

#include "core/analysis.h"
#include "core/results.h"

// What a result output shows for a value without meaning: an en dash.
extern const char* const no_value_text;

// A value output of a result: a value that is no finite number shows as
// no_value_text (the tooltip says why), never as "nan" or "inf".
class result_output : public Fl_Value_Output {
public:
    result_output(int x, int y, int w, int h, const char* label)
        : Fl_Value_Output(x, y, w, h, label) {}
    int format(char* buffer) override;
};

// One line of text that stays legible while the window around it is
// inactive, drawn smaller when it would not fit its width.
class progress_line : public Fl_Box {
public:
    progress_line(int x, int y, int w, int h);

protected:
    void draw() override;
};

// The largest font size from `size` down to 8 at which `text` fits `width`
// pixels (8 when none does).
int fitting_font_size(const char* text, Fl_Font font, int size, int width);

// Why a summed result has no value to show ("" when it has one): the
// quantity is named by its output's label.
std::string no_value_reason(const tot_res& t, const char* quantity, double value, double diameter);

// "fixed-point solver, tip and hub loss, extended polar"
std::string options_text(const analysis_options& o);

#endif
