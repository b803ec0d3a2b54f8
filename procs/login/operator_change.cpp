/*
 * Changes the logged-in operator: an ident and password come from a registration window or from
 * the caller, then the current operator is logged out and the new one logged in. The window works
 * on a shared operator card buffer, which the ident entry or the list fills and which the password
 * and completion steps then read, so a card has to be read before its password is compared.
 * GLOBALRESPONSE carries the window's answer back to the change. If the new log-in fails, the
 * previous operator is logged in again, and if that fails too, force_end takes over.
 */
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/db/session.hpp"
#include "platform/dictionary/operators_tables.hpp"
#include "platform/dictionary/system_tables.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/error_manager.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/os/crypto.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "platform/rt/threads_table.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/polish.hpp"
#include "platform/time/time.hpp"
#include "platform/ui/window_frame.hpp"
#include "platform/ui/window_hooks.hpp"
#include "procs/exports.hpp"
#include "procs/login/login.hpp"
#include "procs/login/login_window.hpp"
#include "procs/login/neighbours.hpp"
#include "procs/login/operators.hpp"
#include "procs/login/retail_login.hpp"
#include "procs/startup/system_close.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::login {

namespace {

using Group = shared::Grupa_konfiguracji;

constexpr const char* kApiName = "API_ZmianaOperatora";
constexpr const char* kDesktop = "PulpitOperatora";
constexpr std::size_t kPasswordChars = 16;
// Larger than the 16 characters handed on at the end: PorownajHaslo is told the size of the
// window's buffer, not the length of the password.
constexpr std::size_t kCompareBuffer = 128;  // the windows' password, CSTRING(128)
constexpr std::size_t kEditorChars = 64;
constexpr std::int32_t kAcceptColour = 0x6CAC86;
constexpr std::int32_t kCancelColour = 0x3248C9;

// Holds the replaceable last step of a forced end. The default flushes the open output streams
// itself, because _Exit runs no destructors or atexit handlers and need not flush anything.
std::function<void(int)>& process_exit() {
    static std::function<void(int)> f = [](int status) {
        std::fflush(nullptr);
        std::_Exit(status);
    };
    return f;
}

// --- the registration windows ------------------------------------------------------------

class Registration {
public:
    // Keeps references to the caller's two strings, so both must outlive the object. They are read
    // once in run() and written back only in on_completed, which leaves them untouched after a
    // cancel.
    Registration(CString& ident, CString& password, bool retail)
        : ident_arg_(ident),
          password_arg_(password),
          retail_(retail),
          window_("Rejestracja operatora", retail ? "P10$ZmianaOperatora" : "P38$ZmianaOperatora"),
          frame_(window_, retail ? "RejestracjaOperatora_DETAL" : "RejestracjaOperatora") {}
    // The typed password is overwritten on every way out of the window, including a cancel and a
    // start that failed.
    ~Registration() { os::wipe(password_); }

    void run();

private:
    void add_controls();
    void prepare_password();
    void check_card();
    void on_ident(bool validating);
    void on_lookup();
    void on_password();
    void on_completed();
    // Whether the card buffer still belongs to the typed ident. The buffer can hold another card,
    // left by an earlier read or by the list, so this is asked before any card field is used for
    // the password. The entry takes 255 characters, hence the cut to the card's ident length; an
    // empty ident never matches.
    bool card_is_ident() const {
        return !ident_.empty() && text::equal_clipped(text::cut(ident_, kIdentChars), card().Ope_Ident);
    }

