// The headless backend: tests open a window procedure and script what a person does
// ("type ?OperIdent ADMIN", "press ?AcceptButton", "select ?List 3", "post 280",
// "answer 2"), then read every control's state. Steps go to whichever window asks for
// input next (the innermost one); "answer" steps answer the next dialog. When the
// script runs out, the window asking is closed, as a person would close it.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/backend.hpp"
#include "platform/ui/window.hpp"

namespace yeb::ui {

struct Step {
    enum class Kind { Input, Notify, Post, Answer, Call };
    Kind kind = Kind::Input;
    Input input;
    int code = 0;
    long param = 0;
    std::string answer;  // Answer: a button bit, a colour, a path, an item number or "cancel"
    std::function<void(Window&)> call;
};

namespace step {
Step type(std::string control, std::string text);
Step press(std::string control);
Step select(std::string control, int n);
Step select_tab(std::string sheet, std::string tab);
Step mark(std::string control, int n);
Step focus(std::string control);
Step key(std::string list, int code, std::string ch = {});  // key::Char with the character
Step header(std::string list, int column, bool right = false);
Step close();
Step timer();
Step move(int x, int y, int width, int height);
Step notify(int code, long param = 0);  // into the thread's mailbox
Step event(int code);                   // a posted event into the thread's mailbox
Step answer(std::string a);
Step call(std::function<void(Window&)> f);  // runs with the window asking, for checks
}  // namespace step

// One line a step: "type ?X text...", "press ?X", "select ?X 3", "tab ?Sheet ?Tab2",
// "mark ?X 3", "focus ?X", "key ?L A" (a character) or "key ?L Delete" (Backspace, Enter,
// Delete, Menu, Ctrl+3, Ctrl+Shift+3), "header ?L 2 [right]", "close", "timer", "move 1,2,300,200", "notify 280 [param]"
// (also "post 280" for a notification, as the runtime's word), "event 523", "answer 2".
// Blank lines and lines starting with "#" are skipped. Throws std::invalid_argument.
std::vector<Step> parse_script(const std::string& text);

// A window as it was when it closed.
struct WindowSnapshot {
    std::string title;
    std::string focus;
    Placement placement;
    std::vector<Control> controls;
    const Control& operator[](std::string_view name) const;  // throws std::out_of_range
};

class HeadlessBackend : public Backend, private DialogService {
public:
    HeadlessBackend() = default;

    void script(std::vector<Step> steps);
    void script(const std::string& text) { script(parse_script(text)); }
    bool script_done();

    // What happened, one line each: "open <title>", "close <title>", "ignored <step>",
    // "message <caption>: <text> -> <button>", "colour ...", "file ...", "folder ...",
    // "popup ...", "beep".
    std::vector<std::string> log();
    // The last snapshot of the window with this title.
    WindowSnapshot snapshot(const std::string& title);
    // The message boxes shown, in order.
    std::vector<MessageBoxRequest> messages();

    void set_fonts(std::vector<std::string> fonts) { fonts_ = std::move(fonts); fonts_set_ = true; }
    // The application frame as a person resized it (1024 x 768 until then).
    void set_application_frame(FrameSize f);

    // Backend
    void open(Window& w) override;
    void close(Window& w) override;
    std::optional<Input> next_input(Window& w, int wait_ms) override;
    DialogService& dialogs() override { return *this; }
    void beep() override;
    bool real_time() const override { return false; }
    FrameSize application_frame() override;

private:
    // DialogService
    unsigned message_box(const MessageBoxRequest& r) override;
    bool choose_colour(ColourRequest& r) override;
    bool choose_file(FileRequest& r) override;
    bool choose_folder(FolderRequest& r) override;
    int popup_menu(const std::vector<std::string>& items) override;
    std::vector<std::string> font_list() override;

    bool take_answer(std::string& a);
    void note(std::string line);

    std::mutex m_;
    std::deque<Step> steps_;
    std::vector<std::string> log_;
    std::vector<WindowSnapshot> snapshots_;
    std::vector<MessageBoxRequest> messages_;
    std::vector<std::string> fonts_;
    bool fonts_set_ = false;
    FrameSize frame_;
    int idle_closes_ = 0;
};

}  // namespace yeb::ui
