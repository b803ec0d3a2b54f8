/*
 * Carries one login attempt from start to end and holds the card checks both login windows use.
 * run starts the frame, lets attempt decide without a window, opens the window only when that
 * leaves the matter open, and goes through finish in either case. The card under examination lives
 * in the thread's operator record buffer, so it has to be read before the checks, the policy or
 * the password editor use it. The outcome gathers in result_, which finish turns into the pause
 * and the frame's response.
 */
#include "procs/login/login_window.hpp"

#include "platform/db/session.hpp"
#include "platform/dictionary/company_tables.hpp"
#include "platform/dictionary/operators_tables.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/os/crypto.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "platform/store/settings.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/polish.hpp"
#include "procs/login/neighbours.hpp"
#include "procs/startup/administrator_records.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::login {

namespace {

// The longest password the editor takes after the policy refused one.
constexpr std::size_t kEditorChars = 16;

// Trims and upper-cases, so that "adm " and "ADM" share one count.
std::string failure_key(const std::string& ident) { return text::upper(text::clip(ident)); }

}  // namespace

dict::OpeKartyRec& card() { return db::thread_table<dict::OpeKartyRec>().rec; }

// The buffer is cleared before the read and again after a miss, so a failed read leaves no earlier
// operator's card for the later checks to find.
bool read_card(const std::string& ident) {
    auto& t = db::thread_table<dict::OpeKartyRec>();
    t.clear();
    t.rec.Ope_Ident = text::cut(ident, kIdentChars);
    if (!text::clip(ident).empty() && t.get(1)) return true;
    t.clear();
    return false;
}

bool logowanie_nt() {
    return shared::Grupa_konfiguracji::read([](const shared::Grupa_konfiguracji& g) { return g.LogowanieNT != 0; });
}

// The block is tested first, so a card that is both blocked and NT-only shows 1005 alone.
bool card_may_log_in(bool quiet) {
    const auto& c = card();
    if (c.Ope_Zablokowane > 0) {
        if (!quiet) msg::YEBERR(1005);
        return false;
    }
    if (c.Ope_TylkoNT != 0 && logowanie_nt()) {
        if (!quiet) msg::YEBERR(1006);
        return false;
    }
    return true;
}

// Without a NUL, find gives npos and the whole text is taken. "ADM  ", a NUL and "xyz" give "ADM".
std::string arg_text(const CString& s) { return std::string(text::clip(s.substr(0, s.find('\0')))); }

// A new ident starts from zero, so its first failure returns 1. The returned number goes straight
// to failure_delay_ms, which makes the fourth failure the first that can earn a pause.
int FailureCount::add(const std::string& ident) {
    std::lock_guard lock(mu_);
    return ++counts_[failure_key(ident)];
}

void FailureCount::forget(const std::string& ident) {
    std::lock_guard lock(mu_);
    counts_.erase(failure_key(ident));
}

void FailureCount::clear() {
    std::lock_guard lock(mu_);
    counts_.clear();
}

// --- the procedure ---------------------------------------------------------------------

LoginWindow::LoginWindow(CString& oper, CString& haslo, LONG handed, LONG as_mode, SHORT batch,
                         const char* procedure, const char* resource, FailureCount& failures)
    : oper_(oper), haslo_(haslo), handed_(handed), as_mode_(as_mode), batch_(batch), procedure_(procedure),
      window_("Rejestracja operatora", resource), frame_(window_, procedure), failures_(failures) {}

// The typed password is overwritten before the string gives its memory back.
LoginWindow::~LoginWindow() { os::wipe(password_); }

LONG LoginWindow::run() {
    remembered_ = store::GETCONFIGW(rt::APPLICATIONID.get(), "Logowanie_UstalUsera", "Oper_stary", 10);
    policy_.Init();
    if (!frame_.start()) {
        // A message window is open: no window, no check and no reconnection.
        frame_.finish();
        // finish is skipped on this path, so the Kill that matches Init has to be done here.
        policy_.Kill();
        return static_cast<LONG>(LoginResult::NotLoggedIn);
    }
    pm_.USTAWINFOPROCEDURY(procedure_);
    // INICJALIZACJA is called only when attempt asks for the window. If it answers 0, the window
    // stays closed and result_ keeps what attempt left in it.
    if (attempt() == Outcome::Window && pm_.INICJALIZACJA() != 0) open_window();
    finish();
    return static_cast<LONG>(result_);
}

bool LoginWindow::open_tables() {
    if (!db::open_tables<dict::FrmStrukturaRec, dict::OpeKartyRec, dict::StaKartyRec>()) {
        result_ = LoginResult::NotLoggedIn;
        return false;
    }
    // finish reads this flag: when the tables did not open, it neither disconnects them nor
    // rebuilds the connection texts.
    tables_open_ = true;
    return true;
}

