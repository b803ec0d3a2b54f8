// The desktop backend: every window of the model as Qt Widgets. The Qt event loop runs
// on a GUI thread of its own, started with the backend; the window threads of the model
// hand it their windows and take back what the person did, so a window opened from any
// thread is shown and its events reach that thread.
//
// Sizes given in the model are dialog units of the window's font (Tahoma 8 unless the
// window names another); a control without a size is laid out by the backend. Fonts the
// machine lacks are replaced by a free font of similar metrics (fonts.hpp).
#pragma once

#include <memory>
#include <string>

#include "platform/ui/backend.hpp"

namespace yeb::ui::qt {

class Gui;
class QtDialogs;

class QtBackend : public Backend {
public:
    // Starts the GUI thread; nullptr (and *why) when no display can be opened. create()
    // hands over a new backend for the caller to delete.
    static std::shared_ptr<QtBackend> start(std::string* why = nullptr);
    static QtBackend* create(std::string* why = nullptr);
    ~QtBackend() override;

    void open(Window& w) override;
    void close(Window& w) override;
    void refresh(Window& w) override;
    std::optional<Input> next_input(Window& w, int wait_ms) override;
    DialogService& dialogs() override;
    void beep() override;

    struct Views;  // the views of this backend's windows

private:
    QtBackend() = default;
    void sync(Window& w);

    Gui* gui_ptr_ = nullptr;  // the process's: it outlives every backend
    std::unique_ptr<Views> views_;
    std::unique_ptr<QtDialogs> dialogs_;
};

// Whether a display is there for the desktop backend (DISPLAY reaches an X server, or
// WAYLAND_DISPLAY is set and Qt has its Wayland plugin); *why says what is missing.
bool display_available(std::string* why = nullptr);

}  // namespace yeb::ui::qt

// The entry point the host binds when it loads the backend at run time: a new backend
// (delete it through Backend) or null with the cause in why (up to why_size bytes).
extern "C" yeb::ui::Backend* yeb_ui_qt_create(char* why, unsigned long why_size);
// Ends the GUI thread; a program calls it before it exits (after its last window).
extern "C" void yeb_ui_qt_shutdown();
