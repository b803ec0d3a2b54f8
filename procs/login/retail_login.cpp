/*
 * Decides who logs in for the retail login, without a window where it can. attempt() tries the
 * identifier of the person running the program, then the ident and password handed in, and asks
 * for the window when neither settles it. In the window the ident handler loads a card, the
 * password handler compares against it and confirm() completes the login. All of them share
 * ident_, password_ and the thread's card buffer, and card_read_ tells whether that buffer may be
 * trusted to belong to ident_.
 */
#include "procs/login/retail_login.hpp"

#include <string>

#include "platform/msg/message_service.hpp"
#include "platform/os/crypto.hpp"
#include "platform/text/fixed.hpp"
#include "procs/login/login.hpp"
#include "procs/login/login_window.hpp"
#include "procs/login/neighbours.hpp"

namespace yeb::login {

namespace {

constexpr const char* kProcedure = "Logowanie_UstalUsera_DETAL";
constexpr std::size_t kPasswordChars = 16;  // CSTRING(17)
// The 16 characters and the closing NUL, the size PorownajHaslo is given.
constexpr std::size_t kPasswordBuffer = 17;
constexpr std::int32_t kAcceptColour = 7122054;
constexpr std::int32_t kCancelColour = 3295433;

// Wrong passwords typed per ident, for the growing pause after repeated failures.
FailureCount g_failures;

// Remembering the operator (ZapamietajOperatora_DETAL) leaves G_SOPEPASS as it was.
class RetailLogin : public LoginWindow {
public:
    RetailLogin(CString& oper, CString& haslo, LONG handed, LONG as_mode, SHORT batch)
        : LoginWindow(oper, haslo, handed, as_mode, batch, kProcedure, "P13$LOGINWINDOW", g_failures) {}

private:
    Outcome attempt() override;
    Outcome compare_before_window();

    void add_controls() override;
    void prepare() override { set_password_field(); }
    const char* first_control() const override { return "?OperIdent"; }
    void set_password_field();
    void look_up_operator() override;
    void on_ident_accepted(bool validating) override;
    void on_password_accepted() override;
    void confirm() override;

