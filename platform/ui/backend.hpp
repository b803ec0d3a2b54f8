// A backend shows windows and hands their event loops what the person does. One
// backend serves the process; windows without an interactive backend (and every window
// in programming-interface mode) run on the hidden backend, which shows nothing and
// closes each window as cancelled.
#pragma once

#include <memory>
#include <optional>

#include "platform/ui/dialogs.hpp"
#include "platform/ui/event.hpp"

namespace yeb::ui {

class Window;

// The size of the application frame that windows are placed in.
struct FrameSize {
    int width = 1024, height = 768;
    bool operator==(const FrameSize&) const = default;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual void open(Window& w) = 0;
    virtual void close(Window& w) = 0;
    // The procedure changed the window: show it again.
    virtual void refresh(Window& w) { (void)w; }
    // The next thing the person did in `w`, waiting at most wait_ms; none when nothing came.
    virtual std::optional<Input> next_input(Window& w, int wait_ms) = 0;
    virtual DialogService& dialogs() = 0;
    virtual void beep() {}
    // Timers run on the clock (false: they fire only when the backend says so).
    virtual bool real_time() const { return true; }
    virtual FrameSize application_frame() { return {}; }
};

class HiddenBackend : public Backend {
public:
    void open(Window&) override {}
    void close(Window&) override {}
    std::optional<Input> next_input(Window&, int) override;
    DialogService& dialogs() override { return dialogs_; }
    bool real_time() const override { return false; }

private:
    SilentDialogs dialogs_;
};

// The backend windows run on (the hidden one in programming-interface mode).
std::shared_ptr<Backend> backend();
// Installs the process's backend (nullptr = the hidden one). With a backend the
// message service shows its messages through that backend's dialogs; without one it
// goes back to its own presenter.
void set_backend(std::shared_ptr<Backend> b);
// The installed backend, ignoring the programming-interface mode.
std::shared_ptr<Backend> installed_backend();

}  // namespace yeb::ui
