// The plot window of a results file and the station table window.
#include "gui/result_windows.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include "core/textio.h"

// --- plot window -----------------------------------------------------------

namespace {

const plot_quantity offered[plot_quantities] = {
    plot_quantity::overview, plot_quantity::ct,     plot_quantity::cp,
    plot_quantity::efficiency, plot_quantity::thrust, plot_quantity::power,
};

void plot_quantity_cb(Fl_Widget* w, void* data) {
    const int i = static_cast<Fl_Choice*>(w)->value();
    if (i >= 0 && i < plot_quantities) static_cast<plot_window*>(data)->quantity(offered[i]);
}

void plot_save_cb(Fl_Widget*, void* data) { static_cast<plot_window*>(data)->save(); }

}  // namespace

plot_window::plot_window(const dialogs& dlg) : dlg_(dlg) {
    window = new Fl_Double_Window(900, 630, "plot");
    choice_quantity = new Fl_Choice(50, 5, 200, 25, "show:");
    for (plot_quantity q : offered) choice_quantity->add(quantity_name(q));
    choice_quantity->value(0);
    choice_quantity->callback(plot_quantity_cb, this);
    button_save = new Fl_Button(260, 5, 80, 25, "save");
    button_save->tooltip("save the shown plot as PNG, SVG or PDF (by the file's extension)");
    button_save->callback(plot_save_cb, this);
    box_plot = new Fl_Plot_Box(0, 35, 900, 595);
    window->resizable(box_plot);
    window->end();
}

plot_window::~plot_window() { delete window; }

int plot_window::show_file(const std::string& csv) {
    results list;
    const int read = list.load_csv(csv);
    if (read != results_loaded) {
        if (dlg_.message) dlg_.message(failure_text(failure::load, "results file", csv));
        return read;
    }
    rows_ = list.records();
    window->copy_label(("plot - " + csv).c_str());
    box_plot->figure(results_figure(rows_, quantity_));
    window->show();
    return read;
}

void plot_window::quantity(plot_quantity q) {
    quantity_ = q;
    for (int i = 0; i < plot_quantities; ++i)
        if (offered[i] == q) choice_quantity->value(i);
    box_plot->figure(results_figure(rows_, quantity_));
}

void plot_window::save() {
    if (!dlg_.choose_file) return;
    const std::string name = dlg_.choose_file("./userdata/", "plot (*.{png,svg,pdf})",
                                              dialogs::create, "save plot");
    if (name.empty()) return;
    std::string error;
    if (save_plot(box_plot->figure(), name, error) != plot_done && dlg_.message)
        dlg_.message(error);
}

// --- station table ---------------------------------------------------------

namespace {

const char* const column_names[] = {"radius [m]",   "chord [m]",      "angle [deg]",
                                    "thrust [N/m]", "torque [N*m/m]", "reynoldsnr",
                                    "aoa [deg]",    "cl",             "error"};
constexpr int columns = sizeof column_names / sizeof column_names[0];

std::string cell_text(const station_row& r, int col) {
    switch (col) {
    case 0: return fmt_g(r.radius);
    case 1: return fmt_g(r.chord);
    case 2: return fmt_g(r.angle);
    case 3: return fmt_g(r.res.thrust());
    case 4: return fmt_g(r.res.torque());
    case 5: return fmt_g(r.res.rnr());
    case 6: return fmt_g(r.res.aoa());
    case 7: return fmt_g(r.res.cl());
    case 8: return std::to_string(r.res.error());
    default: return "";
    }
}

// A table of fixed texts: column headers, row numbers, cells.
class text_table : public Fl_Table {
public:
    text_table(int x, int y, int w, int h, const station_window& owner)
        : Fl_Table(x, y, w, h), owner_(owner) {
        cols(columns);
        col_header(1);
        col_width_all(100);
        row_header(1);
        row_header_width(40);
        row_height_all(22);
        end();
    }

protected:
    void draw_cell(TableContext context, int r, int c, int x, int y, int w, int h) override {
        switch (context) {
        case CONTEXT_STARTPAGE:
            fl_font(FL_HELVETICA, 13);
            return;
        case CONTEXT_COL_HEADER:
        case CONTEXT_ROW_HEADER: {
            const std::string text = context == CONTEXT_COL_HEADER ? column_names[c]
                                                                   : std::to_string(r + 1);
            fl_push_clip(x, y, w, h);
            fl_draw_box(FL_THIN_UP_BOX, x, y, w, h, row_header_color());
            fl_color(FL_BLACK);
            fl_draw(text.c_str(), x, y, w, h, FL_ALIGN_CENTER);
            fl_pop_clip();
            return;
        }
        case CONTEXT_CELL: {
            const std::string text = owner_.cell(r, c);
            const bool failed = owner_.cell(r, columns - 1) != "0";
            fl_push_clip(x, y, w, h);
            fl_color(failed ? fl_rgb_color(255, 228, 228) : FL_WHITE);
            fl_rectf(x, y, w, h);
            fl_color(FL_BLACK);
            fl_draw(text.c_str(), x + 2, y, w - 6, h, FL_ALIGN_RIGHT);
            fl_color(FL_LIGHT2);
            fl_rect(x, y, w, h);
            fl_pop_clip();
            return;
        }
        default:
            return;
        }
    }

private:
    const station_window& owner_;
};

void station_save_cb(Fl_Widget*, void* data) { static_cast<station_window*>(data)->save(); }

}  // namespace

station_window::station_window(const dialogs& dlg) : dlg_(dlg) {
    window = new Fl_Double_Window(950, 420, "station results");
    button_save = new Fl_Button(10, 5, 80, 25, "save");
    button_save->tooltip("save the table as a CSV file (*.csv)");
    button_save->callback(station_save_cb, this);
    table = new text_table(0, 35, 950, 385, *this);
    window->resizable(table);
    window->end();
}

station_window::~station_window() { delete window; }

void station_window::show_rows(const std::vector<station_row>& rows) {
    rows_ = rows;
    table->rows(static_cast<int>(rows_.size()));
    table->redraw();
    window->show();
}

std::string station_window::cell(int row, int col) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return "";
    return cell_text(rows_[static_cast<std::size_t>(row)], col);
}

void station_window::save() {
    if (!dlg_.choose_file) return;
    const std::string name = dlg_.choose_file("./userdata/", "stations (*.csv)",
                                              dialogs::create, "save *.csv");
    if (name.empty()) return;
    if (save_station_csv(name, rows_) != 0 && dlg_.message)
        dlg_.message(failure_text(failure::save, "station table", name));
}
