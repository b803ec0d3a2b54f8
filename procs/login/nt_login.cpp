/*
 * Finds the operator card that belongs to an operating-system account. Logowanie_UstalUseraNT
 * first refreshes the company's NT-login switch, then looks for cards either by the current user's
 * identifier or by an account name given in ident. A single match is taken at once, and several
 * are offered in a small window. An answer of 1 can come with an empty ident, so callers have to
 * look at both. KomunikatSposobLogowania is a separate question, asked when a typed login fits
 * both an NT account and an operator.
 */
#include "procs/login/nt_login.hpp"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/db/session.hpp"
#include "platform/dictionary/operators_tables.hpp"
#include "platform/os/identity.hpp"
#include "platform/rt/globals.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/polish.hpp"
#include "platform/ui/window_frame.hpp"
#include "procs/login/neighbours.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::login {

namespace {

// Longest identifier text, in characters, that GetCurrentUserSID may return here.
constexpr std::size_t kSidBuffer = 100;
// One is taken off where it is used, so IsValidUser sees at most 400 characters.
constexpr std::size_t kAccountCopy = 401;

// One row of the account choice, already cut to 8 characters of ident and 30 of name.
struct Entry {
    std::string ident, name;
};

bool message_window_open() { return rt::G_OTWARTEOKNOYEBERR.load() != 0; }

// Splits DOMAIN\user or user@domain.
bool split_account(const std::string& account, std::string& domain, std::string& user) {
    // The backslash is tried first, so "FIRMA\jan@x" gives domain "FIRMA" and user "jan@x".
    // Without one, the last @ divides: "jan@biuro@host" gives user "jan@biuro" and domain "host".
    if (const auto b = account.find('\\'); b != std::string::npos) {
        domain = account.substr(0, b);
        user = account.substr(b + 1);
    } else if (const auto a = account.rfind('@'); a != std::string::npos) {
        user = account.substr(0, a);
        domain = account.substr(a + 1);
    } else {
        return false;
    }
    // A missing half is refused, as in "\jan" or "jan@".
    return !domain.empty() && !user.empty();
}

bool os_user_exists(const std::string& name, uid_t& uid) {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when the system names no limit; 16384 bytes are used then.
    std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd pw {};
    struct passwd* found = nullptr;
    // An unknown name is not an error for getpwnam_r: it returns 0 and leaves found null, so both
    // have to be tested.
    if (::getpwnam_r(name.c_str(), &pw, buf.data(), buf.size(), &found) != 0 || found == nullptr) return false;
    // The texts in pw point into buf, which ends with this function; only the number is carried
    // out.
    uid = found->pw_uid;
    return true;
}

// The cards bound to the identity, in ident order. False when the query fails.
bool read_bound_cards(const char* sql, const std::string& value, std::vector<Entry>& out) {
    db::Lease c;
    if (!c) return false;
    db::Statement* st = c->prepare(sql);
    if (st == nullptr) return false;
    db::Param p(value);
    if (!st->execute({&p, 1})) {
        // The statement is reset on the failed path as well as after the last row, so it is not
        // left in mid-execution.
        st->reset();
        return false;
    }
    while (st->next_row())
        out.push_back({text::cut(std::string(st->get_text(0)), 8), text::cut(std::string(st->get_text(1)), 30)});
    st->reset();
    return true;
}

// "Wybór dostępnego konta": 1 with the chosen ident, 0 when closed.
LONG choose_account(const std::vector<Entry>& entries, std::string& ident) {
    // Closing the window leaves ident as the caller passed it; it is overwritten only after a
    // confirmed row.
    ui::Window w("Wybór dostępnego konta", "YEB_PROC$LOGOWANIE_USTALUSERANT");
    ui::WindowFrame frame(w, "Logowanie_UstalUseraNT");
    LONG result = 0;
    if (frame.start()) {
        w.add(ui::ControlKind::Sheet, "?CurrentTab");
        w.add(ui::ControlKind::Tab, "?TabOgolne", "Ogólne", "?CurrentTab");
        w.add(ui::ControlKind::Prompt, "?WybierzPrompt", "Wybierz dostępne konto:", "?TabOgolne");
        ui::Control& list = w.add(ui::ControlKind::List, "?UsersList", "", "?TabOgolne")
                                .with_columns({{"Identyfikator", 1, 13}, {"Nazwisko", 2, 30}});
        std::vector<ui::ListRow> rows;
        for (const auto& e : entries) rows.push_back(ui::ListRow{{e.ident, e.name}, {}});
        list.set_rows(std::move(rows));
        // Rows are counted from 1, and 0 means that nothing is selected.
        list.selected = list.row_count() > 0 ? 1 : 0;
        w.add(ui::ControlKind::Button, "?OkButton", "Zatwierdź").as_default();
        w.add(ui::ControlKind::Button, "?Cancel", "Zamknij okno");
        if (frame.open()) {
            while (ui::Event* ev = frame.accept()) {
                if (ev->kind == ui::EventKind::Accepted) {
                    if (ui::same_name(ev->control, "?OkButton")) w.validate_all();
                    else if (ui::same_name(ev->control, "?Cancel")) w.close();
                } else if (ev->kind == ui::EventKind::Completed) {
                    // With no row highlighted the window still closes, and the result stays 0.
                    if (const ui::ListRow* row = w["?UsersList"].highlighted()) {
                        ident = std::string(text::clip(row->field(1)));
                        result = 1;
                        frame.set_response(1);
                    }
                    w.close();
                }
            }
        }
    }
    frame.finish();
    return result;
}

}  // namespace

