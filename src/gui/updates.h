// The refresh functions of the window's tabs are declared in gui.h and defined in updates.cpp.