bool LoginWindow::already_logged_in() {
    const shared::TGID op = shared::Grupa_konfiguracji::read([](const shared::Grupa_konfiguracji& g) { return g.OperatorGID; });
    // Both halves of the identifier must be non-zero to count as an operator. was_logged_in_ then
    // keeps finish from disconnecting the tables under the session already running.
    if (op.GIDTyp != 0 && op.GIDNumer != 0) {
        was_logged_in_ = true;
        result_ = LoginResult::LoggedIn;
        return true;
    }
    result_ = LoginResult::NotLoggedIn;
    return false;
}

void LoginWindow::let_in_before_window() {
    if (!card_may_log_in(batch_ != 0)) {
        result_ = LoginResult::MayNotLogIn;
        return;
    }
    // Reached only after the card has passed, so a refused card never gets into the configuration
    // group from here.
    policy_.UstawDaneOperatora();
    remember();
}

// Until this runs, remembered_ still holds the ident that run read from the settings.
void LoginWindow::remember() {
    remembered_ = text::cut(ident_, 10);
    static_cast<std::string&>(oper_) = std::string(text::clip(ident_));
    result_ = LoginResult::LoggedIn;
}

// Common end of every attempt whose frame started. The tables are let go before the connection
// texts are rebuilt, and the policy is released last.
void LoginWindow::finish() {
    if (tables_open_) {
        if (!was_logged_in_) neighbours().disconnect_login_tables();
        neighbours().set_connection_str();
    }
    if (result_ == LoginResult::WrongPassword || result_ == LoginResult::NoIdent) neighbours().pause(5000);
    pm_.ZAKONCZENIE();
    // Written after every outcome. An attempt that never reached remember puts back the value read
    // at the start.
    store::PUTCONFIGW(rt::APPLICATIONID.get(), "Logowanie_UstalUsera", "Oper_stary", 10, remembered_);
    if (result_ == LoginResult::LoggedIn) frame_.set_response(1);
    frame_.finish();
    policy_.Kill();
}

// The request value must be set before the list opens, because the list takes its mode from it. It
// goes back to 0 afterwards so that the next procedure does not inherit select mode.
LONG LoginWindow::pick_operator() {
    rt::GLOBALREQUEST() = 4;
    const LONG r = neighbours().operator_list();
    rt::GLOBALREQUEST() = 0;
    return r;
}

// The refusal is recorded before it is counted, so it is reported even while no pause is due yet.
// The -5 is the value of LoginResult::WrongPassword.
void LoginWindow::count_failure() {
    // Each wrong password typed is the administrator's to learn, not only the window's end.
    startup::record_refused_login(ident_, shared::Grupa_konfiguracji::read([](const auto& g) { return g.PolaczenieBazy.NazwaBazy.str(); }),
                                  -5);
    if (const int ms = failure_delay_ms(failures_.add(ident_)); ms > 0) neighbours().pause(ms);
}

void LoginWindow::clear_failures() { failures_.forget(ident_); }

// Works on a copy of password_, which is wiped once its text has been taken over. password_ and
// the control receive the buffer's text even after a cancel, so the return value alone tells
// whether the change holds.
bool LoginWindow::change_refused_password() {
    policy_.PokazBladHasla();
    std::string buf = password_;
    ZMIEN_HASLO_EDYCJA(buf, kEditorChars, 1);
    const bool confirmed = rt::GLOBALRESPONSE() == 1;
    password_ = std::string(text::clip(buf));
    os::wipe(buf);
    window_["?Haslo"].value = password_;
    if (!confirmed) return false;
    // The editor only fills the record buffer with the new digest and date; this put is what
    // stores them.
    if (!db::thread_table<dict::OpeKartyRec>().put()) {
        msg::YEBERR(6004, db::FERROR());
        return false;
    }
    return true;
}

// --- the window ------------------------------------------------------------------------

void LoginWindow::open_window() {
    ui::Window& w = window_;
    add_controls();
    w["?OperIdent"].value = ident_;
    // If the window cannot open, result_ stays as attempt left it.
    if (!frame_.open()) return;
    prepare();

    while (ui::Event* ev = frame_.accept()) {
        switch (ev->kind) {
        case ui::EventKind::OpenWindow:
            w.select(first_control());
            break;
        case ui::EventKind::Rejected:
            w.beep();
            w.select(ev->control);
            break;
        case ui::EventKind::Accepted:
            if (ui::same_name(ev->control, "?OperatorLookup")) {
                // Accepted also arrives while validate_all checks the controls. Without this test,
                // confirming the window would open the operator list.
                if (!ev->validating) look_up_operator();
            } else if (ui::same_name(ev->control, "?OperIdent")) {
                on_ident_accepted(ev->validating);
            } else if (ui::same_name(ev->control, "?Haslo")) {
                on_password_accepted();
            } else if (ui::same_name(ev->control, "?AcceptButton")) {
                // Only starts the controls' checks; confirm follows from the Completed event once
                // they have passed.
                w.validate_all();
            } else if (ui::same_name(ev->control, "?Cancel")) {
                w.close();
            }
            break;
        case ui::EventKind::Completed:
            confirm();
            break;
        default:
            break;
        }
    }
}

}  // namespace yeb::login
