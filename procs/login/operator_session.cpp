/*
 * Logs an operator in and out without a window and ends the module's session. ZalogujOperatora()
 * wraps log_in_steps(), which checks the card, copies it into the configuration group, loads the
 * configuration, checks the centre and opens a session row. ZakonczSesje() closes that row by the
 * SesjaId kept in the group, and WylogujOperatora() may call it before clearing the operator. The
 * steps depend on their order, because tables are closed and the application role is set again
 * between them.
 */
#include <cstdlib>
#include <string>

#include "platform/db/session.hpp"
#include "platform/dictionary/company_tables.hpp"
#include "platform/dictionary/configuration_tables.hpp"
#include "platform/dictionary/dictionaries_tables.hpp"
#include "platform/dictionary/operators_tables.hpp"
#include "platform/dictionary/system_tables.hpp"
#include "platform/ext/init_loaders.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/error_manager.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/os/crypto.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "platform/rt/threads_table.hpp"
#include "platform/text/fixed.hpp"
#include "platform/time/time.hpp"
#include "procs/login/login.hpp"
#include "procs/login/neighbours.hpp"
#include "procs/login/operators.hpp"
#include "procs/login/sso_client.hpp"
#include "procs/startup/disconnect.hpp"
#include "procs/startup/fiscal_handoff.hpp"
#include "procs/startup/session_row.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::login {

namespace {

using Group = shared::Grupa_konfiguracji;

// An application of this kind still gets the centre messages, but its log-in goes on.
constexpr LONG kNoCentreNeeded = 128;
constexpr std::size_t kPasswordChars = 16;
constexpr std::size_t kPasswordBuffer = kPasswordChars + 1;

// Joins the two error texts with a space only when both are present, so a lone one has no stray
// blank.
std::string file_error_text() {
    std::string t = db::FERROR();
    const std::string f = db::FILEERROR();
    if (!f.empty()) t += (t.empty() ? "" : " ") + f;
    return t;
}

// The use counter is zeroed whatever it stood at, so no count outlives the closed table.
template <class R>
void close_on_thread() {
    db::thread_table<R>().close();
    db::use_counter<R>() = 0;
}

// Every table of the thread closed, so that what follows runs on a new connection with
// the application role set again.
void reconnect() {
    startup::ZamknijWszystkiePliki();
    neighbours().set_app_role();
}

// The steps of the log-in, each ending it with its code when it fails.
LONG log_in_steps(const std::string& ident, std::string password, BYTE check_password) {
    close_on_thread<dict::SystemYebRec>();
    neighbours().set_app_role();
    if (!db::open_tables<dict::KonfigRec, dict::NazwyRec, dict::OpeKartyRec, dict::StaKartyRec,
                         dict::StaKonfigRec>())
        return kZalogujNieRozpoczete;

    auto& cards = db::thread_table<dict::OpeKartyRec>();
    cards.clear();
    // Trailing blanks go first, then the ident is cut to 8 characters: "ADMINISTRATOR" is looked
    // up as "ADMINIST".
    cards.rec.Ope_Ident = text::cut(text::clip(ident), 8);
    if (!cards.get(1)) {
        msg::OGE().THROW(1010, "OpeKarty");
        return kZalogujBrakKarty;
    }
    if (check_password != 0) {
        // The comparison gets its own shortened copy, wiped before either outcome is acted on; the
        // full text stays for the caller to keep.
        std::string typed = text::cut(password, kPasswordChars);
        const bool match = PorownajHaslo(typed, kPasswordBuffer, cards.rec);
        os::wipe(typed);
        if (!match) {
            msg::OGE().THROW(1004);
            return kZalogujZleHaslo;
        }
    }
    // Tested after the password, so a wrong password on a blocked card answers kZalogujZleHaslo. A
    // mark of -1 passes here and is cleared further down.
    if (cards.rec.Ope_Zablokowane > 0) {
        msg::YEBERR(1005);
        return kZalogujZablokowany;
    }
    // The setting goes into the group even if the next test refuses the operator. Both the card's
    // Ope_TylkoNT and this setting must be on for that refusal.
    const BYTE nt = static_cast<BYTE>(
        std::atoi(neighbours().config_variable(214, "0", "Używaj logowania zintegrowanego z NT").c_str()));
    Group::update([&](Group& g) { g.LogowanieNT = nt; });
    if (cards.rec.Ope_TylkoNT != 0 && nt != 0) {
        msg::YEBERR(1006);
        return kZalogujTylkoNT;
    }
    if (cards.rec.Ope_PracaTerminalowa != 0) {
        msg::OGE().THROW(30171);
        return kZalogujTerminal;
    }

    // From here on the new operator stands in the group and the later steps do not take it back,
    // so a caller that gets one of the codes 10 to 14 has to deal with that itself.
    copy_card_into_group(cards.rec);
    const BYTE mark = cards.rec.Ope_ZnacznikKarty;
    Group::update([&](Group& g) { g.OperatorZnacznikKarty = mark; });
    if (cards.rec.Ope_Zablokowane == -1) {
        cards.rec.Ope_Zablokowane = 0;
        if (!cards.put()) {
            // Restored so that the buffer matches the row, which still waits for its first log-in.
            cards.rec.Ope_Zablokowane = -1;
            msg::YEBERR(1002, "ZalogujOperatora", "Błąd aktualizacji karty operatora przy pierwszym logowaniu.",
                        file_error_text());
            return kZalogujPierwszeLogowanie;
        }
    }
    // This closes the card table as well, so the steps below work from the group and no longer
    // from cards.
    reconnect();

    // Set to 2 beforehand so that a 1 left by an earlier call cannot pass for a loaded
    // configuration.
    rt::GLOBALRESPONSE() = 2;
    ext::WCZYTAJKONFIGURACJE();
    if (rt::GLOBALRESPONSE() != 1) {
        msg::OGE().THROW(1002, "ZalogujOperatora", "Nie udało się wczytać konfiguracji.", file_error_text());
        return kZalogujKonfiguracja;
    }

    // The copy is taken after the configuration load, so the centre tests see the values as they
    // stand then.
    const Group g = Group::get();
    if (g.CentrumId == 0) {
        msg::YEBERR(6059, std::string(text::clip(g.OperatorIdent.str())));
        if (g.RodzajAplikacji != kNoCentreNeeded) return kZalogujBrakCentrum;
    }
    // A centre that is not found passes this test; only a found one with a nonzero offline_type is
    // reported.
    if (auto c = ext::find_centre(g.CentrumId); c && c->offline_type != 0) {
        msg::YEBERR(6064);
        if (g.RodzajAplikacji != kNoCentreNeeded) return kZalogujCentrumOddzialu;
    }

    ext::LISTAMAGAZYNOW();
    startup::OBSLUGADRUKARKIFISKALNEJ();

    close_on_thread<dict::SesjeRec>();
    neighbours().set_app_role();
    // The code is held back and not returned at once, because the reconnect must follow a failed
    // session start too.
    LONG code = 0;
    if (startup::INICJUJSESJE(rt::GLOBALTHREADS().window) != 0) code = kZalogujSesja;
    reconnect();
    return code;
}

}  // namespace

