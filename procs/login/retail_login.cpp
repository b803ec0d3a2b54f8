#include "procs/login/retail_login.hpp"

#include <map>
#include <mutex>
#include <string>

#include "platform/db/session.hpp"
#include "platform/dictionary/company_tables.hpp"
#include "platform/dictionary/operators_tables.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/os/crypto.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "platform/store/settings.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/polish.hpp"
#include "platform/ui/window_frame.hpp"
#include "procs/login/login.hpp"
#include "procs/login/neighbours.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::login {

namespace {

constexpr const char* kProcedure = "Logowanie_UstalUsera_DETAL";
constexpr const char* kWrongData = "Podano nieprawidłowe dane logowania.";
constexpr std::size_t kIdentChars = 8;      // CSTRING(9)
constexpr std::size_t kPasswordChars = 16;  // CSTRING(17)
constexpr std::size_t kPasswordBuffer = 17;
constexpr std::int32_t kAcceptColour = 7122054;
constexpr std::int32_t kCancelColour = 3295433;

// Wrong passwords typed per ident, for the growing pause after repeated failures.
std::mutex g_failures_mu;
std::map<std::string, int> g_failures;

std::string arg_text(const CString& s) { return std::string(text::clip(s.substr(0, s.find('\0')))); }

dict::OpeKartyRec& card() { return db::thread_table<dict::OpeKartyRec>().rec; }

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

class RetailLogin {
public:
    RetailLogin(CString& oper, CString& haslo, LONG handed, LONG as_mode, SHORT batch)
        : oper_(oper), haslo_(haslo), handed_(handed), as_mode_(as_mode), batch_(batch),
          window_("Rejestracja operatora", "P13$LOGINWINDOW"), frame_(window_, kProcedure) {}
    ~RetailLogin() { os::wipe(password_); }

    LONG run();

private:
    enum class Outcome { Decided, Window };

    Outcome attempt();
    Outcome compare_before_window();
    void let_in_before_window();
    void remember();
    void finish();

    void open_window();
    void set_password_field();
    void look_up_operator();
    void on_ident_accepted(bool validating);
    void on_password_accepted();
    void confirm();
    void count_failure();

    CString& oper_;
    CString& haslo_;
    LONG handed_;
    LONG as_mode_;
    SHORT batch_;

