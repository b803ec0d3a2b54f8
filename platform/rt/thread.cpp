#include "platform/rt/thread.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/exports/registry.hpp"

namespace yeb::rt {
namespace {

struct Mailbox {
    std::mutex mu;
    std::condition_variable cv;
    std::deque<Event> events;
};

struct Registry {
    std::mutex mu;
    LONG next = 1;
    std::map<LONG, std::shared_ptr<Mailbox>> mailboxes;
    std::map<LONG, std::thread> started;
};

// Never destroyed: a thread still running while the process exits retires its number here
// (and a thread never joined must not be destroyed joinable). What it leaves is the
// system's to take back.
Registry& registry() {
    static Registry& r = *new Registry;
    return r;
}

LONG new_number(std::shared_ptr<Mailbox>& box) {
    auto& r = registry();
    box = std::make_shared<Mailbox>();
    std::lock_guard lock(r.mu);
    const LONG n = r.next++;
    r.mailboxes.emplace(n, box);
    return n;
}

// The calling thread's identity; its destructor retires the number's mailbox.
struct Identity {
    LONG number = 0;
    std::shared_ptr<Mailbox> box;

    void ensure() {
        if (number == 0) number = new_number(box);
    }
    ~Identity() {
        if (number == 0) return;
        auto& r = registry();
        std::lock_guard lock(r.mu);
        r.mailboxes.erase(number);
    }
};

thread_local Identity t_identity;

Identity& identity() {
    t_identity.ensure();
    return t_identity;
}

std::shared_ptr<Mailbox> mailbox_of(LONG thread) {
    auto& r = registry();
    std::lock_guard lock(r.mu);
    auto it = r.mailboxes.find(thread);
    return it == r.mailboxes.end() ? nullptr : it->second;
}

bool deliver(LONG thread, Event ev) {
    auto box = mailbox_of(thread);
    if (!box) return false;
    ev.sender = thread_number();
    {
        std::lock_guard lock(box->mu);
        box->events.push_back(ev);
    }
    box->cv.notify_all();
    return true;
}

}  // namespace

LONG thread_number() { return identity().number; }

ThreadContext::~ThreadContext() {
    while (!slots_.empty()) slots_.pop_back();
}

ThreadContext& context() {
    thread_local ThreadContext ctx;
    return ctx;
}

ErrorState& error_state() { return context().error; }

LONG& GLOBALREQUEST() { return context().request; }
LONG& GLOBALRESPONSE() { return context().response; }

// At the process's end the threads made by start that still run are asked to close
// (notification 280 ends a window as cancelled) and waited for a short while, so that none
// still runs while the globals it uses are destroyed. One that does not end in time is
// left to the system.
void end_started_threads() {
    std::vector<std::pair<LONG, std::thread>> threads;
    {
        auto& r = registry();
        std::lock_guard lock(r.mu);
        for (auto& [n, t] : r.started) threads.emplace_back(n, std::move(t));
        r.started.clear();
    }
    for (auto& [n, t] : threads)
        if (t.joinable() && t.get_id() != std::this_thread::get_id()) notify(n, 280, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (auto& [n, t] : threads) {
        if (!t.joinable()) continue;
        if (t.get_id() == std::this_thread::get_id()) {
            t.detach();
            continue;
        }
        while (alive(n) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (alive(n))
            t.detach();
        else
            t.join();
    }
}

LONG start(std::function<void()> fn) {
    // Registered at the first start, after what the host set up before it: it runs before
    // those globals are destroyed.
    static const bool ends_at_exit = (std::atexit(end_started_threads), true);
    (void)ends_at_exit;
    thread_number();  // the starting thread is numbered before the thread it starts
    std::shared_ptr<Mailbox> box;
    const LONG n = new_number(box);
    auto& r = registry();
    auto body = [n, box, fn = std::move(fn)]() mutable {
        t_identity.number = n;
        t_identity.box = std::move(box);
        try {
            fn();
        } catch (const std::exception& e) {
            exports::report_exception("rt::start", e.what());
        } catch (...) {
            exports::report_exception("rt::start", "unknown exception");
        }
    };
    std::lock_guard lock(r.mu);
    try {
        r.started.emplace(n, std::thread(std::move(body)));
    } catch (const std::system_error&) {
        r.mailboxes.erase(n);
        return 0;
    }
    return n;
}

bool join(LONG thread) {
    std::thread t;
    {
        auto& r = registry();
        std::lock_guard lock(r.mu);
        auto it = r.started.find(thread);
        if (it == r.started.end()) return false;
        t = std::move(it->second);
        r.started.erase(it);
    }
    if (!t.joinable() || t.get_id() == std::this_thread::get_id()) {
        if (t.joinable()) t.detach();
        return false;
    }
    t.join();
    return true;
}

bool alive(LONG thread) { return mailbox_of(thread) != nullptr; }

bool notify(LONG thread, LONG code, LONG param) {
    return deliver(thread, Event{EventKind::notification, code, param, 0});
}

bool post(LONG thread, LONG event) {
    return deliver(thread, Event{EventKind::posted, event, 0, 0});
}

std::optional<Event> take_event() {
    auto& box = *identity().box;
    std::lock_guard lock(box.mu);
    if (box.events.empty()) return std::nullopt;
    Event ev = box.events.front();
    box.events.pop_front();
    return ev;
}

Event wait_event() {
    auto& box = *identity().box;
    std::unique_lock lock(box.mu);
    box.cv.wait(lock, [&] { return !box.events.empty(); });
    Event ev = box.events.front();
    box.events.pop_front();
    return ev;
}

std::optional<Event> wait_event_for(std::chrono::milliseconds timeout) {
    auto& box = *identity().box;
    std::unique_lock lock(box.mu);
    if (!box.cv.wait_for(lock, timeout, [&] { return !box.events.empty(); })) return std::nullopt;
    Event ev = box.events.front();
    box.events.pop_front();
    return ev;
}

std::size_t pending_events() {
    auto& box = *identity().box;
    std::lock_guard lock(box.mu);
    return box.events.size();
}

}  // namespace yeb::rt
