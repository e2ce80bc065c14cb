// The plot window of a results file and the station table window.
#include "gui/result_windows.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <thread>

#include "core/textio.h"
#include "gui/result_fields.h"

// --- plot window -----------------------------------------------------------

namespace {

// The position in this array is also the index in the "show:" menu. The constructor, the callback
// and quantity() all rely on that, so reordering it reorders the menu consistently.
const plot_quantity offered[plot_quantities] = {
    plot_quantity::overview,   plot_quantity::ct,     plot_quantity::cp,
    plot_quantity::efficiency, plot_quantity::thrust, plot_quantity::power,
};

void plot_quantity_cb(Fl_Widget* w, void* data) {
    const int i = static_cast<Fl_Choice*>(w)->value();
    // Fl_Choice gives -1 when nothing is selected, hence the lower bound.
    if (i >= 0 && i < plot_quantities) static_cast<plot_window*>(data)->quantity(offered[i]);
}

void plot_save_cb(Fl_Widget*, void* data) { static_cast<plot_window*>(data)->save(); }
void plot_cancel_cb(Fl_Widget*, void* data) { static_cast<plot_window*>(data)->cancel(); }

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
    box_progress = new progress_line(350, 5, 450, 25);
    button_cancel = new Fl_Button(810, 5, 80, 25, "cancel");
    button_cancel->tooltip("stop reading and drawing: the plot stays as it was");
    button_cancel->callback(plot_cancel_cb, this);
    button_cancel->hide();
    box_plot = new Fl_Plot_Box(0, 35, 900, 595);
    window->resizable(box_plot);
    window->end();
}

plot_window::~plot_window() { delete window; }

int plot_window::show_file(const std::string& csv, const plot_options& options) {
    // The wait loop in draw_off_thread() keeps handling events, so a second request can arrive
    // while the first still runs; it is dropped.
    if (busy_) return results_loaded;
    options_ = options;
    const bool was_shown = window->shown();
    const int read = draw_off_thread(csv);
    if (read != results_loaded) {
        // Drawing has already shown the window. After a failed read it is hidden again only if
        // this call opened it, so an earlier plot stays in view.
        if (!was_shown) window->hide();
        if (dlg_.message) dlg_.message(failure_text(failure::load, "results file", csv));
        return read;
    }
    window->copy_label(("plot - " + csv).c_str());
    return read;
}

namespace {

// What a worker reports while it reads and draws.
enum class plot_stage { reading, building, drawing, done };

std::string stage_text(plot_stage s, const std::string& csv, std::size_t rows) {
    switch (s) {
    case plot_stage::reading:
        return "reading \"" + csv + "\" ...";
    case plot_stage::building:
        return "sorting " + std::to_string(rows) + " rows into curves ...";
    case plot_stage::drawing:
        return "drawing " + std::to_string(rows) + " rows ...";
    case plot_stage::done:
        break;
    }
    return "";
}

}  // namespace

