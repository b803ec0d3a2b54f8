/*
 * Keeps the process-wide list of thread entries in a vector under one mutex, searched from the
 * front by thread number and name. Thread number 0 is turned into the caller's own number before
 * the lock is taken. Lookups hand out copies, into the caller's own buffer or a new vector, so no
 * reference into the vector leaves the lock. An entry stays until DELETERECORD removes it.
 */
#include "platform/rt/threads_table.hpp"

#include <algorithm>

#include "platform/rt/thread.hpp"

namespace yeb::rt {
namespace {

std::string_view clip(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

bool same_name(std::string_view a, std::string_view b) {
    a = clip(a);
    b = clip(b);
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // Folds ASCII letters only, so other bytes must match exactly.
        auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
        return up(x) == up(y);
    });
}

LONG resolve(LONG thread) { return thread == 0 ? thread_number() : thread; }

}  // namespace

void QZGlobalThreadsClass::ADDRECORD(const GlobalThreadRecord& record) {
    GlobalThreadRecord r = record;
    r.thread = resolve(r.thread);
    std::lock_guard lock(mu_);
    for (auto& e : entries_)
        if (e.thread == r.thread && same_name(e.name, r.name)) {
            // Assigned in place, so a re-registered entry keeps its position in GETTHREADSQUEUE.
            e = std::move(r);
            return;
        }
    entries_.push_back(std::move(r));
}

LONG QZGlobalThreadsClass::DELETERECORD(std::string_view name, LONG thread, LONG* removed) {
    const LONG t = resolve(thread);
    LONG n = 0;
    {
        std::lock_guard lock(mu_);
        // More than one entry can match, because relabelling may give two entries of a thread the
        // same name.
        n = static_cast<LONG>(std::erase_if(entries_, [&](const GlobalThreadRecord& e) {
            return e.thread == t && same_name(e.name, name);
        }));
    }
    if (removed != nullptr) *removed = n;
    return n;
}

bool QZGlobalThreadsClass::CHANGEGTRECORD(std::string_view name, std::string_view new_name) {
    const LONG t = thread_number();
    std::lock_guard lock(mu_);
    for (auto& e : entries_)
        if (e.thread == t && same_name(e.name, name)) {
            // Only the name changes; the other fields stay.
            e.name = std::string(new_name);
            return true;
        }
    GlobalThreadRecord r;
    r.thread = t;
    r.name = std::string(new_name);
    entries_.push_back(std::move(r));
    return false;
}

bool QZGlobalThreadsClass::GETRECORD(std::string_view name, LONG thread) {
    const LONG t = resolve(thread);
    std::lock_guard lock(mu_);
    for (const auto& e : entries_)
        if (e.thread == t && same_name(e.name, name)) {
            GLOBALTHREADS() = e;
            return true;
        }
    return false;
}

std::vector<GlobalThreadRecord> QZGlobalThreadsClass::GETTHREADSQUEUE() const {
    std::lock_guard lock(mu_);
    return entries_;
}

QZGlobalThreadsClass& OGLOBALTHREADS() {
    static QZGlobalThreadsClass table;
    return table;
}

GlobalThreadRecord& GLOBALTHREADS() { return context().slot<GlobalThreadRecord>(); }

}  // namespace yeb::rt