    std::string ident_, password_, remembered_, prepared_;
    bool card_read_ = false;  // the record buffer holds the card of ident_
    LONG result_ = 1;
    bool tables_open_ = false;
    bool was_logged_in_ = false;
    LogowanieOperatoraClass policy_;
    frame::QZProcedureManagerClass pm_;
    ui::Window window_;
    ui::WindowFrame frame_;
};

LONG RetailLogin::run() {
    remembered_ = store::GETCONFIGW(rt::APPLICATIONID.get(), "Logowanie_UstalUsera", "Oper_stary", 10);
    policy_.Init();
    if (!frame_.start()) {
        frame_.finish();
        policy_.Kill();
        return 1;
    }
    pm_.USTAWINFOPROCEDURY(kProcedure);
    if (attempt() == Outcome::Window && pm_.INICJALIZACJA() != 0) open_window();
    finish();
    return result_;
}

RetailLogin::Outcome RetailLogin::attempt() {
    if (!db::open_tables<dict::FrmStrukturaRec, dict::OpeKartyRec, dict::StaKartyRec>()) {
        result_ = 1;
        return Outcome::Decided;
    }
    tables_open_ = true;
    const std::string oper_arg = arg_text(oper_);
    const std::string haslo_arg = arg_text(haslo_);
    if (as_mode_ != 0 && haslo_arg.empty()) handed_ = 1;

    const shared::TGID op = shared::Grupa_konfiguracji::read([](const shared::Grupa_konfiguracji& g) { return g.OperatorGID; });
    if (op.GIDTyp != 0 && op.GIDNumer != 0) {
        was_logged_in_ = true;
        result_ = 0;
        return Outcome::Decided;
    }
    result_ = 1;

    // The person running the program, by its identifier only.
    std::string nt_ident;
    if (neighbours().nt_login(nt_ident, nullptr) == 0) return Outcome::Decided;
    if (!nt_ident.empty() && read_card(nt_ident)) {
        ident_ = std::string(text::clip(card().Ope_Ident));
        if (card().Ope_Zablokowane > 0) {
            if (batch_ == 0) msg::YEBERR(1005);
            result_ = -4;
            return Outcome::Decided;
        }
        policy_.UstawDaneOperatora();
        remember();
        return Outcome::Decided;
    }

    if (as_mode_ == 0) ident_ = batch_ != 0 ? std::string() : std::string(text::clip(remembered_));
    if (!oper_arg.empty()) ident_ = oper_arg;
    ident_ = text::cut(ident_, kIdentChars);
    if (!haslo_arg.empty()) password_ = text::cut(haslo_arg, kPasswordChars);

    card_read_ = read_card(ident_);
    if (!card_read_) ident_.clear();

    if (handed_ != 0 && (!card_read_ || !PorownajHaslo(password_, kPasswordBuffer))) handed_ = 0;
    if (!ident_.empty() && handed_ != 0) {
        let_in_before_window();
        return Outcome::Decided;
    }
    if (!ident_.empty() && (!password_.empty() || batch_ != 0)) return compare_before_window();
    if (batch_ != 0) {
        result_ = -6;
        return Outcome::Decided;
    }
    return Outcome::Window;
}

RetailLogin::Outcome RetailLogin::compare_before_window() {
    if (!PorownajHaslo(password_, kPasswordBuffer)) {
        if (batch_ != 0) {
            result_ = -5;
            return Outcome::Decided;
        }
        return Outcome::Window;
    }
    if (policy_.SprawdzHaslo(password_) == 0) {
        if (batch_ == 0) policy_.PokazBladHasla();
        result_ = -5;
        return Outcome::Decided;
    }
    let_in_before_window();
    return Outcome::Decided;
}

void RetailLogin::let_in_before_window() {
    if (!card_may_log_in(batch_ != 0)) {
        result_ = -4;
        return;
    }
    policy_.UstawDaneOperatora();
    remember();
}

// ZapamietajOperatora_DETAL: G_SOPEPASS keeps what it held.
void RetailLogin::remember() {
    remembered_ = text::cut(ident_, 10);
    static_cast<std::string&>(oper_) = std::string(text::clip(ident_));
    result_ = 0;
}

void RetailLogin::finish() {
    if (tables_open_) {
        if (!was_logged_in_) neighbours().disconnect_login_tables();
        neighbours().set_connection_str();
    }
    if (result_ == -5 || result_ == -6) neighbours().pause(5000);
    pm_.ZAKONCZENIE();
    store::PUTCONFIGW(rt::APPLICATIONID.get(), "Logowanie_UstalUsera", "Oper_stary", 10, remembered_);
    if (result_ == 0) frame_.set_response(1);
    frame_.finish();
    policy_.Kill();
}

// --- the window ------------------------------------------------------------------------

void RetailLogin::open_window() {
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
    w["?OperIdent"].value = ident_;
    if (!frame_.open()) return;
    set_password_field();

    while (ui::Event* ev = frame_.accept()) {
        switch (ev->kind) {
        case ui::EventKind::OpenWindow:
            w.select("?OperIdent");
            break;
        case ui::EventKind::Rejected:
            w.beep();
            w.select(ev->control);
            break;
        case ui::EventKind::Accepted:
            if (ui::same_name(ev->control, "?OperatorLookup")) {
                if (!ev->validating) look_up_operator();
            } else if (ui::same_name(ev->control, "?OperIdent")) {
                on_ident_accepted(ev->validating);
            } else if (ui::same_name(ev->control, "?Haslo")) {
                on_password_accepted();
            } else if (ui::same_name(ev->control, "?AcceptButton")) {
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

// UstawPoleHasla_DETAL
void RetailLogin::set_password_field() {
    ui::Control& h = window_["?Haslo"];
    if (std::string(text::clip(ident_)) != prepared_) {
        os::wipe(password_);
        h.value.clear();
    }
    h.picture = card_read_ && card().Ope_DataHasla == 0 ? "@s8" : "@s16";
    prepared_ = std::string(text::clip(ident_));
}

void RetailLogin::look_up_operator() {
    rt::GLOBALREQUEST() = 4;
    if (neighbours().operator_list() == 1) {
        ident_ = text::cut(std::string(text::clip(card().Ope_Ident)), kIdentChars);
        card_read_ = read_card(ident_);
    }
    rt::GLOBALREQUEST() = 0;
    frame_.set_response(2);
    window_["?OperIdent"].value = ident_;
    set_password_field();
}

void RetailLogin::on_ident_accepted(bool validating) {
    ui::Window& w = window_;
    ident_ = text::cut(std::string(text::clip(w["?OperIdent"].value)), kIdentChars);
    card_read_ = false;
    if (!ident_.empty()) {
        card_read_ = read_card(ident_);
        if (!card_read_) {
            rt::GLOBALREQUEST() = 4;
            const LONG r = neighbours().operator_list();
            rt::GLOBALREQUEST() = 0;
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
    if (card_read_ && card().Ope_DataHasla == 0) h.value = password_;
    if (!match) {
        count_failure();
        window_.select("?Haslo");
    }
}

void RetailLogin::count_failure() {
    int n = 0;
    {
        std::lock_guard lock(g_failures_mu);
        n = ++g_failures[text::upper(text::clip(ident_))];
    }
    if (const int ms = failure_delay_ms(n); ms > 0) neighbours().pause(ms);
}

// ZatwierdzLogowanie_DETAL: the controls' checks have passed.
void RetailLogin::confirm() {
    ui::Window& w = window_;
    // A validation over an empty ident checked no card: nobody is let in on that.
    if (!card_read_ || ident_.empty()) {
        msg::YEBERR(30414, kWrongData);
        w.select("?OperIdent");
        return;
    }
    password_ = text::cut(w["?Haslo"].value, kPasswordChars);
    if (policy_.SprawdzHaslo(password_) == 0) {
        policy_.PokazBladHasla();
        std::string buf = password_;
        ZMIEN_HASLO_EDYCJA(buf, kPasswordChars, 1);
        const bool confirmed = rt::GLOBALRESPONSE() == 1;
        password_ = text::cut(std::string(text::clip(buf)), kPasswordChars);
        os::wipe(buf);
        w["?Haslo"].value = password_;
        if (!confirmed) return;
        if (!db::thread_table<dict::OpeKartyRec>().put()) {
            msg::YEBERR(6004, db::FERROR());
            return;
        }
    }
    {
        std::lock_guard lock(g_failures_mu);
        g_failures.erase(text::upper(text::clip(ident_)));
    }
    policy_.UstawDaneOperatora();
    remember();
    frame_.set_response(1);
    w.close();
}

}  // namespace

LONG Logowanie_UstalUsera_DETAL(CString& oper, CString& haslo, std::optional<LONG> handed_over,
                                std::optional<LONG> as_mode, std::optional<SHORT> batch) {
    RetailLogin p(oper, haslo, handed_over.value_or(0), as_mode.value_or(0), batch.value_or(0));
    return p.run();
}

}  // namespace yeb::login
