// What the GUI thread keeps of each open window, and the queue of what the person did
// there, which the window's own thread takes.
#pragma once

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/window.hpp"
#include "ui/qt/fonts.hpp"

namespace yeb::ui::qt {

// A window's state as its thread last handed it over.
struct Snapshot {
    std::string title;
    std::string focus;
    Placement placement;
    std::string font_name;
    int font_size = 0;
    std::vector<Control> controls;
    static Snapshot of(const Window& w);
    const Control* find(const std::string& name) const;
};

struct View {
    const Window* model = nullptr;  // identity only: the GUI thread never reads it
    std::thread::id owner;

    // GUI thread only.
    QPointer<QWidget> top;
    std::map<std::string, QPointer<QWidget>> widgets;  // by lower-case control name
    Snapshot applied;
    bool syncing = false;
    std::map<std::string, bool> dirty;  // fields typed into and not yet left
    Placement reported;
    QFont font;
    DialogUnits du;

    // Any thread, under m.
    std::mutex m;
    std::string title;
    std::condition_variable cv;
    std::deque<Input> inputs;
    std::atomic<bool> waiting{false};  // its thread waits for the person, nothing queued
    std::atomic<bool> closed{false};
    std::atomic<bool> shown{false};

    void push(Input in) {
        {
            std::lock_guard l(m);
            inputs.push_back(std::move(in));
        }
        cv.notify_all();
    }
    QWidget* widget(const std::string& name) const;
};

// Every open view of the process, oldest first (any thread, under the lock).
struct Registry {
    std::mutex m;
    std::vector<std::shared_ptr<View>> views;
    static Registry& get();
    std::shared_ptr<View> of(const Window* w);
    // The newest open view of a thread (where its dialogs belong).
    std::shared_ptr<View> top_of(std::thread::id t);
};

std::string lower(std::string s);

}  // namespace yeb::ui::qt