LONG ZalogujOperatora(std::string ident, std::string password, BYTE check_password) {
    // This starting value is what a refused frame answers. The inner block ends the frame before
    // the password is handed over or wiped.
    LONG code = kZalogujNieRozpoczete;
    {
        frame::ProcedureFrame f("ZalogujOperatora");
        if (f) code = log_in_steps(ident, password, check_password);
    }
    // Only a log-in that went through hands its password over.
    if (code == 0) rt::G_SOPEPASS.set(text::cut(password, 64));
    os::wipe(password);
    return code;
}

LONG ZakonczSesje() {
    frame::ProcedureFrame f("ZakonczSesje");
    if (!f) return 0;
    const LONG id = Group::read([](const Group& g) { return g.SesjaId; });
    // A session row that cannot be reached is not ended: its id stays for another try.
    if (db::open_table<dict::SesjeRec>() == nullptr) return id == 0 ? kZakonczOk : kZakonczBrakTabeli;
    // Done before the id is tested, so a cloud session is closed even when the module has no
    // session row.
    if (Group::read([](const Group& g) { return !g.SSOParametrySesji.empty(); })) close_cloud_session();
    if (id == 0) return 0;

    auto& tm = db::transactions();
    if (!tm.start("ZakonczSesje")) {
        msg::STANDARDWARNING(34, "Sesje");
        return kZakonczBrakTransakcji;
    }
    auto& t = db::thread_table<dict::SesjeRec>();
    t.clear();
    t.rec.SES_SesjaID = id;
    if (!t.get(0)) {
        if (tm.active()) tm.rollback();
        msg::YEBERR(7023);
        return kZakonczBrakWiersza;
    }
    t.rec.SES_Stop = time::TIMESTAMP();
    t.rec.SES_Aktywna = 1;
    if (!t.put()) {
        // The error text is fetched before the rollback, which could replace it.
        const std::string why = file_error_text();
        if (tm.active()) tm.rollback();
        msg::YEBERR(7007, "Sesje", why);
        return kZakonczBladZapisu;
    }
    // Cleared ahead of the commit and put back if the commit fails, so a later call can find the
    // row again.
    Group::update([](Group& g) { g.SesjaId = 0; });
    if (tm.active() && !tm.commit()) {
        // The row stays open: the session is not ended, and its id is kept.
        Group::update([&](Group& g) { g.SesjaId = id; });
        msg::YEBERR(7007, "Sesje", file_error_text());
        return kZakonczBladZapisu;
    }
    return 0;
}

LONG WylogujOperatora(BYTE end_session) {
    frame::ProcedureFrame f("WylogujOperatora");
    if (!f) return 0;
    // With 0 the session row is left as it is and only the context is cleared.
    if (end_session != 0) {
        const LONG r = ZakonczSesje();
        if (r != 0) return r;
    }
    Group::update([](Group& g) {
        g.clear_operator_block();
        g.CentrumId = 0;
        g.CentrumPowiazaneId = 0;
    });
    // The kept answers belong to the operator just cleared and must not serve the next one.
    clear_rights_cache();
    return 0;
}

}  // namespace yeb::login
