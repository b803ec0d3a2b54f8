// What the standard and the retail login windows share: the operator card in the thread's
// record buffer and the checks on it, the count of wrong passwords, and the shape of a
// login procedure. A procedure first tries to decide from its arguments, the NT account
// and the card (attempt); only when that leaves it open does it show its window, whose
// events go to the handlers below; at the end the log-in tables are let go, the texts
// rebuilt and the ident remembered. Internal to procs/login.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <string>

#include "platform/dictionary/operators_tables.hpp"
#include "platform/exports/types.hpp"
#include "platform/frame/frame.hpp"
#include "platform/ui/window_frame.hpp"
#include "procs/login/login.hpp"

namespace yeb::login {

// The text of message 30414 when the ident or the password is wrong.
inline constexpr const char* kWrongData = "Podano nieprawidłowe dane logowania.";
inline constexpr std::size_t kIdentChars = 8;  // Ope_Ident

// The card in the thread's operator record buffer.
dict::OpeKartyRec& card();
// The card of `ident` (cut to 8 characters) into the record buffer. False for an empty
// ident and on a read error: a card that could not be read never lets anyone in.
bool read_card(const std::string& ident);
// Integrated NT login is on for the company.
bool logowanie_nt();
// The card in the buffer may log in: not blocked (1005), not NT-only while NT login is on
// (1006). The messages are shown unless `quiet`.
bool card_may_log_in(bool quiet);
// A text argument as the caller passed it: up to its first NUL, trailing blanks cut.
std::string arg_text(const CString& s);

// Wrong passwords typed per ident (case-insensitive) in one kind of login window.
class FailureCount {
public:
    int add(const std::string& ident);
    void forget(const std::string& ident);
    void clear();

private:
    std::mutex mu_;
    std::map<std::string, int> counts_;
};

class LoginWindow {
public:
    LoginWindow(const LoginWindow&) = delete;
    LoginWindow& operator=(const LoginWindow&) = delete;
    // Logowanie_UstalUsera's result (a LoginResult).
    LONG run();

protected:
    enum class Outcome { Decided, Window };

    LoginWindow(CString& oper, CString& haslo, LONG handed, LONG as_mode, SHORT batch, const char* procedure,
                const char* resource, FailureCount& failures);
    virtual ~LoginWindow();

    // Decides without the window where it can (result_ set), else Window.
    virtual Outcome attempt() = 0;
    // The window's controls; ?OperIdent, ?Haslo, ?OperatorLookup, ?AcceptButton and ?Cancel
    // are expected.
    virtual void add_controls() = 0;
    // After the window has opened, before its first event.
    virtual void prepare() = 0;
    // The control selected when the window opens.
    virtual const char* first_control() const = 0;
    virtual void look_up_operator() = 0;
    virtual void on_ident_accepted(bool validating) = 0;
    virtual void on_password_accepted() = 0;
    // The controls' checks have passed.
    virtual void confirm() = 0;
    // The operator is in: the ident remembered and handed back, LoggedIn.
    virtual void remember();

    // FrmStruktura, OpeKarty and StaKarty open on the thread; false leaves NotLoggedIn.
    bool open_tables();
    // An operator already in the configuration group: LoggedIn, nothing else changes.
    bool already_logged_in();
    // The card may log in (else MayNotLogIn): the policy copies it, the operator is remembered.
    void let_in_before_window();
    // The operator list in select mode: 1 with the chosen card in the buffer, else 2.
    LONG pick_operator();
    // One more wrong password for ident_, and the pause it earns.
    void count_failure();
    void clear_failures();
    // The password editor after the policy refused password_ (message shown first); the
    // new password is in password_ and the ?Haslo control. False when the editor was
    // cancelled or the card could not be saved (6004).
    bool change_refused_password();

    CString& oper_;
    CString& haslo_;
    LONG handed_;
    LONG as_mode_;
    SHORT batch_;
    const char* procedure_;

    std::string ident_, password_, remembered_, prepared_;
    LoginResult result_ = LoginResult::NotLoggedIn;
    bool tables_open_ = false;
    bool was_logged_in_ = false;
    LogowanieOperatoraClass policy_;
    frame::QZProcedureManagerClass pm_;
    ui::Window window_;
    ui::WindowFrame frame_;

private:
    void open_window();
    void finish();

    FailureCount& failures_;
};

}  // namespace yeb::login
