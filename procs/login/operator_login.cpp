#include <map>
#include <mutex>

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
#include "platform/time/time.hpp"
#include "platform/ui/window_frame.hpp"
#include "procs/login/login.hpp"
#include "procs/login/neighbours.hpp"
#include "procs/login/nt_login.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::login {

namespace {

constexpr const char* kProcedure = "Logowanie_UstalUsera";
constexpr const char* kWrongData = "Podano nieprawidłowe dane logowania.";
constexpr std::size_t kPasswordBuffer = 128;  // the window's password, CSTRING(128)

// Wrong passwords per ident (case-insensitive), for the growing pause of the window.
std::mutex g_failures_mu;
std::map<std::string, int> g_failures;

std::string failure_key(const std::string& ident) { return text::upper(text::clip(ident)); }

dict::OpeKartyRec& card() { return db::thread_table<dict::OpeKartyRec>().rec; }

// The card by its ident into the thread's record buffer. False also on a read error:
// a card that could not be read never lets anyone in.
bool read_card(const std::string& ident) {
    auto& t = db::thread_table<dict::OpeKartyRec>();
    t.clear();
    t.rec.Ope_Ident = text::cut(ident, 8);
    if (t.get(1)) return true;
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

class LoginProcedure {
public:
    LoginProcedure(CString& oper, CString& haslo, LONG handed, LONG as_mode, SHORT batch)
        : oper_(oper), haslo_(haslo), handed_(handed), as_mode_(as_mode), batch_(batch),
          window_("Rejestracja operatora", "P97$LOGINWINDOW"), frame_(window_, kProcedure) {}
    ~LoginProcedure() {
        os::wipe(password_);
        os::wipe(copy_password_);
    }

    LONG run();

private:
    enum class Outcome { Decided, Window };

    Outcome attempt();
    void let_in_before_window();
    void remember();
    void finish();

    void open_window();
    void set_password_field();
    void check_login_kind(bool from_list);
    void on_ident_accepted();
    void on_password_accepted();
    void confirm();
    void count_failure();
    void clear_failures();

    CString& oper_;
    CString& haslo_;
    LONG handed_;
    LONG as_mode_;
    SHORT batch_;

    std::string ident_, password_, remembered_, prepared_;
    std::string copy_ident_, copy_password_;
    bool nt_mode_ = false;
    LONG result_ = 1;
    bool tables_open_ = false;
    bool was_logged_in_ = false;
    LogowanieOperatoraClass policy_;
    frame::QZProcedureManagerClass pm_;
    ui::Window window_;
    ui::WindowFrame frame_;
};

LONG LoginProcedure::run() {
    const std::string app = rt::APPLICATIONID.get();
    remembered_ = store::GETCONFIGW(app, "Logowanie_UstalUsera", "Oper_stary", 10);
    policy_.Init();
    if (!frame_.start()) {
        // A message window is open: no window, no check and no reconnection.
        frame_.finish();
        policy_.Kill();
        return 1;
    }
    pm_.USTAWINFOPROCEDURY(kProcedure);
    if (attempt() == Outcome::Window && pm_.INICJALIZACJA() != 0) {
        open_window();
    }
    finish();
    return result_;
}

LoginProcedure::Outcome LoginProcedure::attempt() {
    if (!db::open_tables<dict::FrmStrukturaRec, dict::OpeKartyRec, dict::StaKartyRec>()) {
        result_ = 1;
        return Outcome::Decided;
    }
    tables_open_ = true;
    const std::string oper_arg(text::clip(oper_.substr(0, oper_.find('\0'))));
    const std::string haslo_arg(text::clip(haslo_.substr(0, haslo_.find('\0'))));
    ident_ = oper_arg;
    password_ = haslo_arg;
    if (as_mode_ != 0 && haslo_arg.empty()) handed_ = 1;

    const shared::TGID op = shared::Grupa_konfiguracji::read([](const shared::Grupa_konfiguracji& g) { return g.OperatorGID; });
    if (op.GIDTyp != 0 && op.GIDNumer != 0) {
        was_logged_in_ = true;
        result_ = 0;
        return Outcome::Decided;
    }
    result_ = 1;

    auto& n = neighbours();
    if (n.nt_login(ident_, nullptr) == 0) return Outcome::Decided;
    if (ident_.empty() && !oper_arg.empty()) {
        ident_ = oper_arg;
        n.nt_login(ident_, &password_);
    }
    if (!ident_.empty()) {
        if (read_card(ident_)) {
            if (card().Ope_Zablokowane > 0) {
                if (batch_ == 0) msg::YEBERR(1005);
                result_ = -4;
                return Outcome::Decided;
            }
            policy_.UstawDaneOperatora();
            remember();
            return Outcome::Decided;
        }
    }

    if (as_mode_ == 0) ident_ = batch_ != 0 ? std::string() : std::string(text::clip(remembered_));
    if (!oper_arg.empty()) ident_ = oper_arg;

    const bool found = !ident_.empty() && read_card(ident_);
    if (!found) {
        ident_.clear();
        os::wipe(password_);
    } else if (!haslo_arg.empty()) {
        password_ = card().Ope_DataHasla == 0 ? text::upper(haslo_arg) : haslo_arg;
    }
    if (batch_ != 0 && found && card().Ope_Zablokowane > 0) {
        result_ = -4;
        return Outcome::Decided;
    }
    if (handed_ != 0 && (!found || !PorownajHaslo(password_, kPasswordBuffer))) handed_ = 0;
    if (!ident_.empty() && handed_ != 0) {
        let_in_before_window();
        return Outcome::Decided;
    }
    if (!ident_.empty()) {
        if (password_.empty() && batch_ == 0) return Outcome::Window;
        if (!PorownajHaslo(password_, kPasswordBuffer)) {
            if (batch_ != 0) {
                result_ = -5;
                return Outcome::Decided;
            }
            return Outcome::Window;
        }
        if (policy_.SprawdzHaslo(password_) == 0) {
            if (batch_ != 0) {
                result_ = -5;
                return Outcome::Decided;
            }
            policy_.PokazBladHasla();
            std::string buf = password_;
            ZMIEN_HASLO_EDYCJA(buf, 64, 1);
            const bool confirmed = rt::GLOBALRESPONSE() == 1;
            password_ = std::string(text::clip(buf));
            os::wipe(buf);
            if (!confirmed) {
                result_ = -5;
                return Outcome::Decided;
            }
            card().Ope_DataHasla = time::TODAY();
            if (!db::thread_table<dict::OpeKartyRec>().put()) {
                msg::YEBERR(6004, db::FERROR());
                result_ = -10;
                return Outcome::Decided;
            }
        }
        let_in_before_window();
        return Outcome::Decided;
    }
    if (batch_ != 0) {
        result_ = -6;
        return Outcome::Decided;
    }
    return Outcome::Window;
}

void LoginProcedure::let_in_before_window() {
    if (!card_may_log_in(batch_ != 0)) {
        result_ = -4;
        return;
    }
    policy_.UstawDaneOperatora();
    remember();
}

void LoginProcedure::remember() {
    remembered_ = text::cut(ident_, 10);
    static_cast<std::string&>(oper_) = std::string(text::clip(ident_));
    result_ = 0;
    if (handed_ == 0) rt::G_SOPEPASS.set(text::cut(password_, 64));
}

void LoginProcedure::finish() {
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

void LoginProcedure::open_window() {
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
    w["?OperIdent"].value = ident_;
    if (!frame_.open()) return;
    check_login_kind(false);
    set_password_field();

    while (ui::Event* ev = frame_.accept()) {
        switch (ev->kind) {
        case ui::EventKind::OpenWindow:
            w.select(text::clip(ident_).empty() ? "?OperIdent" : "?Haslo");
            break;
        case ui::EventKind::Rejected:
            w.beep();
            w.select(ev->control);
            break;
        case ui::EventKind::Accepted:
            if (ui::same_name(ev->control, "?OperatorLookup")) {
                if (ev->validating) break;
                rt::GLOBALREQUEST() = 4;
                if (neighbours().operator_list() == 1) ident_ = card().Ope_Ident;
                rt::GLOBALREQUEST() = 0;
                frame_.set_response(2);
                w["?OperIdent"].value = ident_;
                check_login_kind(true);
                set_password_field();
            } else if (ui::same_name(ev->control, "?OperIdent")) {
                if (!ev->validating) on_ident_accepted();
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

void LoginProcedure::set_password_field() {
    ui::Control& h = window_["?Haslo"];
    if (std::string(text::clip(ident_)) != prepared_) {
        os::wipe(password_);
        h.value.clear();
    }
    if (nt_mode_) h.picture = "@s127";
    else h.picture = card().Ope_DataHasla != 0 ? "@s16" : "@s8";
    prepared_ = std::string(text::clip(ident_));
}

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
        bool any = st->execute({&p, 1}) && st->next_row() && st->get_int(0) > 0;
        st->reset();
        return any;
    };
    const bool is_ident = exists("SELECT COUNT(*) FROM YEB.OpeKarty WHERE Ope_Ident = ?", id);
    const bool is_account = exists("SELECT COUNT(*) FROM YEB.OpeKarty WHERE UPPER(Ope_NTKonto) = UPPER(?)", id);
    if (is_account && (!is_ident || KomunikatSposobLogowania() == 1)) nt_mode_ = true;
}

void LoginProcedure::on_ident_accepted() {
    ui::Window& w = window_;
    ident_ = std::string(text::clip(w["?OperIdent"].value));
    check_login_kind(false);
    if (nt_mode_) {
        set_password_field();
        return;
    }
    bool found = false;
    if (!ident_.empty()) {
        found = read_card(ident_);
        if (!found) {
            rt::GLOBALREQUEST() = 4;
            const LONG r = neighbours().operator_list();
            rt::GLOBALREQUEST() = 0;
            frame_.set_response(r);
            if (r == 1) {
                ident_ = card().Ope_Ident;
                found = true;
            } else {
                ident_.clear();
                w.select("?OperIdent");
            }
            w["?OperIdent"].value = ident_;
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
    if (card().Ope_DataHasla == 0) h.value = password_;
    if (!match) {
        count_failure();
        window_.select("?Haslo");
    }
}

void LoginProcedure::count_failure() {
    int n = 0;
    {
        std::lock_guard lock(g_failures_mu);
        n = ++g_failures[failure_key(ident_)];
    }
    if (const int ms = failure_delay_ms(n); ms > 0) neighbours().pause(ms);
}

void LoginProcedure::clear_failures() {
    std::lock_guard lock(g_failures_mu);
    g_failures.erase(failure_key(ident_));
}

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
    if (!read_card(ident_) || !PorownajHaslo(password_, kPasswordBuffer)) {
        count_failure();
        msg::YEBERR(30414, kWrongData);
        return;
    }
    if (!card_may_log_in(false)) return;
    if (policy_.SprawdzHaslo(password_) == 0) {
        policy_.PokazBladHasla();
        std::string buf = password_;
        ZMIEN_HASLO_EDYCJA(buf, 16, 1);
        const bool confirmed = rt::GLOBALRESPONSE() == 1;
        password_ = std::string(text::clip(buf));
        os::wipe(buf);
        w["?Haslo"].value = password_;
        if (!confirmed) return;
        if (!db::thread_table<dict::OpeKartyRec>().put()) {
            msg::YEBERR(6004, db::FERROR());
            return;
        }
    }
    clear_failures();
    policy_.UstawDaneOperatora();
    remember();
    frame_.set_response(1);
    w.close();
}

}  // namespace

int failure_delay_ms(int failures) {
    if (failures <= 3) return 0;
    const int step = failures - 3;  // 1, 2, 4, 8 ... seconds, at most 30
    return step >= 6 ? 30000 : std::min(30000, 1000 << (step - 1));
}

void reset_failures() {
    std::lock_guard lock(g_failures_mu);
    g_failures.clear();
}

LONG Logowanie_UstalUsera(CString& oper, CString& haslo, std::optional<LONG> handed_over,
                          std::optional<LONG> as_mode, std::optional<SHORT> batch) {
    LoginProcedure p(oper, haslo, handed_over.value_or(0), as_mode.value_or(0), batch.value_or(0));
    return p.run();
}

}  // namespace yeb::login
