// Program entry: the gui object builds the main window and runs it until it
// is closed. XFOIL's scratch folders that killed runs left behind go first.
#include "gui/gui.h"
#include "xfoil/xfoil.h"

int main(int argc, char** argv) {
    remove_stale_scratch_folders();
    gui window(argc, argv);
    return 0;
}