// Builds an identifier in SID form from the numeric user id: uid 1000 gives "S-1-5-21-1000". Cards
// are matched against exactly this text, so changing the form would detach those already bound.
std::string current_user_sid() { return "S-1-5-21-" + std::to_string(os::current_user().uid); }

// size is the room on entry and the length on success. For uid 1000 the text has 13 characters, so
// a size of 13 is enough and 12 returns 0 with both arguments untouched. A negative size counts as
// no room.
LONG GetCurrentUserSID(std::string& buffer, LONG& size) {
    const std::string sid = current_user_sid();
    const std::size_t room = size > 0 ? static_cast<std::size_t>(size) : 0;
    if (sid.size() > room) return 0;
    buffer = sid;
    size = static_cast<LONG>(sid.size());
    return 1;
}

LONG IsValidUser(const std::string& account_arg, const std::string& password) {
    const std::string account(text::clip(account_arg));
    std::string domain, user;
    if (!split_account(account, domain, user) || text::clip(password).empty()) return 0;
    // The domain half must be this machine's own name, compared without regard to case.
    if (text::upper(domain) != text::upper(os::host_name())) return 0;
    uid_t uid = 0;
    if (!os_user_exists(user, uid)) return 0;
    return uid == os::current_user().uid ? 1 : 0;
}

