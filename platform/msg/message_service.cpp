/*
 * Delivers composed messages to the user and answers with the button pressed. YEBERR,
 * STANDARDWARNING and, outside capture mode, the error manager's THROW end in detail::deliver,
 * which either stores the message (programming-interface mode) or runs the hook and the presenter.
 * Texts are filled before that by fill_placeholders. Static initialisers connect the exception
 * reporter and the table layer's warnings to this path. The presenter and the stored messages
 * share one mutex, which isn't held while a message is on screen.
 */
#include "platform/msg/message_service.hpp"

#include <atomic>
#include <mutex>
#include <set>

#include "platform/db/error.hpp"
#include "platform/exports/registry.hpp"
#include "platform/log/system_log.hpp"
#include "platform/msg/error_manager.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"

namespace yeb::msg {
namespace {

struct Service {
    std::mutex mu;
    std::shared_ptr<Presenter> presenter;
    std::vector<Message> api;
};

Service& service() {
    static Service s;
    return s;
}

std::atomic<ShownHook> g_hook{nullptr};
std::mutex g_recorded_mu;
std::set<ULONG> g_recorded;
// Per thread, so a message raised inside the hook doesn't call it again, while messages of other
// threads still do.
thread_local bool t_in_hook = false;

// Counts the message window as open for the duration of a scope.
struct WindowOpen {
    WindowOpen() { ++rt::G_OTWARTEOKNOYEBERR; }
    ~WindowOpen() { --rt::G_OTWARTEOKNOYEBERR; }
};

std::string named_value(const ErrorState& s, std::string_view name) {
    for (const auto& [n, v] : s.named)
        if (n == name) return v;
    return {};
}

std::array<std::string, 4> args_of(std::string_view a1, std::string_view a2, std::string_view a3,
                                   std::string_view a4) {
    return {std::string(a1), std::string(a2), std::string(a3), std::string(a4)};
}

// Reports an exception that reached an export: shown as a system error.
void report_to_user(const char* export_name, const char* what) {
    YEBERR(4001, std::string("Nieobsłużony wyjątek w procedurze ") + export_name + ".", what);
}

const bool g_reporter_installed = [] {
    exports::set_exception_reporter(&report_to_user);
    return true;
}();

// The table layer's standard warnings (36 after a failed open) are messages like any
// other: shown, or collected in programming-interface mode.
const bool g_table_warnings_connected = [] {
    db::set_warning_sink(
        [](std::int32_t number, std::string_view table) { return STANDARDWARNING(number, table); });
    return true;
}();

}  // namespace

// Makes one pass from left to right and doesn't scan inserted values again, so an argument
// containing "%1" is shown as it is. "%10" reads as %1 followed by 0.
std::string fill_placeholders(std::string_view text, const std::array<std::string, 4>& args,
                              const ErrorState& s) {
    struct Token {
        std::string_view name;
        std::string value;
    };
    // Code 5 with text "x" gives "(5) x"; code 0 gives the bare text.
    const std::string error =
        s.error_code != 0 ? "(" + std::to_string(s.error_code) + ") " + s.error_text : s.error_text;
    // Longer names first where one is the start of another.
    const Token tokens[] = {
        {"%ErrorText", s.error_text},
        {"%ErrorCode", std::to_string(s.error_code)},
        {"%Error", error},
        {"%FileErrorCode", s.file_error_code},
        {"%FileError", s.file_error},
        {"%File", s.file},
        {"%Field", s.field},
        {"%Message", s.message},
        {"%COMDesc", s.com_description},
        {"%1", args[0]},
        {"%2", args[1]},
        {"%3", args[2]},
        {"%4", args[3]},
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '%') {
            out += text[i++];
            continue;
        }
        const std::string_view rest = text.substr(i);
        // An unknown name gives nothing. Without a closing bracket the "%" is copied as ordinary
        // text.
        if (rest.starts_with("%[")) {
            const auto close = rest.find(']');
            if (close != std::string_view::npos) {
                out += named_value(s, rest.substr(2, close - 2));
                i += close + 1;
                continue;
            }
        }
        bool done = false;
        for (const auto& t : tokens)
            if (rest.starts_with(t.name)) {
                out += t.value;
                i += t.name.size();
                done = true;
                break;
            }
        if (!done) out += text[i++];
    }
    return out;
}

// Accepts wanted only if it is a single bit of the mask, else takes the lowest bit: for buttons
// 80, 64 stands, but 2 or 80 gives 80 & -80 = 16. An empty mask gives OK.
LONG default_button(BYTE buttons, BYTE wanted) {
    if (buttons == 0) return OK;
    if (wanted != 0 && (wanted & (wanted - 1)) == 0 && (buttons & wanted) != 0) return wanted;
    return buttons & -buttons;
}

