// The working directory the window works in. Started in a directory that
// holds the data folders, it works there. Started elsewhere (from the
// desktop's menu), it works in the directory the user chose at the first
// start (~/twirlo by default), into which the installed sample working
// directory was then copied; the installation itself is only read.
#ifndef TWIRLO_WORKDIR_H
#define TWIRLO_WORKDIR_H

#include <functional>
#include <string>

struct working_directory_places {
    std::string current;      // the directory the window was started in
    std::string installed;    // the installed sample working directory; "" when none
    std::string home;         // the user's home directory
    std::string config_file;  // where the chosen directory is remembered
};

struct working_directory_dialogs {
    // Asks for the directory to copy the samples to, suggesting one; "" when
    // the user chose none (then the suggestion is taken).
    std::function<std::string(const std::string& suggested)> choose;
    std::function<void(const std::string& text)> message;
};

// Whether dir is a working directory: it holds the folder propellers/ or the
// Info tab's acknowledgements.txt.
bool holds_data_folders(const std::string& dir);

// The directory to work in; "" to stay in the current one (it is a working
// directory, or there are no installed samples). On the first start outside
// a working directory, asks for one, copies the samples into it (files that
// are there already are kept) and remembers it.
std::string working_directory(const working_directory_places& places,
                              const working_directory_dialogs& dialogs);

// This process's places: share/twirlo beside the installed program, $HOME,
// $XDG_CONFIG_HOME/twirlo/workdir (or ~/.config/twirlo/workdir).
working_directory_places default_places();
// The toolkit's directory chooser and message box.
working_directory_dialogs default_working_directory_dialogs();

#endif
