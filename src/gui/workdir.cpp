// Finding, and on the first start making, the window's working directory.
#include "gui/workdir.h"

#include <FL/Fl_File_Chooser.H>
#include <FL/fl_ask.H>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The remembered directory; "" when none.
std::string remembered(const std::string& config_file) {
    // A file that cannot be opened leaves dir empty, so a missing file and an empty first line
    // both mean that nothing is remembered.
    std::ifstream in(config_file);
    std::string dir;
    std::getline(in, dir);
    return dir;
}

// Whether dir is root or lies below it.
bool inside(const fs::path& dir, const fs::path& root) {
    std::error_code ec;
    // The added "/" makes the prefix test compare whole names: "/a/bc/" does not start with
    // "/a/b/", while root itself counts as inside. weakly_canonical resolves links and accepts a
    // dir that does not exist yet.
    const std::string d = fs::weakly_canonical(dir, ec).string() + "/";
    const std::string r = fs::weakly_canonical(root, ec).string() + "/";
    return d.compare(0, r.size(), r) == 0;
}

}  // namespace

bool holds_data_folders(const std::string& dir) {
    std::error_code ec;
    return fs::is_directory(fs::path(dir) / "propellers", ec) ||
           fs::is_regular_file(fs::path(dir) / "acknowledgements.txt", ec);
}

std::string working_directory(const working_directory_places& places,
                              const working_directory_dialogs& dialogs) {
    if (holds_data_folders(places.current)) return "";
    if (places.installed.empty() || !holds_data_folders(places.installed)) return "";
    const std::string kept = remembered(places.config_file);
    // A remembered directory that has since been removed or emptied is passed over, and the search
    // goes on as on a first start.
    if (!kept.empty() && holds_data_folders(kept)) return kept;
    const std::string suggested = (fs::path(places.home) / "twirlo").string();
    if (holds_data_folders(suggested)) return suggested;

    std::string dir = dialogs.choose ? dialogs.choose(suggested) : "";
    if (dir.empty()) dir = suggested;
    // Checked before anything is created, since copying into the installed tree would write to the
    // samples and make the copy's target part of its source.
    if (inside(dir, places.installed)) {
        if (dialogs.message)
            dialogs.message("The installed sample files stay as they are; TWIRLO copies them to " +
                            suggested + " instead.");
        dir = suggested;
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    // Copies the contents of installed straight into dir, without a folder level of its own.
    if (!ec)
        fs::copy(places.installed, dir,
                 fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
    if (ec) {
        if (dialogs.message)
            dialogs.message("Could not copy the sample files to " + dir + ": " + ec.message() +
                            ".");
        return "";
    }
    // Reached only after a complete copy, so a failed one is not remembered. An error here is
    // ignored: dir is usable for this run anyway.
    fs::create_directories(fs::path(places.config_file).parent_path(), ec);
    std::ofstream(places.config_file, std::ios::trunc) << dir << '\n';
    return dir;
}

working_directory_places default_places() {
    working_directory_places p;
    std::error_code ec;
    p.current = fs::current_path(ec).string();
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // For a program at /usr/bin/x this gives /usr/share/twirlo.
        const fs::path beside = exe.parent_path().parent_path() / "share" / "twirlo";
        if (holds_data_folders(beside.string())) p.installed = beside.string();
    }
    const char* home = std::getenv("HOME");
    p.home = home ? home : "";
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // An XDG_CONFIG_HOME that is set but empty counts as unset.
    const fs::path config_dir = config && *config ? fs::path(config) : fs::path(p.home) / ".config";
    p.config_file = (config_dir / "twirlo" / "workdir").string();
    return p;
}

working_directory_dialogs default_working_directory_dialogs() {
    working_directory_dialogs d;
    d.choose = [](const std::string& suggested) {
        const char* chosen =
            fl_dir_chooser("TWIRLO: the folder for your files (the samples are copied there)",
                           suggested.c_str(), 0);
        // The chooser returns null on cancel, which a std::string cannot be built from;
        // working_directory turns "" into the suggestion.
        return std::string(chosen ? chosen : "");
    };
    // fl_message takes a printf format, so a "%" in a path must arrive as an argument.
    d.message = [](const std::string& text) { fl_message("%s", text.c_str()); };
    return d;
}
