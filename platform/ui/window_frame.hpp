// The standard window frame every window procedure runs in: it takes over and clears
// the thread's request and response, ends the window at once while a message window is
// open, registers the procedure in the global threads table, calls the window hooks,
// translates the window, restores and saves its placement (per-user settings store),
// and runs the exit step exactly once: GLOBALRESPONSE := the response (2 unless the
// procedure completed its action), the threads-table entry removed.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/window.hpp"
#include "platform/ui/window_hooks.hpp"

namespace yeb::ui {

// YebWindowManagerClass: the window's placement and the manager's own events.
class WindowManager {
public:
    // false = the window may not open.
    bool init(Window& w, const std::string& procedure);
    // 1 = handled here (the procedure does not see it).
    int send_event(const Event& e);
    void restore_window_pos();
    void save_window_pos();
    // Settings key of the window's placement.
    std::string key() const;

private:
    Window* w_ = nullptr;
    std::string procedure_;
};

// WindowStateSaverClass: the tab shown last of the sheets given and the focused
// field, restored at the next opening.
class WindowStateSaver {
public:
    void init(Window& w, const std::string& key);
    void add_sheet(const std::string& sheet) { sheets_.push_back(sheet); }
    void save();
    void restore();

private:
    Window* w_ = nullptr;
    std::string key_;
    std::vector<std::string> sheets_;
};

// WindowResizerClass: controls placed in window coordinates keep their proportions
// when the window's size changes.
class WindowResizer {
public:
    void init(Window& w);
    void resize(int width, int height);

private:
    struct Rect {
        int x, y, w, h;
    };
    Window* w_ = nullptr;
    Placement base_;
    std::vector<Rect> rects_;
};

class WindowFrame {
public:
    WindowFrame(Window& w, std::string procedure);
    ~WindowFrame();
    WindowFrame(const WindowFrame&) = delete;
    WindowFrame& operator=(const WindowFrame&) = delete;

    // false = end at once with the default result (a message window is open, or the
    // hook CALLBACKONINIT answered 0). The exit step still runs.
    bool start();
    // The thread's request as start() found it.
    long request() const { return request_; }
    // Opens the window; false = it closes at once (the manager or the hook
    // CALLBACKAFTERWINDOWOPENING refused).
    bool open();
    // The next event for the procedure (hooks and the manager see it first); nullptr
    // once the window is closed.
    Event* accept();

    void set_response(long r) { response_ = r; }
    long response() const { return response_; }
    // The exit step; runs once (also from the destructor).
    void finish();

    Window& window() { return w_; }
    WindowManager& manager() { return manager_; }
    WindowStateSaver& state() { return state_; }
    const std::string& procedure() const { return ctx_.procedure; }

private:
    Window& w_;
    HookContext ctx_;
    WindowManager manager_;
    WindowStateSaver state_;
    long request_ = 0;
    long response_ = 2;
    bool started_ = false;
    bool hooks_started_ = false;
    bool opened_ = false;
    bool finished_ = false;
};

// Alternate row colours of a list, as the list appearance settings give them: with
// striping on, even rows take colour 2 as background and the others colour 1; off,
// every row takes colour 1.
void stripe_rows(Control& list, bool on, std::int32_t colour1, std::int32_t colour2);

}  // namespace yeb::ui