// Reads and draws on a worker thread while this thread keeps FLTK running. An empty csv means
// drawing the rows already held again, as quantity() does. The worker writes only to the locals
// below; the members take over its results after the join, and only if nothing failed or was
// cancelled.
int plot_window::draw_off_thread(const std::string& csv) {
    busy_ = true;
    cancel_ = false;
    window->show();
    choice_quantity->deactivate();
    button_save->deactivate();
    button_cancel->show();
    // Widget size and colour are fetched here, before the worker starts, so that it needs no FLTK
    // widget calls.
    const int width = box_plot->w(), height = box_plot->h();
    unsigned char r = 0, g = 0, b = 0;
    Fl::get_color(FL_WHITE, r, g, b);
    // Packs the colour as 0xRRGGBB: 255, 255, 255 becomes 0xFFFFFF.
    const unsigned background = (unsigned(r) << 16) | (unsigned(g) << 8) | b;

    std::atomic<plot_stage> stage{csv.empty() ? plot_stage::building : plot_stage::reading};
    std::atomic<std::size_t> count{rows_.size()};
    // Only the values polled during the run are atomic. The plain locals around them belong to the
    // worker until the join.
    std::atomic<bool> finished{false};
    int read = results_loaded;
    std::vector<tot_res> rows;
    plot_figure figure;
    std::vector<unsigned char> image;
    std::thread worker([&] {
        if (!csv.empty()) {
            results list;
            read = list.load_csv(csv);
            // After a failed read `rows` stays empty, and the checks on `read` skip building and
            // drawing.
            if (read == results_loaded) rows = list.records();
        } else {
            rows = rows_;
        }
        count = rows.size();
        // Cancelling is looked at only between steps, so a load or drawing in progress first runs
        // to its end.
        if (read == results_loaded && !cancel_) {
            stage = plot_stage::building;
            figure = results_figure(rows, quantity_, options_);
        }
        if (read == results_loaded && !cancel_) {
            stage = plot_stage::drawing;
            // A failed drawing leaves an empty image, so no partial picture is passed on; the
            // figure is still handed to the box.
            if (render_plot(figure, width, height, background, image) != plot_done) image.clear();
        }
        stage = plot_stage::done;
        // Set last, since it ends the wait loop.
        finished = true;
    });
    std::string shown;
    while (!finished) {
        if (!window->shown()) cancel_ = true;  // closed meanwhile
        std::string text = stage_text(stage, csv, count);
        if (cancel_) text += " - cancelling";
        // The label is replaced only when the text changes, not on every pass.
        if (text != shown) {
            shown = text;
            box_progress->copy_label(text.c_str());
            box_progress->redraw();
        }
        // Handles events such as the cancel button, and returns after at most about 50 ms so that
        // stage and count are looked at again.
        Fl::wait(0.05);
    }
    // Needed before any return, because destroying a joinable std::thread ends the program. It
    // also makes the worker's plain writes visible here.
    worker.join();
    box_progress->copy_label("");
    box_progress->redraw();
    button_cancel->hide();
    choice_quantity->activate();
    button_save->activate();
    busy_ = false;
    if (read != results_loaded) return read;
    // A cancelled run discards even a finished picture, and since the file was read it returns no
    // failure, so show_file() raises no message.
    if (cancel_) return results_loaded;
    // Rows and picture are replaced together, so a later change of quantity draws from the same
    // data that is shown.
    rows_.swap(rows);
    box_plot->figure(figure, image);
    return read;
}

void plot_window::quantity(plot_quantity q) {
    quantity_ = q;
    // Keeps the menu in step when the call comes from code; setting the value of an Fl_Choice
    // doesn't run its callback, so this doesn't recurse.
    for (int i = 0; i < plot_quantities; ++i)
        if (offered[i] == q) choice_quantity->value(i);
    if (!busy_) draw_off_thread("");
}

void plot_window::save() {
    if (!dlg_.choose_file) return;
    const std::string name =
        dlg_.choose_file("./userdata/", "plot (*.{png,svg,pdf})", dialogs::create, "save plot");
    if (name.empty()) return;
    std::string error;
    // Saves from the figure and not from the picture on screen; the message shown on failure is
    // the text that save_plot() put in `error`.
    if (save_plot(box_plot->figure(), name, error) != plot_done && dlg_.message)
        dlg_.message(error);
}

// --- station table ---------------------------------------------------------

