// Program entry: builds the main window and runs it until it is closed.
#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Window.H>

int main(int argc, char** argv) {
    Fl_Window window(892, 598, "TWIRLO - Twirlometrix");
    Fl_Tabs tabs(0, 0, 890, 595);
    const char* titles[] = {"Propeller Editor", "Environment Editor", "Analysis", "Batch Analysis",
                            "Polardata Calculation", "Airfoil Generation", "Info"};
    for (int i = 0; i < 7; ++i) {
        Fl_Group* g = new Fl_Group(0, 25, 890, i == 0 ? 570 : 555, titles[i]);
        g->end();
        if (i) g->hide();
    }
    tabs.end();
    window.end();
    window.show(argc, argv);
    Fl::run();
    return 0;
}
