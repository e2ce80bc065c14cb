// The member callbacks of the window's tabs are declared in gui.h and defined in callbacks.cpp.
