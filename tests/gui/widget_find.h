// Finds the widgets of the window that have no member pointer (buttons,
// labels) by their label, for tests that press them like a user.
#ifndef TWIRLO_WIDGET_FIND_H
#define TWIRLO_WIDGET_FIND_H

#include <cstring>

#include <FL/Fl_Group.H>
#include <FL/Fl_Widget.H>

// The first widget below g (depth first, in creation order) labelled `label`.
inline Fl_Widget* find_widget(Fl_Group* g, const char* label) {
    for (int i = 0; i < g->children(); ++i) {
        Fl_Widget* w = g->child(i);
        if (w->label() != nullptr && std::strcmp(w->label(), label) == 0) return w;
        if (Fl_Group* sub = w->as_group()) {
            if (Fl_Widget* found = find_widget(sub, label)) return found;
        }
    }
    return nullptr;
}

// Runs the callback of the widget labelled `label` below g, as a click does.
inline bool press(Fl_Group* g, const char* label) {
    Fl_Widget* w = find_widget(g, label);
    if (w == nullptr) return false;
    w->do_callback();
    return true;
}

#endif