    CString& ident_arg_;
    CString& password_arg_;
    bool retail_;
    // Declared before frame_, which is constructed with a reference to it; members are built in
    // declaration order and destroyed in reverse.
    ui::Window window_;
    ui::WindowFrame frame_;
    LogowanieOperatoraClass policy_;
    std::string ident_, password_, last_ident_;
    // Result of the last check of the card. A refused or unknown card turns it off, and
    // on_completed then will not close the window with an answer of 1. check_card turns it on
    // again.
    bool card_accepted_ = true;
};

void Registration::add_controls() {
    ui::Window& w = window_;
    // Both layouts use the same names for the ident, password, lookup, accept and cancel controls,
    // so one set of handlers serves both. A name changed in one branch has to be changed in the
    // other and in run().
    w.set_property("NazwaProcedury", frame_.procedure());
    if (retail_) {
        w.add(ui::ControlKind::Prompt, "?PromptOperator", "&Operator:");
        w.add(ui::ControlKind::Entry, "?sOpeIdent").with_max(255).with_hint("Identyfikator operatora");
        w.add(ui::ControlKind::Prompt, "?PromptHaslo", "&Hasło:");
        w.add(ui::ControlKind::Entry, "?sHaslo").as_password().with_max(127).with_hint("Podaj hasło użytkownika");
        w.add(ui::ControlKind::Button, "?LookupOperator", "&Operator").with_hint("Wybór z listy");
        w.add(ui::ControlKind::Button, "?AcceptButton", "ZATWIERDŹ\r\nctrl+enter").as_default().colours.background =
            kAcceptColour;
        w.add(ui::ControlKind::Button, "?Cancel", "WYJŚCIE\r\nEsc").colours.background = kCancelColour;
        return;
    }
    w.add(ui::ControlKind::Sheet, "?CurrentTab");
    w.add(ui::ControlKind::Tab, "?TabOgolne", "Ogólne", "?CurrentTab");
    w.add(ui::ControlKind::Prompt, "?StringInformacje", "Podaj informacje identyfikujące operatora:", "?TabOgolne");
    w.add(ui::ControlKind::Button, "?LookupOperator", "&Operator", "?TabOgolne").with_hint("Wybór z listy");
    w.add(ui::ControlKind::Entry, "?sOpeIdent", "", "?TabOgolne").with_max(255).with_hint("Identyfikator operatora");
    w.add(ui::ControlKind::Prompt, "?PromptHaslo", "&Hasło:", "?TabOgolne");
    w.add(ui::ControlKind::Entry, "?sHaslo", "", "?TabOgolne").as_password().with_max(127).with_hint(
        "Podaj hasło użytkownika");
    w.add(ui::ControlKind::Button, "?AcceptButton", "Zatwierdź").as_default();
    w.add(ui::ControlKind::Button, "?Cancel", "Anuluj");
}

// A password typed for another ident is not kept; the entry takes what the card's password
// kind allows.
void Registration::prepare_password() {
    ui::Control& h = window_["?sHaslo"];
    const std::string id(text::clip(ident_));
    // Compared without trailing blanks, so going from "JAN" to "JAN " keeps the password, while
    // going from "JAN" to "EWA" clears both the member and the entry.
    if (id != last_ident_) {
        os::wipe(password_);
        h.value.clear();
    }
    h.picture = card_is_ident() && card().Ope_DataHasla == 0 ? "@s8" : "@s16";
    last_ident_ = id;
}

// Applies the rules that bar a card from this window, reporting the first one broken. It reads the
// card buffer, so the card must have been read or picked just before.
void Registration::check_card() {
    card_accepted_ = true;
    const dict::OpeKartyRec& c = card();
    if (c.Ope_Zablokowane > 0) {
        msg::YEBERR(1005);
        card_accepted_ = false;
        return;
    }
    // A card limited to the NT login is refused only while that login is switched on; with it off,
    // the card may be used with its password here.
    const bool nt = logowanie_nt();
    if (c.Ope_TylkoNT != 0 && nt) {
        msg::YEBERR(1006);
        card_accepted_ = false;
        return;
    }
    if (c.Ope_PracaTerminalowa != 0) {
        msg::YEBERR(30171);
        card_accepted_ = false;
    }
}

// Request 4 is the one under which the list lets Enter or a double click choose a row. The request
// is global, so it is put back to 0 before anything else can read it. A return of 1 means that a
// card was chosen and is in the buffer.
LONG pick_from_list() {
    rt::GLOBALREQUEST() = 4;
    const LONG r = neighbours().operator_list();
    rt::GLOBALREQUEST() = 0;
    return r;
}

// Handles the ident in two ways. When the user leaves the entry, an unknown ident opens the list
// and the card found is checked. While the whole window is being validated, no list or card
// message may interrupt, so an unknown ident only turns card_accepted_ off and takes the user back
// to the entry.
void Registration::on_ident(bool validating) {
    ui::Window& w = window_;
    ident_ = std::string(text::clip(w["?sOpeIdent"].value));
    if (!ident_.empty()) {
        if (!read_card(ident_)) {
            if (!validating) {
                // The typed ident stays in the card buffer for the list to start from.
                card().Ope_Ident = text::cut(ident_, kIdentChars);
                if (pick_from_list() == 1) {
                    ident_ = std::string(text::clip(card().Ope_Ident));
                    check_card();
                } else {
                    // Nothing was chosen, so the ident is emptied; card_is_ident then fails and
                    // the window cannot complete on the text that was typed.
                    ident_.clear();
                    w.select("?sOpeIdent");
                }
                w["?sOpeIdent"].value = ident_;
            } else {
                card_accepted_ = false;
                w.select("?sOpeIdent");
            }
        } else if (!validating) {
            check_card();
            if (!card_accepted_) w.select("?sOpeIdent");
        }
    }
    // Runs on every path, after the ident and card are settled, because the entry's length depends
    // on both.
    prepare_password();
    if (retail_ && !validating && card_is_ident() && card_accepted_) w.select("?sHaslo");
}

void Registration::on_lookup() {
    ui::Window& w = window_;
    if (pick_from_list() == 1) {
        ident_ = std::string(text::clip(card().Ope_Ident));
        w["?sOpeIdent"].value = ident_;
        check_card();
        w.select("?sHaslo");
    }
    prepare_password();
}

// Accepts the password in two steps: it must match the card, and then it must satisfy the policy.
// A password that matches but breaks the policy has to be replaced in the editor before the user
// can go on.
void Registration::on_password() {
    ui::Window& w = window_;
    ui::Control& h = w["?sHaslo"];
    password_ = h.value;
    // The comparison gets its own copy, so password_ stays as typed for the policy check and the
    // editor.
    std::string typed = password_;
    const bool match = card_is_ident() && PorownajHaslo(typed, kCompareBuffer);
    os::wipe(typed);
    if (!match) {
        w.select("?sHaslo");
        return;
    }
    if (policy_.SprawdzHaslo(password_) != 0) return;
    policy_.PokazBladHasla();
    std::string buf = password_;
    ZMIEN_HASLO_EDYCJA(buf, kEditorChars, 1);
    // The editor's answer is read at once and the global set back to 2. API_ZmianaOperatora tests
    // the same global for 1 after this window, and an answer left over from the editor must not be
    // taken for this window's.
    const bool confirmed = rt::GLOBALRESPONSE() == 1;
    rt::GLOBALRESPONSE() = 2;
    password_ = std::string(text::clip(buf));
    os::wipe(buf);
    h.value = password_;
    if (!confirmed) {
        w.select("?sHaslo");
        return;
    }
    // A date other than 0 also marks the password as the new kind: prepare_password then allows 16
    // characters instead of 8, and on_completed stops upper-casing it.
    card().Ope_DataHasla = time::TODAY();
    if (!db::thread_table<dict::OpeKartyRec>().put()) {
        msg::YEBERR(6004, db::FERROR());
        w.select("?sHaslo");
    }
}

void Registration::on_completed() {
    ui::Window& w = window_;
    // Nobody is handed to the log-in on an ident whose card was not accepted.
    if (!card_accepted_ || !card_is_ident()) {
        w.select("?sOpeIdent");
        return;
    }
    static_cast<std::string&>(ident_arg_) = text::cut(ident_, kIdentChars);
    // The entry takes up to 127 characters but 16 are handed on: of a 20-character text, the last
    // four are dropped.
    std::string pw = text::cut(w["?sHaslo"].value, kPasswordChars);
    // A card without a password date holds the old kind, handed on in capitals, so "tajne" becomes
    // "TAJNE". With a date set, the case is kept.
    if (card().Ope_DataHasla == 0) pw = text::upper(pw);
    static_cast<std::string&>(password_arg_) = pw;
    os::wipe(pw);
    frame_.set_response(1);
    w.close();
}

// Runs the window from start to finish. The policy is initialised only after the frame has
// started, which is why the early return finishes the frame but does not call Kill.
void Registration::run() {
    if (!frame_.start()) {
        frame_.finish();
        return;
    }
    policy_.Init();
    ui::Window& w = window_;
    add_controls();
    ident_ = arg_text(ident_arg_);
    password_ = arg_text(password_arg_);
    w["?sOpeIdent"].value = ident_;
    w["?sHaslo"].value = password_;
    // A preset ident needs its card in the buffer before prepare_password, which otherwise could
    // not tell which kind of password to expect.
    if (!ident_.empty()) read_card(ident_);
    if (frame_.open()) {
        prepare_password();
        while (ui::Event* ev = frame_.accept()) {
            switch (ev->kind) {
            case ui::EventKind::OpenWindow: w.select("?sOpeIdent"); break;
            case ui::EventKind::Rejected:
                w.beep();
                w.select(ev->control);
                break;
            case ui::EventKind::Accepted:
                if (ui::same_name(ev->control, "?LookupOperator")) {
                    if (!ev->validating) on_lookup();
                } else if (ui::same_name(ev->control, "?sOpeIdent")) {
                    on_ident(ev->validating);
                } else if (ui::same_name(ev->control, "?sHaslo")) {
                    on_password();
                } else if (ui::same_name(ev->control, "?AcceptButton")) {
                    // Accept does not close the window. It starts a validation of the controls,
                    // whose handlers run with the validating flag, and the window closes later, in
                    // on_completed.
                    w.validate_all();
                } else if (ui::same_name(ev->control, "?Cancel")) {
                    frame_.set_response(2);
                    w.close();
                }
                break;
            case ui::EventKind::Completed: on_completed(); break;
            default: break;
            }
        }
    }
    frame_.finish();
    policy_.Kill();
}

// --- the change ---------------------------------------------------------------------------

struct Change {
    // new_ident doubles as the outcome: after a failure it is set back to previous_ident, and the
    // caller's ident argument is filled from it.
    std::string new_ident, new_password, previous_ident;
    BYTE mode = 0;
    LONG result = 0;
};

// Whether the operator desktop and this change's own entry are all that is registered.
bool other_windows_open(bool retail) {
    auto& threads = rt::OGLOBALTHREADS();
    // This change's own entry is looked up first, and its window is zeroed even for retail, which
    // skips the count below.
    const bool own = threads.GETRECORD(kApiName);
    if (own) rt::GLOBALTHREADS().window = 0;
    if (retail) return false;
    std::size_t others = 0;
    for (const auto& e : threads.GETTHREADSQUEUE())
        if (text::compare_ci(text::clip(e.name), kDesktop) != 0) ++others;
    // The desktop is not counted, but the change's own entry is. With that entry two counted
    // threads pass and a third brings message 8124; without it one passes and a second is refused.
    if (others <= (own ? 2u : 1u)) return false;
    msg::YEBERR(8124);
    return true;
}

// The previous operator could not be brought back: the module cannot go on.
void force_end(BYTE mode) {
    // Capture is switched off first so that this error is handled in mode 0 rather than in the
    // capturing mode set for a change without a window.
    msg::OGE().SETCAPTUREMODE(0);
    msg::OGE().THROW(30170);
    if (mode == 2) {
        startup::ZAMKNIECIE_SYSTEMU();
        process_exit()(EXIT_FAILURE);
        // Reached when the exit function has been replaced by one that returns; the notification
        // below belongs to the other modes.
        return;
    }
    rt::notify(1, 280);
}

// Does the log-out and log-in in order. Cached rights go first, since they belong to the operator
// who is leaving. A log-out that fails ends the change there, with its code as the result and the
// previous ident restored.
void change_operator(Change& c) {
    clear_rights_cache();
    const LONG out = WylogujOperatora(1);
    if (out != 0) {
        msg::OGE().THROW(30169);
        c.new_ident = c.previous_ident;
        c.result = out;
        return;
    }
    if (ZalogujOperatora(c.new_ident, c.new_password, 1) == 0) {
        c.result = 0;
        return;
    }
    msg::OGE().THROW(30169);
    // Clears what the failed log-in may have left before the previous operator is brought back;
    // its code becomes the result.
    c.result = WylogujOperatora(0);
    c.new_ident = c.previous_ident;
    // The previous operator comes back without a password check, and keeps the password
    // typed at its own log-in.
    const std::string kept = rt::G_SOPEPASS.get();
    if (ZalogujOperatora(c.previous_ident, std::string(), 0) == 0) {
        rt::G_SOPEPASS.set(kept);
        return;
    }
    force_end(c.mode);
}

// Takes the language from the card of whoever is logged in now, so it must follow change_operator.
// After a failed change that is the restored operator. If the card cannot be read, the language
// stays as it was.
void switch_language() {
    const LONG number = Group::read([](const Group& g) { return g.OperatorGID.GIDNumer; });
    auto& t = db::thread_table<dict::OpeKartyRec>();
    if (db::open_table<dict::OpeKartyRec>() == nullptr) return;
    t.clear();
    t.rec.Ope_GIDNumer = number;
    if (t.get(0)) ui::translator().change_language(std::to_string(t.rec.Ope_Jezyk));
}

// Tells the other registered threads about the change. The calling thread is left out because it
// is still inside the change.
void notify_other_threads() {
    const LONG me = rt::thread_number();
    for (const auto& e : rt::OGLOBALTHREADS().GETTHREADSQUEUE()) {
        if (e.thread == me) continue;
        rt::post(e.thread, 523);
        rt::post(e.thread, 1538);
        rt::notify(e.thread, 281);
        rt::notify(e.thread, 19);
    }
}

}  // namespace

