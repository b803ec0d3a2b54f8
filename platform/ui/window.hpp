// A window: named controls in window order, the focus, window properties, and its
// event loop. A window procedure adds its controls, opens the window and asks for
// events until the loop ends:
//
//     Window w("Wybór bazy");
//     w.add(ControlKind::List, "?wybrana_baza");
//     w.open();
//     while (Event* ev = w.next_event()) { ... }
//
// The previous event's default action (a tab change, closing on the close box or on
// notification 280) happens when the next event is asked for, unless refuse() was
// called for it.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/control.hpp"
#include "platform/ui/event.hpp"

namespace yeb::ui {

class Backend;

// Notification that closes every window as cancelled (the forced log-out).
inline constexpr int kForcedLogout = 280;

struct Placement {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Placement&) const = default;
};

class Window {
public:
    explicit Window(std::string title, std::string id = {});
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    const std::string& title() const { return title_; }
    void set_title(std::string t) { title_ = std::move(t); }
    const std::string& id() const { return id_; }

    // Controls, in window order. Names compare without regard to case.
    Control& add(ControlKind kind, std::string name, std::string text = {}, std::string parent = {});
    Control* find(std::string_view name);
    const Control* find(std::string_view name) const;
    Control& operator[](std::string_view name);  // throws std::out_of_range
    const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }
    std::vector<const Control*> children(std::string_view parent) const;

    // The sheet's tabs in order, and the tab a control lies on ("" when none).
    std::vector<const Control*> tabs(std::string_view sheet) const;
    const Control* tab_of(const Control& c) const;
    const Control* sheet_of_tab(const Control& tab) const;
    // Enabled and visible with all its parents, on the tab shown: a person can reach it.
    bool usable(const Control& c) const;

    // Focus. select() while a validation of all controls runs ends that validation.
    const std::string& focus() const { return focus_; }
    void select(std::string_view name);
    // Shows tab n (1-based) of the sheet without a TabChanging event.
    void select_tab(std::string_view sheet, int n);

    // Named window properties ("Nazwa", "NazwaProcedury").
    void set_property(const std::string& name, std::string value) { properties_[name] = std::move(value); }
    std::string property(const std::string& name) const;

    Placement placement;
    std::string font_name;
    int font_size = 0;

    // Whether the loop takes the thread's mailbox (dialogs leave it to the window
    // under them).
    void set_takes_mail(bool on) { takes_mail_ = on; }

    // Timer in hundredths of a second; 0 = off.
    void set_timer(int hundredths) { timer_ = hundredths; }
    int timer() const { return timer_; }

    // Event loop.
    void open();  // on the current backend; the first event is OpenWindow
    bool is_open() const { return open_ && !closed_; }
    bool closing() const { return closed_; }
    Event* next_event();  // nullptr once the window is closed
    const Event* current() const { return has_current_ ? &current_ : nullptr; }
    void refuse();                   // the current event's default action does not happen
    void post(int code, long param = 0);  // an event to this window, after those waiting
    void validate_all();             // Accepted for each field, then Completed
    bool validating() const { return validating_; }
    void close();                    // the loop ends after the current event
    void beep();

    // What a person did; false when the window does not take it (unknown, disabled,
    // hidden, read-only or off the tab shown).
    bool apply(const Input& in);

    Backend* shown_on() const { return backend_.get(); }

private:
    void push(Event e) { pending_.push_back(std::move(e)); }
    void run_default(const Event& e);
    bool apply_type(Control& c, const std::string& text);

    std::string title_, id_;
    std::vector<std::unique_ptr<Control>> controls_;
    std::map<std::string, std::string> properties_;
    std::string focus_;
    int timer_ = 0;
    bool takes_mail_ = true;

    std::shared_ptr<Backend> backend_;
    std::deque<Event> pending_;
    Event current_;
    bool has_current_ = false;
    bool refused_ = false;
    bool validating_ = false;
    bool open_ = false;
    bool closed_ = false;
    long long next_tick_ms_ = 0;
};

// The calling thread's open windows, oldest first (what a screenshot of the screen shows).
std::vector<Window*> thread_windows();

// Case-insensitive comparison of control names (ASCII).
bool same_name(std::string_view a, std::string_view b);

}  // namespace yeb::ui
