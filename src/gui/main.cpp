// Program entry: the gui object builds the main window and runs it until it
// is closed.
#include "gui/gui.h"

int main(int argc, char** argv) {
    gui window(argc, argv);
    return 0;
}