void set_presenter(std::shared_ptr<Presenter> p) {
    auto& s = service();
    std::lock_guard lock(s.mu);
    s.presenter = std::move(p);
}

// The shared pointer keeps the presenter alive if another thread replaces it while a message is
// showing.
std::shared_ptr<Presenter> presenter() {
    auto& s = service();
    std::lock_guard lock(s.mu);
    if (!s.presenter) s.presenter = std::make_shared<TerminalPresenter>();
    return s.presenter;
}

void set_shown_hook(ShownHook hook) { g_hook = hook; }

std::vector<Message> api_messages() {
    auto& s = service();
    std::lock_guard lock(s.mu);
    return s.api;
}

void clear_api_messages() {
    auto& s = service();
    std::lock_guard lock(s.mu);
    s.api.clear();
}

void record_for_administrator(ULONG number) {
    std::lock_guard l(g_recorded_mu);
    g_recorded.insert(number);
}

// The administrator's record comes first, so it is written in programming-interface mode too,
// where nobody is asked and the default button is the answer.
LONG detail::deliver(Message m) {
    bool recorded = false;
    {
        std::lock_guard l(g_recorded_mu);
        // Standard warnings have numbers of their own, so warning 14 mustn't match a recorded
        // message 14.
        recorded = !m.standard_warning && g_recorded.count(m.number) != 0;
    }
    if (recorded)
        log::administrator_record("[" + std::to_string(m.number) + "] " + m.entry.text.substr(0, m.entry.text.find('|')));
    if (rt::GETQZAPIACTIVE() != 0) {
        const LONG b = m.default_button;
        auto& s = service();
        std::lock_guard lock(s.mu);
        s.api.push_back(std::move(m));
        return b;
    }
    auto p = presenter();
    // Covers both hook and presenter; the destructor lowers the count even if present throws.
    WindowOpen open;
    if (ShownHook hook = g_hook.load(); hook != nullptr && !t_in_hook) {
        t_in_hook = true;
        // A failing hook mustn't keep the message from the user, and t_in_hook has to be cleared
        // either way.
        try {
            hook(m);
        } catch (...) {
        }
        t_in_hook = false;
    }
    // With buttons 80 and default 64, an answer of 2 (not in the mask) or 80 (two bits) becomes
    // 64.
    const LONG b = p->present(m);
    // An answer that is not a button of the message counts as its default.
    if (b <= 0 || (b & (b - 1)) != 0 || (b & m.entry.buttons) == 0) return m.default_button;
    return b;
}

// Unlike THROW, ignores the capture mode and any state kept by SETERRORS, and leaves the pending
// error as it was.
LONG YEBERR(ULONG number, std::string_view a1, std::string_view a2, std::string_view a3,
            std::string_view a4) {
    return detail::deliver(GLOBALERRORS().compose(number, args_of(a1, a2, a3, a4), error_state()));
}

LONG YEBERR() {
    auto pending = GLOBALERRORS().pending();
    if (!pending) return 0;
    return detail::deliver(GLOBALERRORS().compose(pending->number, pending->args, pending->state));
}

// Doesn't consult the catalogue. The table is %1, the text %2, %3 is empty and %4 is the number,
// which kOtherWarning quotes.
LONG STANDARDWARNING(LONG number, std::string_view table, std::string_view text) {
    Message m;
    m.number = static_cast<ULONG>(number);
    m.standard_warning = true;
    m.thread = rt::thread_number();
    m.args = args_of(table, text, {}, std::to_string(number));
    const Entry e = *standard_warning_entry(number);
    const ErrorState& s = error_state();
    m.entry = e;
    m.entry.text = fill_placeholders(e.text, m.args, s);
    m.entry.cause = fill_placeholders(e.cause, m.args, s);
    m.entry.details = fill_placeholders(e.details, m.args, s);
    m.default_button = default_button(e.buttons, e.default_button);
    return detail::deliver(std::move(m));
}

// Mode 0 takes the notice away, any other shows it. Programming-interface mode ignores both.
void SHOWMESSAGE(LONG number, LONG mode, std::string_view a1, std::string_view a2,
                 std::string_view a3, std::string_view a4) {
    if (rt::GETQZAPIACTIVE() != 0) return;
    auto p = presenter();
    if (mode == 0) {
        p->hide_notice(number);
        return;
    }
    const auto args = args_of(a1, a2, a3, a4);
    const Message m = GLOBALERRORS().compose(static_cast<ULONG>(number), args, error_state());
    Notice n;
    n.number = number;
    n.text = m.entry.text;
    // The fourth argument serves twice, as %4 in the text and as the icon.
    n.icon = std::string(a4);
    n.args = args;
    p->show_notice(n);
}

}  // namespace yeb::msg