    bool card_read_ = false;  // the record buffer holds the card of ident_
};

// Returns Decided when the login is settled, for better or worse, and Window when someone has to
// type. A batch call never gets as far as Window.
RetailLogin::Outcome RetailLogin::attempt() {
    if (!open_tables()) return Outcome::Decided;
    const std::string oper_arg = arg_text(oper_);
    const std::string haslo_arg = arg_text(haslo_);
    // In this mode a missing password counts as a login handed over, but the flag still has to
    // survive the password comparison further down.
    if (as_mode_ != 0 && haslo_arg.empty()) handed_ = 1;
    if (already_logged_in()) return Outcome::Decided;

    // The person running the program, by its identifier only.
    std::string nt_ident;
    if (neighbours().nt_login(nt_ident, nullptr) == 0) return Outcome::Decided;
    // A card under this identifier settles the login without looking at the arguments: a blocked
    // card is refused, any other sets the operator's data.
    if (!nt_ident.empty() && read_card(nt_ident)) {
        ident_ = std::string(text::clip(card().Ope_Ident));
        if (card().Ope_Zablokowane > 0) {
            if (batch_ == 0) msg::YEBERR(1005);
            result_ = LoginResult::MayNotLogIn;
            return Outcome::Decided;
        }
        policy_.UstawDaneOperatora();
        remember();
        return Outcome::Decided;
    }

    // An ident in the argument beats the remembered one. A batch call starts from an empty ident,
    // so it cannot slip in under the operator remembered from an earlier login.
    if (as_mode_ == 0) ident_ = batch_ != 0 ? std::string() : std::string(text::clip(remembered_));
    if (!oper_arg.empty()) ident_ = oper_arg;
    ident_ = text::cut(ident_, kIdentChars);
    if (!haslo_arg.empty()) password_ = text::cut(haslo_arg, kPasswordChars);

    card_read_ = read_card(ident_);
    if (!card_read_) ident_.clear();

    // The flag is dropped when the card is missing or the password does not match. card_read_ is
    // tested first because without it the buffer does not hold the card to compare with.
    if (handed_ != 0 && (!card_read_ || !PorownajHaslo(password_, kPasswordBuffer))) handed_ = 0;
    if (!ident_.empty() && handed_ != 0) {
        let_in_before_window();
        return Outcome::Decided;
    }
    // A batch call comes here even with an empty password, since it must end with a result and not
    // with a window.
    if (!ident_.empty() && (!password_.empty() || batch_ != 0)) return compare_before_window();
    if (batch_ != 0) {
        result_ = LoginResult::NoIdent;
        return Outcome::Decided;
    }
    return Outcome::Window;
}

// A wrong password ends a batch call but otherwise leads to the window for another try. A matching
// one that the policy refuses ends the login in both cases; just the message is left out in batch.
RetailLogin::Outcome RetailLogin::compare_before_window() {
    if (!PorownajHaslo(password_, kPasswordBuffer)) {
        if (batch_ != 0) {
            result_ = LoginResult::WrongPassword;
            return Outcome::Decided;
        }
        return Outcome::Window;
    }
    if (policy_.SprawdzHaslo(password_) == 0) {
        if (batch_ == 0) policy_.PokazBladHasla();
        result_ = LoginResult::WrongPassword;
        return Outcome::Decided;
    }
    let_in_before_window();
    return Outcome::Decided;
}

// --- the window ------------------------------------------------------------------------

void RetailLogin::add_controls() {
    // The handlers find the entries by these names, so a renamed control must be renamed there
    // too.
    ui::Window& w = window_;
    w.set_property("Nazwa", "");
    w.set_property("NazwaProcedury", kProcedure);
    w.add(ui::ControlKind::Prompt, "?PromptOperator", "&Operator:");
    w.add(ui::ControlKind::Entry, "?OperIdent").with_picture("@s8").with_hint("Identyfikator operatora");
    w.add(ui::ControlKind::Prompt, "?HasloPrompt", "&Hasło:");
    w.add(ui::ControlKind::Entry, "?Haslo")
        .as_password()
        .with_picture("@s16")
        .with_hint("Podaj hasło użytkownika")
        .with_message("Hasło operatora");
    w.add(ui::ControlKind::Button, "?OperatorLookup", "&Operator");
    w.add(ui::ControlKind::Button, "?AcceptButton", "ZATWIERDŹ\r\nctrl+enter").as_default().colours.background =
        kAcceptColour;
    w.add(ui::ControlKind::Button, "?Cancel", "WYJŚCIE\r\nEsc").colours.background = kCancelColour;
}

// UstawPoleHasla_DETAL
void RetailLogin::set_password_field() {
    // prepared_ is the ident the entry was last set up for. When it differs from the current one,
    // the typed password is dropped, so text meant for one operator is not tried on another.
    ui::Control& h = window_["?Haslo"];
    if (std::string(text::clip(ident_)) != prepared_) {
        os::wipe(password_);
        h.value.clear();
    }
    // A card of the older format, with password date 0, takes 8 characters; a newer card, or no
    // card at all, takes 16.
    h.picture = card_read_ && card().Ope_DataHasla == 0 ? "@s8" : "@s16";
    prepared_ = std::string(text::clip(ident_));
}

// When nothing is picked, ident_ and card_read_ stay as they were and the entry goes back to the
// last ident taken over.
void RetailLogin::look_up_operator() {
    if (pick_operator() == 1) {
        ident_ = text::cut(std::string(text::clip(card().Ope_Ident)), kIdentChars);
        card_read_ = read_card(ident_);
    }
    frame_.set_response(2);
    window_["?OperIdent"].value = ident_;
    set_password_field();
}

void RetailLogin::on_ident_accepted(bool validating) {
    ui::Window& w = window_;
    ident_ = text::cut(std::string(text::clip(w["?OperIdent"].value)), kIdentChars);
    // Reset before the read, so an emptied ident does not keep the card of the one before it.
    card_read_ = false;
    if (!ident_.empty()) {
        card_read_ = read_card(ident_);
        if (!card_read_) {
            // An unknown ident opens the operator list. If that brings no card either, the ident
            // is cleared and the cursor returns to its entry.
            const LONG r = pick_operator();
            frame_.set_response(r);
            if (r == 1) {
                ident_ = text::cut(std::string(text::clip(card().Ope_Ident)), kIdentChars);
                card_read_ = read_card(ident_);
            }
            if (!card_read_) {
                ident_.clear();
                w.select("?OperIdent");
            }
            w["?OperIdent"].value = ident_;
        }
    }
    set_password_field();
    if (card_read_ && !card_may_log_in(false)) {
        w.select("?OperIdent");
        return;
    }
    // Enter in the ident moves on to the password.
    if (card_read_ && !validating) w.select("?Haslo");
}

void RetailLogin::on_password_accepted() {
    ui::Control& h = window_["?Haslo"];
    password_ = text::cut(h.value, kPasswordChars);
    const bool match = card_read_ && PorownajHaslo(password_, kPasswordBuffer);
    // PorownajHaslo has put the password into upper case for such a card. Writing it back lets
    // confirm(), which reads the entry again, get the same form.
    if (card_read_ && card().Ope_DataHasla == 0) h.value = password_;
    // The comparison for the window happens in this handler; confirm() makes none of its own.
    if (!match) {
        count_failure();
        window_.select("?Haslo");
    }
}

// ZatwierdzLogowanie_DETAL
void RetailLogin::confirm() {
    ui::Window& w = window_;
    // A validation over an empty ident checked no card: nobody is let in on that.
    if (!card_read_ || ident_.empty()) {
        msg::YEBERR(30414, kWrongData);
        w.select("?OperIdent");
        return;
    }
    password_ = text::cut(w["?Haslo"].value, kPasswordChars);
    // A password the policy refuses can still be replaced on the spot; if that is not done, the
    // window stays open and nothing of the login is recorded.
    if (policy_.SprawdzHaslo(password_) == 0 && !change_refused_password()) return;
    clear_failures();
    policy_.UstawDaneOperatora();
    remember();
    frame_.set_response(1);
    w.close();
}

}  // namespace

// Arguments left out count as 0: nothing handed over, no special mode, no batch. The object lives
// for one call, while g_failures outlasts it.
LONG Logowanie_UstalUsera_DETAL(CString& oper, CString& haslo, std::optional<LONG> handed_over,
                                std::optional<LONG> as_mode, std::optional<SHORT> batch) {
    RetailLogin p(oper, haslo, handed_over.value_or(0), as_mode.value_or(0), batch.value_or(0));
    return p.run();
}

}  // namespace yeb::login
