// The default file chooser and message box of the window, and the texts of
// failed file operations.
#include "dialogs.h"

#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/filename.H>
#include <FL/fl_ask.H>

namespace {

// The toolkit's file chooser: preview off, shown modal, the event loop run
// while it is visible, its first selected name taken, then destroyed. A
// directory (left in the chooser when its window is closed) is no choice.
std::string run_file_chooser(const std::string& start_dir, const std::string& pattern,
                             dialogs::chooser_type type, const std::string& title) {
    int kind = type == dialogs::create ? Fl_File_Chooser::CREATE : Fl_File_Chooser::SINGLE;
    Fl_File_Chooser* chooser =
        new Fl_File_Chooser(start_dir.c_str(), pattern.c_str(), kind, title.c_str());
    chooser->preview(0);
    chooser->show();
    while (chooser->shown()) Fl::wait();
    std::string name;
    const char* chosen = chooser->value(1);
    if (chosen != nullptr && !fl_filename_isdir(chosen)) name = chosen;
    delete chooser;
    return name;
}

void show_message(const std::string& text) { fl_alert("%s", text.c_str()); }

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

dialogs default_dialogs() {
    dialogs d;
    d.choose_file = run_file_chooser;
    d.message = show_message;
    return d;
}

std::string failure_text(failure what, const std::string& kind, const std::string& file,
                         const std::string& inner) {
    switch (what) {
    case failure::save:
        return "Could not save the " + kind + " " + quoted(file) + ".";
    case failure::load:
        return "Could not load the " + kind + " " + quoted(file) + ".";
    case failure::load_coordinates:
        return "Could not load the coordinates file " + quoted(inner) + " named in the " + kind +
               " " + quoted(file) + ".";
    case failure::load_polar:
        return "Could not load the polar file " + quoted(inner) + " named in the " + kind + " " +
               quoted(file) + ".";
    case failure::too_few_stations:
        return "Nothing was written to the " + kind + " " + quoted(file) +
               ": the propeller needs at least two stations.";
    }
    return "";
}
