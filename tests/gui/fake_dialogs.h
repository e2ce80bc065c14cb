// A scripted stand-in for the window's file choosers and messages: chooser
// answers are taken from a queue ("" once it is empty, as a cancel), and
// every request and message is recorded.
#ifndef TWIRLO_FAKE_DIALOGS_H
#define TWIRLO_FAKE_DIALOGS_H

#include <deque>
#include <string>
#include <vector>

#include "gui/dialogs.h"

struct fake_dialogs {
    struct request {
        std::string start_dir;
        std::string pattern;
        dialogs::chooser_type type;
        std::string title;
    };

    std::deque<std::string> answers;
    std::vector<request> requests;
    std::vector<std::string> messages;
    // Questions asked, and the answers to give (no once they run out).
    std::vector<std::string> questions;
    std::deque<bool> replies;

    // The seam handed to the window; it refers to this object.
    dialogs seam() {
        dialogs d;
        d.choose_file = [this](const std::string& dir, const std::string& pattern,
                               dialogs::chooser_type type, const std::string& title) {
            requests.push_back({dir, pattern, type, title});
            if (answers.empty()) return std::string();
            std::string name = answers.front();
            answers.pop_front();
            return name;
        };
        d.message = [this](const std::string& text) { messages.push_back(text); };
        d.ask = [this](const std::string& text, const std::string&, const std::string&) {
            questions.push_back(text);
            if (replies.empty()) return false;
            const bool yes = replies.front();
            replies.pop_front();
            return yes;
        };
        return d;
    }

    // The next chooser answers with this name.
    void answer(const std::string& name) { answers.push_back(name); }
};

#endif
