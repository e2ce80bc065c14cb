// Windows of their own beside the main window: the plot of a results file,
// and the table of the station results of the last analysis. Both save what
// they show, through the window's file choosers and messages.
#ifndef TWIRLO_RESULT_WINDOWS_H
#define TWIRLO_RESULT_WINDOWS_H

#include <atomic>
#include <string>
#include <vector>

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Table.H>

#include "core/results.h"
#include "gui/dialogs.h"
#include "gui/widgets/Fl_Plot_Box.h"
#include "plot/plot.h"

class plot_window {
public:
    explicit plot_window(const dialogs& dlg);
    ~plot_window();
    plot_window(const plot_window&) = delete;
    plot_window& operator=(const plot_window&) = delete;

    // Reads the results file and shows its plot; when the file cannot be
    // read, says so through the messages and leaves the window as it was.
    // Reading and drawing run on a thread of their own while the window
    // shows how far they are and can cancel them (the plot then stays as it
    // was). Returns the results_load code of the reading (results_loaded
    // also when cancelled).
    int show_file(const std::string& csv, const plot_options& options = plot_options());
    // What the window shows: all charts or one.
    void quantity(plot_quantity q);
    plot_quantity quantity() const { return quantity_; }
    // "save": asks for a file name and writes the shown plot as PNG, SVG or
    // PDF, by the name's extension.
    void save();

    Fl_Double_Window* window = nullptr;
    Fl_Choice* choice_quantity = nullptr;
    Fl_Button* button_save = nullptr;
    Fl_Plot_Box* box_plot = nullptr;
    // What a reading or drawing in progress is at; stops it.
    Fl_Box* box_progress = nullptr;
    Fl_Button* button_cancel = nullptr;
    void cancel() { cancel_ = true; }
    bool busy() const { return busy_; }

private:
    // Reads `csv` (or, when it is empty, takes the rows shown) and draws
    // them on a worker thread; returns the results_load code.
    int draw_off_thread(const std::string& csv);

    dialogs dlg_;
    std::vector<tot_res> rows_;
    plot_quantity quantity_ = plot_quantity::overview;
    plot_options options_;
    bool busy_ = false;
    std::atomic<bool> cancel_{false};
};

class station_window {
public:
    explicit station_window(const dialogs& dlg);
    ~station_window();
    station_window(const station_window&) = delete;
    station_window& operator=(const station_window&) = delete;

    // Shows the stations in the table.
    void show_rows(const std::vector<station_row>& rows);
    // "save": asks for a file name and writes the table as CSV.
    void save();
    // The text of a cell of the table (row and column from 0).
    std::string cell(int row, int col) const;

    Fl_Double_Window* window = nullptr;
    Fl_Table* table = nullptr;
    Fl_Button* button_save = nullptr;

private:
    dialogs dlg_;
    std::vector<station_row> rows_;
};

#endif
