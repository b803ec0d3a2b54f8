// The GUI thread: one per process, started the first time a desktop backend is, and
// ended at exit. Everything that touches a widget runs there through run().
#pragma once

#include <functional>
#include <memory>
#include <string>

class QApplication;

namespace yeb::ui::qt {

class Gui {
public:
    // The process's GUI thread, started on first use; null (and *why) without a display.
    static Gui* instance(std::string* why = nullptr);

    // Runs f on the GUI thread and waits for it (at once when called from there).
    void run(const std::function<void()>& f);
    // Runs f on the GUI thread later, without waiting.
    void post(std::function<void()> f);
    bool on_gui_thread() const;
    // Ends the loop and the thread (their windows go with them); after it no backend
    // starts again. A program ends the GUI before it exits, while Qt's own objects
    // still stand.
    static void shutdown();

    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

private:
    Gui() = default;
    struct Impl;
    Impl* impl_ = nullptr;  // lives until exit
};

}  // namespace yeb::ui::qt
