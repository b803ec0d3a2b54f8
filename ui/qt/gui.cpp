/*
 * Runs a Qt application on a thread of its own and hands work to it from other threads. The first
 * successful call of instance starts the thread and waits until its application object exists; run
 * and post then queue functions on that object. shutdown ends the loop, after which run and post
 * do nothing and instance returns null. start_mutex guards the start and the end, while each Impl
 * has its own mutex for the moment its application goes.
 */
#include "ui/qt/gui.hpp"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "ui/qt/fonts.hpp"
#include "ui/qt/qt_backend.hpp"

namespace yeb::ui::qt {

struct Gui::Impl {
    std::thread thread;
    QApplication* app = nullptr;
    std::thread::id id;
    std::mutex m;
    std::condition_variable cv;
    std::atomic<bool> ended{false};  // after shutdown nothing runs there any more
};

namespace {

std::mutex start_mutex;
Gui* the_gui = nullptr;
bool start_failed = false;
std::string start_why;

// Qt says that the application object lives outside main(); here that is the design.
QtMessageHandler previous_handler = nullptr;
void quiet_handler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
    if (msg.contains(QLatin1String("was not created in the main() thread"))) return;
    if (previous_handler) previous_handler(type, ctx, msg);
}

}  // namespace

Gui* Gui::instance(std::string* why) {
    std::lock_guard lock(start_mutex);
    if (the_gui && !the_gui->impl_->ended) return the_gui;
    // A failed start is remembered: later calls skip the display test and report the same
    // start_why.
    if (start_failed || !display_available(&start_why)) {
        start_failed = true;
        if (why) *why = start_why;
        return nullptr;
    }
    auto* g = new Gui;
    g->impl_ = new Impl;
    std::mutex m;
    std::condition_variable cv;
    bool ready = false;
    g->impl_->thread = std::thread([g, &m, &cv, &ready] {
        // QApplication keeps references to argc and argv, so they are static and outlive this
        // function's frame.
        static int argc = 1;
        static char name[] = "yeb";
        static char* argv[] = {name, nullptr};
        previous_handler = qInstallMessageHandler(quiet_handler);
        auto* app = new QApplication(argc, argv);
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setFont(window_font(QString(), 0));
        // Windows close when their procedures say so, never because the last one did.
        QApplication::setQuitOnLastWindowClosed(false);
        {
            std::lock_guard l(m);
            g->impl_->app = app;
            g->impl_->id = std::this_thread::get_id();
            ready = true;
        }
        cv.notify_all();
        QApplication::exec();
        delete app;
        {
            std::lock_guard l(g->impl_->m);
            g->impl_->app = nullptr;
        }
        g->impl_->cv.notify_all();
        // The thread stays, idle, until the process ends: Qt's own objects that go at exit
        // still find the data it keeps for this thread.
        std::unique_lock l(g->impl_->m);
        g->impl_->cv.wait(l, [] { return false; });
    });
    g->impl_->thread.detach();
    {
        std::unique_lock l(m);
        cv.wait(l, [&] { return ready; });
    }
    the_gui = g;
    std::atexit(&Gui::shutdown);
    return g;
}

void Gui::shutdown() {
    std::lock_guard lock(start_mutex);
    Gui* gui = the_gui;
    if (!gui || gui->impl_->ended) return;
    // Set before the quit is queued, so that run and post turn away work that the ending loop
    // might not reach.
    gui->impl_->ended = true;
    QMetaObject::invokeMethod(gui->impl_->app, [] { QApplication::quit(); }, Qt::QueuedConnection);
    std::unique_lock l(gui->impl_->m);
    // Waits until the application is deleted, not just told to quit. The GUI thread must therefore
    // not call shutdown itself: it would wait here for its own loop.
    gui->impl_->cv.wait(l, [&] { return gui->impl_->app == nullptr; });
    start_failed = true;
    start_why = "the desktop has been closed";
}

bool Gui::on_gui_thread() const { return std::this_thread::get_id() == impl_->id; }

void Gui::run(const std::function<void()>& f) {
    if (impl_->ended) return;
    // A blocking queued call from the GUI thread would wait for itself, so f is called directly
    // there.
    if (on_gui_thread()) {
        f();
        return;
    }
    QMetaObject::invokeMethod(impl_->app, f, Qt::BlockingQueuedConnection);
}

void Gui::post(std::function<void()> f) {
    if (impl_->ended) return;
    QMetaObject::invokeMethod(impl_->app, std::move(f), Qt::QueuedConnection);
}

}  // namespace yeb::ui::qt
