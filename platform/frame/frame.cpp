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
    std::atomic<bool> any{false};  // every procedure asks: spare it the case fold when none
};

Refusals& refusals() {
    static Refusals r;
    return r;
}

bool refused(std::string_view name) {
    auto& r = refusals();
    if (!r.any.load(std::memory_order_acquire)) return false;
    const std::string key = text::upper(name);
    std::lock_guard lock(r.mu);
    return r.names.count(key) != 0;
}

thread_local int t_depth = 0;

}  // namespace

QZProcedureManagerClass::~QZProcedureManagerClass() { ZAKONCZENIE(); }

void QZProcedureManagerClass::USTAWINFOPROCEDURY(std::string_view name) { name_ = std::string(name); }

LONG QZProcedureManagerClass::INICJALIZACJA() {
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
    started_ = open_ = true;
    ++t_depth;
}

void ProcedureFrame::close() {
    if (!open_) return;
    open_ = false;
    --t_depth;
}

void refuse(std::string_view name, bool on) {
    auto& r = refusals();
    std::string key = text::upper(name);
    std::lock_guard lock(r.mu);
    if (on) r.names.insert(std::move(key));
    else r.names.erase(key);
    r.any.store(!r.names.empty(), std::memory_order_release);
}

void clear_refusals() {
    auto& r = refusals();
    std::lock_guard lock(r.mu);
    r.names.clear();
    r.any.store(false, std::memory_order_release);
}

int open_depth() { return t_depth; }

}  // namespace yeb::frame
