// For tests of windows on the desktop backend: wait until a window waits for the person,
// take its picture, reach its widgets to send them real key and mouse events, and compare
// a picture with a reference within a tolerance.
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <string>

namespace yeb::ui::qt::testing {

// Pictures that do not depend on the moment: no blinking caret, an inactive window drawn
// as an active one.
void steady_rendering();

// Runs f on the GUI thread and waits.
void on_gui(const std::function<void()>& f);

// Waits up to timeout_ms until the model's window with this title is shown and its
// thread waits for the person with nothing queued, or a dialog with this title is shown.
// looping false: a window whose thread runs no loop (a splash) is ready once shown.
bool wait_for(const std::string& title, int timeout_ms = 10000, bool looping = true);

// The window (or dialog) with this title as it is drawn now; a null image when none.
QImage grab(const std::string& title);

// GUI thread only: the top-level widget with this title, and a control's widget in it.
QWidget* top_level(const std::string& title);
QWidget* control(const std::string& title, const std::string& name);

// Closes every window shown as its close box would, and cancels every dialog (a test
// that lost its way ends).
void close_all();

struct Difference {
    bool same = false;
    double share = 0;  // of the pixels off by more than the tolerance
    std::string why;
};
// Same size, and at most max_share of the pixels differ by more than channel_tolerance
// in any colour channel.
Difference compare(const QImage& got, const QImage& want, int channel_tolerance = 40, double max_share = 0.01);

}  // namespace yeb::ui::qt::testing
