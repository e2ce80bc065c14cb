// The window's file choosers and messages, kept behind one small seam so that
// tests can script the chosen file names and record the messages; and the one
// place where the texts of failed file operations are built.
#ifndef TWIRLO_DIALOGS_H
#define TWIRLO_DIALOGS_H

#include <functional>
#include <string>

struct dialogs {
    // SINGLE: an existing file is chosen; CREATE: a new name may be typed.
    enum chooser_type { single, create };

    // Asks for a file name; returns "" when the user chose none.
    std::function<std::string(const std::string& start_dir, const std::string& pattern,
                              chooser_type type, const std::string& title)>
        choose_file;
    // Shows one short message to the user.
    std::function<void(const std::string& text)> message;
    // Asks a question; true when the user chose `yes`, false for `no` (or
    // when the question was closed).
    std::function<bool(const std::string& text, const std::string& no, const std::string& yes)> ask;
};

// The toolkit's file chooser and message box.
dialogs default_dialogs();

// The name under which a chosen file is used and stored: a file inside the
// working directory by its path relative to it, starting "./" (as the
// sample files name theirs, so that files naming it keep working when the
// data folder moves); any other name unchanged.
std::string stored_file_name(const std::string& chosen);

// What went wrong with a file, for failure_text.
enum class failure {
    save,              // the file could not be written
    load,              // the file could not be read
    load_coordinates,  // the coordinates file named in the file could not be read
    load_polar,        // the polar file named in the file could not be read
    too_few_stations,  // nothing was exported: the propeller has fewer than two stations
};

// The message for a failed operation on `file`, a file of the kind `kind`
// ("propeller file", "airfoil file", ...); `inner` is the file named inside
// it that failed (coordinates or polar file).
std::string failure_text(failure what, const std::string& kind, const std::string& file,
                         const std::string& inner = "");

#endif
