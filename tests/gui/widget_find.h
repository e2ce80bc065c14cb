// Finds the widgets of the window that have no member pointer (buttons,
// labels) by their label, for tests that press them like a user, and checks
// that a widget has its place to itself.
#ifndef TWIRLO_WIDGET_FIND_H
#define TWIRLO_WIDGET_FIND_H

#include <cstring>

#include <gtest/gtest.h>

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

// Whether the rectangles of two widgets overlap.
inline bool overlaps(const Fl_Widget* a, const Fl_Widget* b) {
    return a->x() < b->x() + b->w() && b->x() < a->x() + a->w() && a->y() < b->y() + b->h() &&
           b->y() < a->y() + a->h();
}

// Expects no widget below g that is not a group holding w to overlap w.
inline void expect_alone(Fl_Group* g, const Fl_Widget* w) {
    for (int i = 0; i < g->children(); ++i) {
        Fl_Widget* c = g->child(i);
        if (c == w) continue;
        if (Fl_Group* sub = c->as_group(); sub != nullptr && w->inside(sub)) {
            expect_alone(sub, w);
            continue;
        }
        EXPECT_FALSE(overlaps(c, w))
            << (c->label() ? c->label() : "(no label)") << " at " << c->x() << "," << c->y();
    }
}

#endif
