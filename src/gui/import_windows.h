// Windows of their own for what other programs made: a geometry table made
// into the editor's propeller, and XFOIL polar files or XFLR5 exports merged
// into one polar file. Both choose files and report through the window's
// choosers and messages.
#ifndef TWIRLO_IMPORT_WINDOWS_H
#define TWIRLO_IMPORT_WINDOWS_H

#include <functional>
#include <string>
#include <vector>

#include <FL/Fl_Browser.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Value_Input.H>

#include "core/propeller.h"
#include "gui/dialogs.h"

class geometry_import_window {
public:
    // `imported` receives the propeller made by "import".
    geometry_import_window(const dialogs& dlg, std::function<void(const propeller&)> imported);
    ~geometry_import_window();
    geometry_import_window(const geometry_import_window&) = delete;
    geometry_import_window& operator=(const geometry_import_window&) = delete;

    // "choose table" and "choose airfoil": a file chooser fills the field.
    void choose_table();
    void choose_airfoil();
    // "import": reads the table with the shown choices and hands the
    // propeller on, then hides the window; a message says what is wrong
    // otherwise. Returns whether it imported.
    bool import();

    Fl_Double_Window* window = nullptr;
    Fl_Input* input_table = nullptr;
    Fl_Choice* choice_format = nullptr;      // detect, uiuc, csv, columns
    Fl_Input* input_diameter = nullptr;      // metres, or inches as "10in"; empty: from the file
    Fl_Value_Input* value_blades = nullptr;  // 0: from the file
    Fl_Input* input_airfoil = nullptr;
    Fl_Value_Input* value_stations = nullptr;  // 0: one per row
    Fl_Input* input_name = nullptr;
    Fl_Value_Input* value_pitch_offset = nullptr;
    Fl_Check_Button* check_flat_side = nullptr;
    Fl_Button* button_import = nullptr;

private:
    dialogs dlg_;
    std::function<void(const propeller&)> imported_;
};

class polar_import_window {
public:
    explicit polar_import_window(const dialogs& dlg);
    ~polar_import_window();
    polar_import_window(const polar_import_window&) = delete;
    polar_import_window& operator=(const polar_import_window&) = delete;

    // "add file": a chooser adds one file to the list; "clear" empties it.
    void add_file();
    void clear_files();
    // "save to": a chooser names the polar file to write.
    void choose_output();
    // "import": merges the listed files into the polar file; a message says
    // what was written or what is wrong. Returns whether it wrote.
    bool import();
    std::vector<std::string> files() const;

    Fl_Double_Window* window = nullptr;
    Fl_Browser* browser_files = nullptr;
    Fl_Input* input_ncrit = nullptr;  // empty: any, as long as the files agree
    Fl_Input* input_output = nullptr;
    Fl_Button* button_import = nullptr;

private:
    dialogs dlg_;
};

#endif
