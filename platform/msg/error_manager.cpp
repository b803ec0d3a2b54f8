/*
 * Turns message numbers into finished messages and either passes them on for delivery or collects
 * them. The catalogue, a vector with an index by number, is shared and guarded by mu_; the rest
 * lives in a per-thread record reached through mine() without a lock. A raise takes the error
 * state, composes the message, then checks the capture mode. SETERRORS has to come before the
 * THROW or SET it is meant for, and SETOPISY before GETTRESC.
 */
#include "platform/msg/error_manager.hpp"

#include <map>
#include <mutex>

#include "platform/msg/message_service.hpp"
#include "platform/rt/thread.hpp"

namespace yeb::msg {

struct ErrorManagerClass::ThreadState {
    LONG capture_mode = 0;
    std::optional<PendingError> pending;
    std::optional<ErrorState> kept;  // SETERRORS
    std::array<std::string, 4> descriptions;  // SETOPISY
    std::vector<Message> captured;
};

namespace {

// Ids aren't reused, as addresses can be, so a new manager can't pick up the thread record of a
// destroyed one.
std::atomic<std::uint64_t> g_next_id{1};

// The value type is void because ThreadState is private to the manager; the shared_ptr still
// remembers the right deleter.
struct ManagerStates {
    std::map<std::uint64_t, std::shared_ptr<void>> by_manager;
};

std::array<std::string, 4> args_of(std::string_view a1, std::string_view a2, std::string_view a3,
                                   std::string_view a4) {
    return {std::string(a1), std::string(a2), std::string(a3), std::string(a4)};
}

}  // namespace

ErrorManagerClass::ErrorManagerClass() : id_(g_next_id++) {}

// Creates the calling thread's record on first use. The cast holds because only this method stores
// into the map, and it stores a ThreadState.
ErrorManagerClass::ThreadState& ErrorManagerClass::mine() const {
    auto& states = rt::context().slot<ManagerStates>().by_manager;
    auto& p = states[id_];
    if (!p) p = std::make_shared<ThreadState>();
    return *static_cast<ThreadState*>(p.get());
}

// A state kept by SETERRORS is used once and goes before the live one. If code 5 was kept and 7
// came later, the first THROW quotes 5 and the next one 7.
ErrorState ErrorManagerClass::take_state() const {
    auto& t = mine();
    if (t.kept) {
        ErrorState s = std::move(*t.kept);
        t.kept.reset();
        return s;
    }
    return error_state();
}

void ErrorManagerClass::free_entries() {
    std::unique_lock lock(mu_);
    entries_.clear();
    index_.clear();
}

// Replacing in place keeps index_ valid and the order of first filling: adding 100, 200 and 100
// again leaves two entries, with 100 still first.
void ErrorManagerClass::add_entry(const Entry& e) {
    std::unique_lock lock(mu_);
    auto it = index_.find(e.id);
    if (it != index_.end()) {
        entries_[it->second] = e;
        return;
    }
    index_.emplace(e.id, entries_.size());
    entries_.push_back(e);
}

std::optional<Entry> ErrorManagerClass::find_entry(LONG id) const {
    std::shared_lock lock(mu_);
    auto it = index_.find(id);
    if (it == index_.end()) return std::nullopt;
    return entries_[it->second];
}

std::size_t ErrorManagerClass::entry_count() const {
    std::shared_lock lock(mu_);
    return entries_.size();
}

std::vector<Entry> ErrorManagerClass::entries() const {
    std::shared_lock lock(mu_);
    return entries_;
}

// Leaves the capture mode and the catalogue itself alone; free_entries empties the latter.
void ErrorManagerClass::INICJUJBLEDY() {
    auto& t = mine();
    t.pending.reset();
    t.kept.reset();
    t.descriptions = {};
    t.captured.clear();
}

// Looks in the catalogue, then in the built-in texts, then for entry 999. An unknown 7777 keeps
// m.number = 7777 while entry.id becomes 999, and its fourth argument is replaced by "7777".
Message ErrorManagerClass::compose(ULONG number, const std::array<std::string, 4>& args,
                                   const ErrorState& state) const {
    Message m;
    m.number = number;
    m.thread = rt::thread_number();
    m.args = args;
    const LONG id = static_cast<LONG>(number);
    std::optional<Entry> e = find_entry(id);
    if (!e) e = builtin_entry(id);
    if (!e) {
        // Unknown: entry 999 with the number as %4 and the caller's first three texts.
        e = find_entry(999);
        if (!e) e = builtin_entry(999);
        m.args[3] = std::to_string(number);
    }
    m.entry = *e;
    m.entry.text = fill_placeholders(e->text, m.args, state);
    m.entry.cause = fill_placeholders(e->cause, m.args, state);
    m.entry.remedy = fill_placeholders(e->remedy, m.args, state);
    m.entry.details = fill_placeholders(e->details, m.args, state);
    m.entry.extra_text = fill_placeholders(e->extra_text, m.args, state);
    m.default_button = default_button(m.entry.buttons, m.entry.default_button);
    return m;
}

// The error becomes pending before delivery, in capture mode too, so THROW() can raise it again. A
// collected message answers with its default button at once.
LONG ErrorManagerClass::THROW(LONG number, std::string_view a1, std::string_view a2,
                              std::string_view a3, std::string_view a4) {
    const auto args = args_of(a1, a2, a3, a4);
    ErrorState state = take_state();
    auto& t = mine();
    t.pending = PendingError{static_cast<ULONG>(number), args, state};
    Message m = compose(static_cast<ULONG>(number), args, state);
    if (t.capture_mode != 0) {
        const LONG b = m.default_button;
        t.captured.push_back(std::move(m));
        return b;
    }
    return detail::deliver(std::move(m));
}

// Uses the state stored with the error, not the current one, and leaves the error pending for
// further calls.
LONG ErrorManagerClass::THROW() {
    auto& t = mine();
    if (!t.pending) return 0;
    Message m = compose(t.pending->number, t.pending->args, t.pending->state);
    if (t.capture_mode != 0) {
        const LONG b = m.default_button;
        t.captured.push_back(std::move(m));
        return b;
    }
    return detail::deliver(std::move(m));
}

void ErrorManagerClass::SET(LONG number, std::string_view a1, std::string_view a2,
                            std::string_view a3, std::string_view a4) {
    ErrorState state = take_state();
    mine().pending = PendingError{static_cast<ULONG>(number), args_of(a1, a2, a3, a4), std::move(state)};
}

void ErrorManagerClass::SETOPISY(std::string_view a1, std::string_view a2, std::string_view a3,
                                 std::string_view a4) {
    mine().descriptions = args_of(a1, a2, a3, a4);
}

// Reads the live state directly, so a state kept by SETERRORS stays for the next THROW or SET.
std::string ErrorManagerClass::GETTRESC(LONG number) {
    const auto args = mine().descriptions;
    return compose(static_cast<ULONG>(number), args, error_state()).entry.text;
}

void ErrorManagerClass::SETERRORS() { mine().kept = error_state(); }

void ErrorManagerClass::SETCAPTUREMODE(LONG mode) { mine().capture_mode = mode; }

LONG ErrorManagerClass::GETCAPTUREMODE() const { return mine().capture_mode; }

std::optional<PendingError> ErrorManagerClass::pending() const { return mine().pending; }

void ErrorManagerClass::clear_pending() { mine().pending.reset(); }

std::vector<Message> ErrorManagerClass::captured() const { return mine().captured; }

void ErrorManagerClass::clear_captured() { mine().captured.clear(); }

ErrorManagerClass& GLOBALERRORS() {
    static ErrorManagerClass manager;
    return manager;
}

ErrorManagerClass& OGE() { return GLOBALERRORS(); }

}  // namespace yeb::msg
