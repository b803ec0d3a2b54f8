// A message as it reaches the user, and the presenters that show it. The message
// service installs one presenter for the process: a terminal presenter by default, a
// scripted one in tests, a window layer's own later.
#pragma once

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/exports/types.hpp"
#include "platform/msg/entry.hpp"

namespace yeb::msg {

enum Button : LONG { OK = 1, YES = 2, NO = 4, ABORT = 8, RETRY = 16, IGNORE = 32, CANCEL = 64 };

struct Message {
    ULONG number = 0;        // the number raised (entry.id is 999 for an unknown one)
    Entry entry;             // texts with every placeholder filled
    std::array<std::string, 4> args;  // %1..%4 as used
    bool standard_warning = false;
    LONG default_button = OK;  // always one button of entry.buttons
    LONG thread = 0;
};

// A notice shown without waiting (SHOWMESSAGE mode 1).
struct Notice {
    LONG number = 0;
    std::string text;   // the notice's text, placeholders filled
    std::string icon;
    std::array<std::string, 4> args;
};

class Presenter {
public:
    virtual ~Presenter() = default;
    // Shows the message and answers the button pressed (one of entry.buttons).
    virtual LONG present(const Message& m) = 0;
    virtual void show_notice(const Notice&) {}
    virtual void hide_notice(LONG /*number*/) {}
};

// Answers from a script, per message number (standard warnings under their own
// numbers), in order; a number without a scripted answer gets its default button.
// Records what it was shown.
class ScriptedPresenter : public Presenter {
public:
    void answer(ULONG number, LONG button, bool standard_warning = false);
    LONG present(const Message& m) override;
    void show_notice(const Notice& n) override;
    void hide_notice(LONG number) override;

    std::vector<Message> shown() const;
    std::vector<Notice> notices() const;  // notices now on screen
    void clear();

private:
    mutable std::mutex mu_;
    std::map<std::pair<bool, ULONG>, std::deque<LONG>> answers_;
    std::vector<Message> shown_;
    std::vector<Notice> notices_;
};

// Writes the message to stderr; a question is asked on stdin when it is a terminal,
// else the default button is taken.
class TerminalPresenter : public Presenter {
public:
    LONG present(const Message& m) override;
    void show_notice(const Notice& n) override;
    void hide_notice(LONG number) override;
};

// Polish caption of a button.
const char* button_caption(LONG button);

}  // namespace yeb::msg
