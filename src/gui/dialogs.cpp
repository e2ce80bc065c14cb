// The default file chooser and message box of the window, and the texts of
// failed file operations.
#include "gui/dialogs.h"

#include <filesystem>
#include <system_error>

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

bool ask_user(const std::string& text, const std::string& no, const std::string& yes) {
    return fl_choice("%s", no.c_str(), yes.c_str(), nullptr, text.c_str()) == 1;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

namespace {

// The path of file relative to dir when file lies below dir; empty otherwise.
std::filesystem::path below(const std::filesystem::path& file, const std::filesystem::path& dir) {
    const std::filesystem::path rel =
        file.lexically_normal().lexically_relative(dir.lexically_normal());
    if (rel.empty() || rel == "." || *rel.begin() == "..") return {};
    return rel;
}

}  // namespace

std::string stored_file_name(const std::string& chosen) {
    namespace fs = std::filesystem;
    const fs::path file(chosen);
    if (!file.is_absolute()) return chosen;
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    if (ec) return chosen;
    fs::path rel = below(file, cwd);
    if (rel.empty()) {
        // The same folder reached through a symbolic link.
        const fs::path real_dir = fs::weakly_canonical(file.parent_path(), ec);
        if (ec) return chosen;
        const fs::path real_cwd = fs::canonical(cwd, ec);
        if (ec) return chosen;
        rel = below(real_dir / file.filename(), real_cwd);
        if (rel.empty()) return chosen;
    }
    return "./" + rel.generic_string();
}

dialogs default_dialogs() {
    dialogs d;
    d.choose_file = run_file_chooser;
    d.message = show_message;
    d.ask = ask_user;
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
