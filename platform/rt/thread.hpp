// Runtime threads: numbers, the per-thread context, starting a procedure on a new
// thread, and each thread's mailbox of notifications and posted events.
//
// Numbers: the first thread that asks (the host's) is 1; every other thread gets the
// next number when it first asks or when rt::start creates it. A thread's context and
// mailbox live until the thread ends.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/exports/types.hpp"
#include "platform/rt/error_state.hpp"

namespace yeb::rt {

LONG thread_number();

// The calling thread's context. Other modules keep their own per-thread state in typed
// slots: `rt::context().slot<MyState>()` makes a T on first use; slots are destroyed
// with the thread, the last made first.
class ThreadContext {
public:
    ThreadContext() = default;
    ThreadContext(const ThreadContext&) = delete;
    ThreadContext& operator=(const ThreadContext&) = delete;
    ~ThreadContext();

    LONG request = 0;   // GLOBALREQUEST: 4 asks a list to select
    LONG response = 0;  // GLOBALRESPONSE: 1 chosen / done, 2 cancelled
    // The thread's last error (error_state.hpp); outlives the slots, whose owners may
    // still set it while they go.
    ErrorState error;

    template <class T>
    T& slot() {
        if (T* p = find_slot<T>()) return *p;
        auto owned = std::make_shared<T>();
        T& ref = *owned;
        slots_.emplace_back(std::type_index(typeid(T)), std::move(owned));
        return ref;
    }
    template <class T>
    T* find_slot() {
        for (auto& [type, ptr] : slots_)
            if (type == std::type_index(typeid(T))) return static_cast<T*>(ptr.get());
        return nullptr;
    }

private:
    std::vector<std::pair<std::type_index, std::shared_ptr<void>>> slots_;
};

ThreadContext& context();
LONG& GLOBALREQUEST();
LONG& GLOBALRESPONSE();

// Runs `fn` on a new thread; its number, or 0 when no thread could be made. The new
// thread's mailbox exists when start returns. An exception leaving `fn` is reported
// through the export exception reporter.
LONG start(std::function<void()> fn);
// Waits for a thread made by start; false when there is no such thread to wait for.
bool join(LONG thread);
// True while the thread with this number lives.
bool alive(LONG thread);
// Asks every thread made by start that still runs to close (notification 280) and waits a
// short while for them. Also run at the process's end; a host calls it before it returns
// from main, while everything the threads use still stands.
void end_started_threads();

// --- mailbox -----------------------------------------------------------------------
enum class EventKind { notification, posted };

struct Event {
    EventKind kind = EventKind::posted;
    LONG code = 0;    // notification code (280 forced log-out, 281, 19) or event (523, 1538)
    LONG param = 0;   // the notification's parameter
    LONG sender = 0;  // the sending thread
};

// NOTIFY and POST: false when the thread does not live.
bool notify(LONG thread, LONG code, LONG param = 0);
bool post(LONG thread, LONG event);

// The calling thread's next event, in order of arrival.
std::optional<Event> take_event();
Event wait_event();
std::optional<Event> wait_event_for(std::chrono::milliseconds timeout);
std::size_t pending_events();

}  // namespace yeb::rt
