/*
 * Settles an operator log-in from the arguments first and, when they are not enough, through the
 * window. attempt() ends in Decided, with the operator let in or refused, or in Window, after
 * which the handlers take over: the ident is accepted, then the password, and confirm() repeats
 * the checks before it closes the window. They share ident_, password_ and the thread's OpeKarty
 * record buffer, so the card of ident_ has to be read before a password is compared. In batch form
 * attempt() does not answer Window, and a failed check becomes a result code.
 */
#include <algorithm>
#include <string>

#include "platform/db/session.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/os/crypto.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/polish.hpp"
#include "platform/time/time.hpp"
#include "procs/login/login.hpp"
#include "procs/login/login_window.hpp"
#include "procs/login/neighbours.hpp"
#include "procs/login/nt_login.hpp"

namespace yeb::login {

namespace {

constexpr const char* kProcedure = "Logowanie_UstalUsera";
constexpr std::size_t kPasswordBuffer = 128;  // the window's password, CSTRING(128)

// Wrong passwords per ident, for the growing pause of the window.
FailureCount g_failures;

class LoginProcedure : public LoginWindow {
public:
    LoginProcedure(CString& oper, CString& haslo, LONG handed, LONG as_mode, SHORT batch)
        : LoginWindow(oper, haslo, handed, as_mode, batch, kProcedure, "P97$LOGINWINDOW", g_failures) {}
    ~LoginProcedure() override { os::wipe(copy_password_); }

private:
    Outcome attempt() override;
    // The typed password is kept for the other modules unless the log-in was handed over.
    void remember() override;

    void add_controls() override;
    void prepare() override;
    const char* first_control() const override { return text::clip(ident_).empty() ? "?OperIdent" : "?Haslo"; }
    void set_password_field();
    void check_login_kind(bool from_list);
    void look_up_operator() override;
    void on_ident_accepted(bool validating) override;
    void on_password_accepted() override;
    void confirm() override;

