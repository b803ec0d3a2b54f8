/*
 * Lets a procedure start unless its name is on a process-wide list, and counts the open frames of
 * each thread. Both frame classes ask refused() first and raise the count only when they start, so
 * a refused frame has nothing to close. The list is guarded by a mutex, with an atomic flag in
 * front that tells whether it holds any name.
 */
#include "platform/frame/frame.hpp"

#include <atomic>
#include <mutex>
#include <set>

#include "platform/text/polish.hpp"

namespace yeb::frame {
namespace {

struct Refusals {
    std::mutex mu;
    std::set<std::string> names;  // upper case
};

Refusals& refusals() {
    static Refusals r;
    return r;
}

// Every procedure asks: a constant-initialised flag spares it the case fold and the
// guard of the list's first use when nothing is refused.
std::atomic<bool> g_any_refused{false};

[[gnu::noinline, gnu::cold]] bool in_refusals(std::string_view name) {
    auto& r = refusals();
    const std::string key = text::upper(name);
    std::lock_guard lock(r.mu);
    return r.names.count(key) != 0;
}

bool refused(std::string_view name) {
    return g_any_refused.load(std::memory_order_acquire) && in_refusals(name);
}

// Per thread, so a manager object must be closed on the thread that started it, or two counts go
// wrong.
thread_local int t_depth = 0;

}  // namespace

QZProcedureManagerClass::~QZProcedureManagerClass() { ZAKONCZENIE(); }

void QZProcedureManagerClass::USTAWINFOPROCEDURY(std::string_view name) { name_ = std::string(name); }

LONG QZProcedureManagerClass::INICJALIZACJA() {
    // Starting an open frame again succeeds without counting it twice, as one close will end it.
    if (open_) return 1;
    if (refused(name_)) return 0;
    open_ = true;
    ++t_depth;
    return 1;
}

void QZProcedureManagerClass::ZAKONCZENIE() {
    if (!open_) return;
    open_ = false;
    --t_depth;
}

ProcedureFrame::ProcedureFrame(std::string_view name) {
    if (refused(name)) return;
    started_ = true;
    depth_ = &t_depth;
    ++*depth_;
}

void refuse(std::string_view name, bool on) {
    auto& r = refusals();
    std::string key = text::upper(name);
    std::lock_guard lock(r.mu);
    if (on) r.names.insert(std::move(key));
    else r.names.erase(key);
    // Stored under the lock so that the flag matches the list: with two names refused and one
    // released, it stays true.
    g_any_refused.store(!r.names.empty(), std::memory_order_release);
}

void clear_refusals() {
    auto& r = refusals();
    std::lock_guard lock(r.mu);
    r.names.clear();
    g_any_refused.store(false, std::memory_order_release);
}

int open_depth() { return t_depth; }

}  // namespace yeb::frame