void set_process_exit(std::function<void(int status)> f) {
    // An empty function restores the default, since calling an empty std::function would throw in
    // the middle of a forced end.
    process_exit() = f ? std::move(f) : [](int status) {
        std::fflush(nullptr);
        std::_Exit(status);
    };
}

void RejestracjaOperatora(CString& ident, CString& password) { Registration(ident, password, false).run(); }
void RejestracjaOperatora_DETAL(CString& ident, CString& password) { Registration(ident, password, true).run(); }

// Mode 2 uses the ident and password passed in and shows no registration window; other modes ask
// for them. The result is 0 after a change or a cancelled window, 1 when other windows are open,
// and otherwise the code from change_operator. On return ident holds the outcome and password has
// been wiped.
LONG API_ZmianaOperatora(CString& ident, CString& password, BYTE mode) {
    Change c;
    c.mode = mode;
    const bool retail = is_retail_kind(Group::read([](const Group& g) { return g.RodzajAplikacji; }));
    {
        frame::ProcedureFrame f(kApiName);
        if (f) {
            c.new_ident = text::cut(arg_text(ident), kIdentChars);
            // Kept as given: the log-in compares by the new operator's own card, which
            // upper-cases only for a password of the old kind.
            c.new_password = text::cut(password.substr(0, password.find('\0')), kPasswordChars);
            c.previous_ident = std::string(text::clip(Group::read([](const Group& g) { return g.OperatorIdent.str(); })));
            if (db::open_table<dict::SystemYebRec>() != nullptr) {
                if (other_windows_open(retail)) {
                    c.result = 1;
                } else if (mode == 2) {
                    auto& oge = msg::OGE();
                    const LONG saved = oge.GETCAPTUREMODE();
                    oge.SETCAPTUREMODE(3);
                    change_operator(c);
                    // A forced end has switched capture off for its message; the caller's mode returns.
                    oge.SETCAPTUREMODE(saved);
                } else {
                    // Set to "not confirmed" beforehand, so a window that fails to start cannot
                    // leave an old 1 here and set off a change nobody confirmed.
                    rt::GLOBALRESPONSE() = 2;
                    CString id(c.new_ident), pw(c.new_password);
                    if (retail) RejestracjaOperatora_DETAL(id, pw);
                    else RejestracjaOperatora(id, pw);
                    if (rt::GLOBALRESPONSE() == 1) {
                        c.new_ident = text::cut(arg_text(id), kIdentChars);
                        // The password passed in is overwritten before the typed one replaces it,
                        // as assignment alone could leave the old characters in memory.
                        os::wipe(c.new_password);
                        c.new_password = text::cut(static_cast<std::string&>(pw), kPasswordChars);
                        os::wipe(static_cast<std::string&>(pw));
                        msg::SHOWMESSAGE(6000, 1, "", "Trwa zmiana operatora...", "", "Information");
                        if (rt::OGLOBALTHREADS().GETRECORD(kApiName)) rt::GLOBALTHREADS().window = 0;
                        change_operator(c);
                        switch_language();
                        notify_other_threads();
                        msg::SHOWMESSAGE(6000, 0);
                    }
                }
            }
        }
    }
    static_cast<std::string&>(ident) = c.new_ident;
    os::wipe(static_cast<std::string&>(password));
    os::wipe(c.new_password);
    if (!retail) rt::OGLOBALTHREADS().DELETERECORD(kApiName, 0);
    return c.result;
}

void ZmianaOperatora() {
    // Comes first because the change looks for its own thread entry under the API name, both to
    // count open windows and to delete the entry at the end.
    rt::OGLOBALTHREADS().CHANGEGTRECORD("ZmianaOperatora", kApiName);
    CString ident, password;
    API_ZmianaOperatora(ident, password, 1);
}

}  // namespace yeb::login

YEB_PROC_EXPORT("API_ZMIANAOPERATORA@FRSCRSCUC", yeb::login::API_ZmianaOperatora)
YEB_PROC_EXPORT("ZMIANAOPERATORA@F", yeb::login::ZmianaOperatora)
