/*
 * Gives tests two views of the same windows: Qt widgets, touched only on the GUI thread, and the
 * model's views in the Registry, read under their locks. Titles join the two, and a dialog wins
 * over a window of the same title. wait_for polls both sides until a window is ready for input;
 * after that a test may take a picture with grab, judge it with compare or send events to a
 * widget.
 */
#include "ui/qt/qt_testing.hpp"

#include <QApplication>
#include <QDialog>
#include <QPalette>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "ui/qt/gui.hpp"
#include "ui/qt/views.hpp"

namespace yeb::ui::qt::testing {

namespace {

Gui& gui() {
    Gui* g = Gui::instance();
    if (!g) std::abort();  // the tests start the backend first
    return *g;
}

// Searches from the last registered view, so the newest of several windows with one title is
// found. The registry's lock is taken before the view's; taking them the other way round elsewhere
// could deadlock.
std::shared_ptr<View> view_titled(const std::string& title) {
    auto& r = Registry::get();
    std::lock_guard l(r.m);
    for (auto it = r.views.rbegin(); it != r.views.rend(); ++it) {
        std::lock_guard vl((*it)->m);
        if (!(*it)->closed && (*it)->title == title) return *it;
    }
    return nullptr;
}

}  // namespace

void on_gui(const std::function<void()>& f) { gui().run(f); }

void steady_rendering() {
    on_gui([] {
        QApplication::setCursorFlashTime(0);
        QPalette p = QApplication::palette();
        // Copies each active colour over its inactive twin, so that losing the focus does not
        // change a picture.
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto r = static_cast<QPalette::ColorRole>(role);
            p.setColor(QPalette::Inactive, r, p.color(QPalette::Active, r));
        }
        QApplication::setPalette(p);
    });
}

// Does not hop threads itself: callers wrap it in on_gui. The first visible match is kept unless a
// dialog turns up later in the list.
QWidget* top_level(const std::string& title) {
    const QString t = QString::fromStdString(title);
    // A dialog over a window of the same title is the one the person sees.
    QWidget* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == t && (!found || qobject_cast<QDialog*>(w))) found = w;
    return found;
}

QWidget* control(const std::string& title, const std::string& name) {
    auto v = view_titled(title);
    return v ? v->widget(name) : nullptr;
}

// Polls every 10 ms and returns false when the time is up. A dialog is looked for first because it
// has no view in the registry to report on.
bool wait_for(const std::string& title, int timeout_ms, bool looping) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < until) {
        bool dialog = false;
        on_gui([&] { dialog = qobject_cast<QDialog*>(top_level(title)) != nullptr; });
        if (dialog) {
            // One more round of the loop, so that the dialog is laid out.
            on_gui([] { QApplication::processEvents(); });
            return true;
        }
        if (auto v = view_titled(title)) {
            std::unique_lock l(v->m);
            // An empty queue alone is not enough: the thread may still be handling the last event.
            // Only waiting and empty together mean that earlier input has been dealt with.
            if (v->shown && (!looping || (v->waiting && v->inputs.empty()))) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void close_all() {
    on_gui([] {
        // Dialogs go first, as a thread blocked on its dialog cannot read the Close that is queued
        // for its window below.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
    });
    auto& r = Registry::get();
    std::lock_guard l(r.m);
    for (auto& v : r.views) v->push(Input{Input::Kind::Close});
}

QImage grab(const std::string& title) {
    QImage img;
    on_gui([&] {
        if (QWidget* w = top_level(title)) img = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    });
    return img;
}

// Pictures of different size fail without scaling. With the defaults a 200x100 picture has 20000
// pixels, so up to 200 may be off, and a channel is off from a difference of 41.
Difference compare(const QImage& got, const QImage& want, int channel_tolerance, double max_share) {
    Difference d;
    if (got.isNull() || want.isNull()) {
        d.why = got.isNull() ? "no picture taken" : "no reference picture";
        return d;
    }
    if (got.size() != want.size()) {
        d.why = "size " + std::to_string(got.width()) + "x" + std::to_string(got.height()) + ", reference " +
                std::to_string(want.width()) + "x" + std::to_string(want.height());
        return d;
    }
    // The rows are read below as 32-bit QRgb values, which this format guarantees.
    const QImage a = got.convertToFormat(QImage::Format_RGB32), b = want.convertToFormat(QImage::Format_RGB32);
    long off = 0;
    for (int y = 0; y < a.height(); ++y) {
        auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int dr = std::abs(qRed(pa[x]) - qRed(pb[x])), dg = std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                      db = std::abs(qBlue(pa[x]) - qBlue(pb[x]));
            if (std::max({dr, dg, db}) > channel_tolerance) ++off;
        }
    }
    // Neither side can be zero here, because null images were turned away above.
    d.share = static_cast<double>(off) / (static_cast<double>(a.width()) * a.height());
    d.same = d.share <= max_share;
    if (!d.same) d.why = std::to_string(off) + " pixels differ (" + std::to_string(d.share * 100) + "%)";
    return d;
}

}  // namespace yeb::ui::qt::testing
