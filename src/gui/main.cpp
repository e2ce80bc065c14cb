// Program entry: the gui object builds the main window and runs it until it
// is closed, in the working directory (gui/workdir.h). XFOIL's scratch
// folders that killed runs left behind go first.
#include <filesystem>
#include <system_error>

#include "gui/gui.h"
#include "gui/workdir.h"
#include "xfoil/xfoil.h"

int main(int argc, char** argv) {
    remove_stale_scratch_folders();
    const std::string dir =
        working_directory(default_places(), default_working_directory_dialogs());
    std::error_code ec;
    if (!dir.empty()) std::filesystem::current_path(dir, ec);
    gui window(argc, argv);
    return 0;
}