namespace {

// The order fixes the column numbers that cell_text() switches on, and error_column and
// note_column must follow any change here.
const char* const column_names[] = {"radius [m]",     "chord [m]",  "angle [deg]", "thrust [N/m]",
                                    "torque [N*m/m]", "reynoldsnr", "aoa [deg]",   "cl",
                                    "error",          "note"};
constexpr int columns = sizeof column_names / sizeof column_names[0];
constexpr int error_column = 8;
constexpr int note_column = 9;

// What marks a station that is no plain data point.
std::string note_of(const station_row& r) {
    // The first match wins: a failed station reads "failed" even if it is also without load or
    // beyond the polar. draw_cell() compares these exact texts to pick a shade, so a changed
    // wording must be changed there too.
    if (r.res.error() != 0) return "failed";
    if (r.no_load) return "no load (loss factor 0)";
    if (r.res.extended()) return "beyond the polar";
    return "";
}

// One text for each column. Columns 3 to 7, thrust to cl, become a dash for a station without
// load, while its radius, chord and angle remain. A failed station keeps its numbers.
std::string cell_text(const station_row& r, int col) {
    // A station without load has no flow values: its zeros are no data.
    if (r.no_load && r.res.error() == 0 && col >= 3 && col <= 7) return no_value_text;
    switch (col) {
    case 0:
        return fmt_g(r.radius);
    case 1:
        return fmt_g(r.chord);
    case 2:
        return fmt_g(r.angle);
    case 3:
        return fmt_g(r.res.thrust());
    case 4:
        return fmt_g(r.res.torque());
    case 5:
        return fmt_g(r.res.rnr());
    case 6:
        return fmt_g(r.res.aoa());
    case 7:
        return fmt_g(r.res.cl());
    case error_column:
        return std::to_string(r.res.error());
    case note_column:
        return note_of(r);
    default:
        return "";
    }
}

// A table of fixed texts: column headers, row numbers, cells.
class text_table : public Fl_Table {
public:
    text_table(int x, int y, int w, int h, const station_window& owner)
        : Fl_Table(x, y, w, h), owner_(owner) {
        cols(columns);
        col_header(1);
        // Every column as wide as its header needs, at least 90 pixels.
        fl_open_display();
        // The same font as in draw_cell(), so the measured header widths match what is drawn.
        fl_font(FL_HELVETICA, 13);
        for (int c = 0; c < columns; ++c) {
            int tw = 0, th = 0;
            fl_measure(column_names[c], tw, th, 0);
            // A header 60 pixels wide gets the minimum of 90, one 80 wide gets 96.
            col_width(c, std::max(90, tw + 16));
        }
        // Has to come after the loop, which would otherwise set this column by its short header;
        // the notes are longer.
        col_width(note_column, 160);
        row_header(1);
        row_header_width(40);
        row_height_all(22);
        // Ends the table's group so that widgets created later don't become its children.
        end();
    }

protected:
    // Fl_Table calls this for each part it has to draw. Cell texts are fetched from the owner
    // every time, so the table holds no copy that could go stale.
    void draw_cell(TableContext context, int r, int c, int x, int y, int w, int h) override {
        switch (context) {
        case CONTEXT_STARTPAGE:
            fl_font(FL_HELVETICA, 13);
            return;
        case CONTEXT_COL_HEADER:
        case CONTEXT_ROW_HEADER: {
            // Rows count from 0 inside the table but from 1 on screen.
            const std::string text =
                context == CONTEXT_COL_HEADER ? column_names[c] : std::to_string(r + 1);
            fl_push_clip(x, y, w, h);
            fl_draw_box(FL_THIN_UP_BOX, x, y, w, h, row_header_color());
            fl_color(FL_BLACK);
            fl_draw(text.c_str(), x, y, w, h, FL_ALIGN_CENTER);
            fl_pop_clip();
            return;
        }
        case CONTEXT_CELL: {
            const std::string text = owner_.cell(r, c);
            const std::string note = owner_.cell(r, note_column);
            // The whole row takes the colour of its note, whichever cell is being drawn: red for
            // failed, blue for beyond the polar, grey for another note and white for none.
            const Fl_Color shade = note == "failed"             ? fl_rgb_color(255, 228, 228)
                                   : note == "beyond the polar" ? fl_rgb_color(226, 236, 255)
                                   : !note.empty()              ? fl_rgb_color(236, 236, 236)
                                                                : FL_WHITE;
            fl_push_clip(x, y, w, h);
            fl_color(shade);
            fl_rectf(x, y, w, h);
            fl_color(FL_BLACK);
            // The text area ends 4 pixels before the right edge: in a column 90 wide it runs from
            // 2 to 86.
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
    // The owner's window holds this table and is deleted in the owner's destructor, so the
    // reference lasts as long as the table.
    const station_window& owner_;
};

void station_save_cb(Fl_Widget*, void* data) { static_cast<station_window*>(data)->save(); }

}  // namespace

station_window::station_window(const dialogs& dlg) : dlg_(dlg) {
    window = new Fl_Double_Window(1120, 420, "station results");
    button_save = new Fl_Button(10, 5, 80, 25, "save");
    button_save->tooltip("save the table as a CSV file (*.csv)");
    button_save->callback(station_save_cb, this);
    table = new text_table(0, 35, 1120, 385, *this);
    window->resizable(table);
    window->end();
}

station_window::~station_window() { delete window; }

void station_window::show_rows(const std::vector<station_row>& rows) {
    // The rows are copied, so the caller's vector may go afterwards, and they are in place before
    // the table learns their number and asks cell() for them.
    rows_ = rows;
    table->rows(static_cast<int>(rows_.size()));
    table->redraw();
    window->show();
}

std::string station_window::cell(int row, int col) const {
    // A row outside the data gives an empty text, so the index below stays within the vector.
    if (row < 0 || row >= static_cast<int>(rows_.size())) return "";
    return cell_text(rows_[static_cast<std::size_t>(row)], col);
}

void station_window::save() {
    if (!dlg_.choose_file) return;
    const std::string name =
        dlg_.choose_file("./userdata/", "stations (*.csv)", dialogs::create, "save *.csv");
    if (name.empty()) return;
    // Writes the rows themselves and not the cell texts; any result other than 0 counts as a
    // failure.
    if (save_station_csv(name, rows_) != 0 && dlg_.message)
        dlg_.message(failure_text(failure::save, "station table", name));
}