// A null password selects the search by the current user; otherwise ident holds an account name to
// search by. The result is 0 for an open message window, an unopened table, a refused account or a
// closed choice. It is 1 in the other cases, with ident empty when no card applies.
LONG Logowanie_UstalUseraNT(std::string& ident, std::string* password) {
    if (message_window_open()) return 0;
    if (db::open_table<dict::OpeKartyRec>() == nullptr) return 0;

    const std::string v = neighbours().config_variable(214, "0", "Używaj logowania zintegrowanego z NT");
    BYTE nt = 0;
    try {
        // Text that does not begin with a number, the empty one included, makes stol throw, and NT
        // login then counts as off.
        nt = static_cast<BYTE>(std::stol(std::string(text::clip(v))));
    } catch (const std::exception&) {
        nt = 0;
    }
    // Stored before the switch is acted on, so that logowanie_nt sees the current setting even
    // when it is off.
    shared::Grupa_konfiguracji::update([nt](shared::Grupa_konfiguracji& g) { g.LogowanieNT = nt; });

    auto empty_both = [&] {
        ident.clear();
        if (password != nullptr) password->clear();
    };
    // With NT login off the answer is 1 and an empty ident, which differs from the 0 of a refusal.
    if (nt == 0) {
        empty_both();
        return 1;
    }

    std::vector<Entry> entries;
    if (password == nullptr) {
        std::string sid;
        LONG size = static_cast<LONG>(kSidBuffer);
        if (GetCurrentUserSID(sid, size) == 0) {
            ident.clear();
            return 1;
        }
        read_bound_cards("SELECT Ope_Ident, Ope_Nazwisko FROM YEB.OpeKarty WHERE OPE_NTSid = ? ORDER BY Ope_Ident",
                         std::string(text::clip(sid)), entries);
    } else {
        const std::string account(text::clip(ident));
        // An account without a backslash or @ names no domain, so no NT lookup is tried; "jan"
        // ends here with 1 and both texts emptied.
        if (account.empty() || text::clip(*password).empty() || account.find_first_of("\\@") == std::string::npos) {
            empty_both();
            return 1;
        }
        if (IsValidUser(text::cut(ident, kAccountCopy - 1), *password) == 0) {
            empty_both();
            return 0;
        }
        // Bound, never spliced into the statement text.
        read_bound_cards("SELECT Ope_Ident, Ope_Nazwisko FROM YEB.OpeKarty WHERE UPPER(Ope_NTKonto) = UPPER(?) ORDER BY Ope_Ident",
                         account, entries);
    }

    // A query that could not run also ends here, because it leaves the list empty.
    if (entries.empty()) {
        empty_both();
        return 1;
    }
    if (entries.size() == 1) {
        // The account name in ident is replaced by the card's ident; the password stays as it was
        // passed.
        ident = std::string(text::clip(entries.front().ident));
        return 1;
    }
    return choose_account(entries, ident);
}

// Returns 1 for the NT login, 2 for the operator login and 64 for cancel. 0 means that the window
// did not open or was closed without a button.
LONG KomunikatSposobLogowania() {
    if (message_window_open()) return 0;
    ui::Window w(rt::APPLICATIONID.get() + " " + "." + ": informacja ", "YEB_PROC$KOMUNIKATSPOSOBLOGOWANIA");
    ui::WindowFrame frame(w, "KomunikatSposobLogowania");
    LONG result = 0;
    if (frame.start()) {
        w.add(ui::ControlKind::Image, "?Ikona").image = "32517";
        w.add(ui::ControlKind::Text, "?Tekst",
              "W bazie znajdują się identyczne loginy (NT oraz operatora), jak wpisano w oknie logowania. "
              "Proszę wybrać opcję logowania.")
            .read_only = true;
        w.add(ui::ControlKind::Button, "?LoginNT", "&Login NT");
        w.add(ui::ControlKind::Button, "?LoginOpeQZ", "&Login operatora QZ");
        w.add(ui::ControlKind::Button, "?Cancel", "&Anuluj");
        w["?Tekst"].value = w["?Tekst"].text;
        if (frame.open()) {
            while (ui::Event* ev = frame.accept()) {
                if (ev->kind == ui::EventKind::OpenWindow) {
                    // The operator login is selected first, so NT login has to be chosen
                    // deliberately.
                    w.select("?LoginOpeQZ");
                } else if (ev->kind == ui::EventKind::Accepted) {
                    if (ui::same_name(ev->control, "?LoginNT")) result = 1;
                    else if (ui::same_name(ev->control, "?LoginOpeQZ")) result = 2;
                    else if (ui::same_name(ev->control, "?Cancel")) result = 64;
                    else continue;
                    // Reached for the three buttons only; another accepted control goes back to
                    // waiting through the continue above.
                    frame.set_response(1);
                    w.close();
                }
            }
        }
    }
    frame.finish();
    return result;
}

}  // namespace yeb::login
