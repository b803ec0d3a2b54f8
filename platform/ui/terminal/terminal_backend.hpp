// An interactive full-screen backend for a plain terminal (ncurses, wide characters):
// it draws any window of the model and its dialogs. Tab and Shift+Tab (or the arrow
// keys) move between controls, Left and Right change the tab of a sheet, Space presses
// a button, check or radio button, Enter presses the default button (a button with the
// focus: that one), Esc cancels, lists and drop lists scroll with the arrows and the
// page keys (Space marks a row of a multi-marking list; other characters, Backspace,
// Delete and Shift+F10 go to the list's procedure as keys).
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ui/backend.hpp"
#include "platform/ui/model_dialogs.hpp"

namespace yeb::ui {

class TerminalBackend : public Backend {
public:
    TerminalBackend();
    ~TerminalBackend() override;

    void open(Window& w) override;
    void close(Window& w) override;
    std::optional<Input> next_input(Window& w, int wait_ms) override;
    DialogService& dialogs() override { return dialogs_; }
    void beep() override;

private:
    struct Screen;
    void start_screen();
    void stop_screen();
    void draw(Window& w);
    std::optional<Input> key(Window& w, unsigned key, bool function_key);
    void move_focus(Window& w, int step);
    bool leave_field(Window& w);  // commits the field being edited; true when an input was queued

    std::mutex m_;
    std::unique_ptr<Screen> s_;
    int open_windows_ = 0;
    std::deque<Input> queued_;
    ModelDialogs dialogs_;
};

}  // namespace yeb::ui