    std::string copy_ident_, copy_password_;
    bool nt_mode_ = false;
};

// Tries the sources in a fixed order: an operator already logged in, nt_login, then the ident and
// password of the arguments. Each stage either decides or leaves ident_ and password_ ready for
// the next one.
LoginProcedure::Outcome LoginProcedure::attempt() {
    if (!open_tables()) return Outcome::Decided;
    const std::string oper_arg = arg_text(oper_);
    const std::string haslo_arg = arg_text(haslo_);
    ident_ = oper_arg;
    password_ = haslo_arg;
    // Marked as handed over, such a call lets the nt_login path below finish without remember()
    // touching G_SOPEPASS.
    if (as_mode_ != 0 && haslo_arg.empty()) handed_ = 1;
    if (already_logged_in()) return Outcome::Decided;

    auto& n = neighbours();
    if (n.nt_login(ident_, nullptr) == 0) return Outcome::Decided;
    // nt_login works on ident_ in place and may leave it empty. The caller's ident is then put
    // back and tried once more, this time with the password.
    if (ident_.empty() && !oper_arg.empty()) {
        ident_ = oper_arg;
        n.nt_login(ident_, &password_);
    }
    // An ident still set here is let in without PorownajHaslo; its card supplies the block mark
    // and the operator's data. If no card can be read, the ordinary check below starts over.
    if (!ident_.empty()) {
        if (read_card(ident_)) {
            if (card().Ope_Zablokowane > 0) {
                if (batch_ == 0) msg::YEBERR(1005);
                result_ = LoginResult::MayNotLogIn;
                return Outcome::Decided;
            }
            policy_.UstawDaneOperatora();
            remember();
            return Outcome::Decided;
        }
    }

    // The remembered ident is a default for the interactive form, batch starts from an empty one,
    // and an ident in the arguments wins over both.
    if (as_mode_ == 0) ident_ = batch_ != 0 ? std::string() : std::string(text::clip(remembered_));
    if (!oper_arg.empty()) ident_ = oper_arg;

    const bool found = !ident_.empty() && read_card(ident_);
    // Emptying the ident as well sends the flow past the password checks, to NoIdent in batch or
    // to the window otherwise.
    if (!found) {
        ident_.clear();
        os::wipe(password_);
    } else if (!haslo_arg.empty()) {
        // A card without a password date holds the old kind of password, which is compared in
        // capitals: "abc" is tried as "ABC".
        password_ = card().Ope_DataHasla == 0 ? text::upper(haslo_arg) : haslo_arg;
    }
    if (batch_ != 0 && found && card().Ope_Zablokowane > 0) {
        result_ = LoginResult::MayNotLogIn;
        return Outcome::Decided;
    }
    // The handed-over mark survives only with a card and a matching password. Otherwise the call
    // goes on as an ordinary log-in and is judged by the checks below.
    if (handed_ != 0 && (!found || !PorownajHaslo(password_, kPasswordBuffer))) handed_ = 0;
    if (!ident_.empty() && handed_ != 0) {
        let_in_before_window();
        return Outcome::Decided;
    }
    if (!ident_.empty()) {
        if (password_.empty() && batch_ == 0) return Outcome::Window;
        if (!PorownajHaslo(password_, kPasswordBuffer)) {
            if (batch_ != 0) {
                result_ = LoginResult::WrongPassword;
                return Outcome::Decided;
            }
            return Outcome::Window;
        }
        // A matching password can still be refused by the policy. Batch ends there; the
        // interactive form shows the reason and opens the change edit, where GLOBALRESPONSE 1
        // means confirmed.
        if (policy_.SprawdzHaslo(password_) == 0) {
            if (batch_ != 0) {
                result_ = LoginResult::WrongPassword;
                return Outcome::Decided;
            }
            policy_.PokazBladHasla();
            std::string buf = password_;
            ZMIEN_HASLO_EDYCJA(buf, 64, 1);
            const bool confirmed = rt::GLOBALRESPONSE() == 1;
            password_ = std::string(text::clip(buf));
            os::wipe(buf);
            if (!confirmed) {
                result_ = LoginResult::WrongPassword;
                return Outcome::Decided;
            }
            // Today's date restarts the expiry count and, being nonzero, takes the card out of the
            // old password kind.
            card().Ope_DataHasla = time::TODAY();
            if (!db::thread_table<dict::OpeKartyRec>().put()) {
                msg::YEBERR(6004, db::FERROR());
                result_ = LoginResult::PasswordNotSaved;
                return Outcome::Decided;
            }
        }
        let_in_before_window();
        return Outcome::Decided;
    }
    if (batch_ != 0) {
        result_ = LoginResult::NoIdent;
        return Outcome::Decided;
    }
    return Outcome::Window;
}

void LoginProcedure::remember() {
    LoginWindow::remember();
    if (handed_ == 0) rt::G_SOPEPASS.set(text::cut(password_, 64));
}

// --- the window ------------------------------------------------------------------------

void LoginProcedure::add_controls() {
    ui::Window& w = window_;
    w.add(ui::ControlKind::Sheet, "?CurrentTab");
    w.add(ui::ControlKind::Tab, "?TabOgolne", "Ogólne", "?CurrentTab");
    w.add(ui::ControlKind::Prompt, "?String1", "Podaj informacje identyfikujące operatora:", "?TabOgolne");
    w.add(ui::ControlKind::Button, "?OperatorLookup", "&Operator", "?TabOgolne");
    w.add(ui::ControlKind::Entry, "?OperIdent", "", "?TabOgolne").with_max(255).with_hint("Identyfikator operatora");
    w.add(ui::ControlKind::Prompt, "?HasloPrompt", "&Hasło:", "?TabOgolne");
    w.add(ui::ControlKind::Entry, "?Haslo", "", "?TabOgolne")
        .as_password()
        .with_hint("Podaj hasło użytkownika")
        .with_message("Hasło operatora");
    w.add(ui::ControlKind::Button, "?AcceptButton", "Zatwierdź").as_default();
    w.add(ui::ControlKind::Button, "?Cancel", "Anuluj");
}

void LoginProcedure::prepare() {
    check_login_kind(false);
    set_password_field();
}

void LoginProcedure::set_password_field() {
    ui::Control& h = window_["?Haslo"];
    // prepared_ is the ident the field was last set up for. When it differs, the typed password
    // belonged to another operator and is wiped.
    if (std::string(text::clip(ident_)) != prepared_) {
        os::wipe(password_);
        h.value.clear();
    }
    // Eight characters only for a known operator whose password still has no date (the
    // old short passwords); until the operator is known the entry takes a full password.
    const bool known = !text::clip(ident_).empty() && text::compare_ci(text::clip(card().Ope_Ident), text::clip(ident_)) == 0;
    // The card buffer may still hold a different operator, which is why known compares idents
    // before the date is used. 127 characters is what a CSTRING(128) holds beside its terminator.
    if (nt_mode_) h.picture = "@s127";
    else h.picture = known && card().Ope_DataHasla == 0 ? "@s8" : "@s16";
    prepared_ = std::string(text::clip(ident_));
}

// Decides whether the typed text is an NT account. Only text with a backslash or "@" is looked up:
// an account match alone turns NT mode on, an ident match alone leaves it off, and when both match
// the user is asked, with answer 1 choosing NT.
void LoginProcedure::check_login_kind(bool from_list) {
    nt_mode_ = false;
    const std::string id(text::clip(ident_));
    if (!logowanie_nt() || from_list || id.find_first_of("\\@") == std::string::npos) return;
    db::Lease c;
    if (!c) return;
    auto exists = [&](const char* sql, const std::string& v) {
        db::Statement* st = c->prepare(sql);
        if (st == nullptr) return false;
        db::Param p(v);
        // The count is read before the reset, which ends the statement's result.
        bool any = st->execute({&p, 1}) && st->next_row() && st->get_int(0) > 0;
        st->reset();
        return any;
    };
    const bool is_ident = exists("SELECT COUNT(*) FROM YEB.OpeKarty WHERE Ope_Ident = ?", id);
    const bool is_account = exists("SELECT COUNT(*) FROM YEB.OpeKarty WHERE UPPER(Ope_NTKonto) = UPPER(?)", id);
    if (is_account && (!is_ident || KomunikatSposobLogowania() == 1)) nt_mode_ = true;
}

void LoginProcedure::look_up_operator() {
    if (pick_operator() == 1) ident_ = card().Ope_Ident;
    // The list uses 1 for a choice, but in this window 1 means logged in, so the answer is put
    // back to 2 until confirm() succeeds.
    frame_.set_response(2);
    window_["?OperIdent"].value = ident_;
    // An ident picked from the list is an ident even if it contains "@", so NT mode stays off.
    check_login_kind(true);
    set_password_field();
}

void LoginProcedure::on_ident_accepted(bool validating) {
    if (validating) return;
    ui::Window& w = window_;
    ident_ = std::string(text::clip(w["?OperIdent"].value));
    check_login_kind(false);
    // In NT mode the text is an account and not a card ident, so no card is looked up until
    // nt_login has answered in confirm().
    if (nt_mode_) {
        set_password_field();
        return;
    }
    bool found = false;
    if (!ident_.empty()) {
        found = read_card(ident_);
        if (!found) {
            const LONG r = pick_operator();
            frame_.set_response(r);
            if (r == 1) {
                ident_ = card().Ope_Ident;
                found = true;
                w["?OperIdent"].value = ident_;
            } else {
                // The typed identifier stays to be mended, and the user is told why.
                msg::YEBERR(30414, "Nie ma operatora o identyfikatorze " + ident_ + ".");
                ident_.clear();
                w.select("?OperIdent");
            }
        }
    }
    set_password_field();
    if (found && !card_may_log_in(false)) w.select("?OperIdent");
}

void LoginProcedure::on_password_accepted() {
    if (nt_mode_) return;
    ui::Control& h = window_["?Haslo"];
    password_ = h.value;
    const bool match = PorownajHaslo(password_, kPasswordBuffer);
    // For the old password kind the entry takes over what password_ holds after the comparison, so
    // confirm() reads that same text back.
    if (card().Ope_DataHasla == 0) h.value = password_;
    if (!match) {
        count_failure();
        window_.select("?Haslo");
    }
}

// Reads both entries afresh and repeats the checks, so the result does not depend on the accept
// handlers having run. The window closes only on the two paths that set response 1; other exits
// leave it open.
void LoginProcedure::confirm() {
    ui::Window& w = window_;
    ident_ = std::string(text::clip(w["?OperIdent"].value));
    password_ = w["?Haslo"].value;
    if (nt_mode_) {
        copy_ident_ = ident_;
        copy_password_ = password_;
        auto& n = neighbours();
        if (password_.empty() || n.nt_login(ident_, &password_) == 0) {
            ident_ = copy_ident_;
            if (frame_.response() != 2) msg::YEBERR(30414, kWrongData);
            return;
        }
        // nt_login succeeded without naming an operator: the typed values are restored and go
        // through the ordinary password check below. With a name, the card replaces that check.
        if (ident_.empty()) {
            ident_ = copy_ident_;
            password_ = copy_password_;
        } else {
            if (!read_card(ident_)) {
                msg::YEBERR(1010, "OpeKarty", "Błąd: " + db::FERROR() + " " + db::FILEERROR());
                ident_ = copy_ident_;
                return;
            }
            if (card().Ope_Zablokowane > 0) {
                if (batch_ == 0) msg::YEBERR(1005);
                return;
            }
            ident_ = card().Ope_Ident;
            policy_.UstawDaneOperatora();
            remember();
            frame_.set_response(1);
            w.close();
            return;
        }
    }
    // The card is read first so that the password is compared with this operator's. An unknown
    // ident and a wrong password count and are reported alike.
    if (!read_card(ident_) || !PorownajHaslo(password_, kPasswordBuffer)) {
        count_failure();
        msg::YEBERR(30414, kWrongData);
        return;
    }
    if (!card_may_log_in(false)) return;
    if (policy_.SprawdzHaslo(password_) == 0 && !change_refused_password()) return;
    // The failure count is dropped only after the password, the card and the policy have all
    // passed.
    clear_failures();
    policy_.UstawDaneOperatora();
    remember();
    frame_.set_response(1);
    w.close();
}

}  // namespace

// Three failures are free, then the pause doubles: the 4th gives 1000 ms, the 8th 1000 << 4 =
// 16000, and from the 9th on it is 30000. Cutting off at step 6 also keeps the shift from
// overflowing for large counts.
int failure_delay_ms(int failures) {
    if (failures <= 3) return 0;
    const int step = failures - 3;  // 1, 2, 4, 8 ... seconds, at most 30
    return step >= 6 ? 30000 : std::min(30000, 1000 << (step - 1));
}

void reset_failures() { g_failures.clear(); }

// Omitted options count as 0: not handed over, as_mode off, interactive.
LONG Logowanie_UstalUsera(CString& oper, CString& haslo, std::optional<LONG> handed_over,
                          std::optional<LONG> as_mode, std::optional<SHORT> batch) {
    LoginProcedure p(oper, haslo, handed_over.value_or(0), as_mode.value_or(0), batch.value_or(0));
    return p.run();
}

}  // namespace yeb::login
