// The session row, the global queues and the system close, in process, on both engines.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/ext/database_collection.hpp"
#include "platform/ext/dimensions.hpp"
#include "platform/ext/global_queues.hpp"
#include "platform/ext/tools.hpp"
#include "platform/frame/frame.hpp"
#include "platform/rt/command_line.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/rt/thread.hpp"
#include "platform/time/time.hpp"
#include "procs/login/neighbours.hpp"
#include "procs/startup/database_checks.hpp"
#include "procs/startup/global_queues.hpp"
#include "procs/startup/login_driver.hpp"
#include "procs/startup/session_row.hpp"
#include "procs/startup/system_close.hpp"
#include "procs/startup/module_entry.hpp"
#include "procs/startup/tests/main_fixture.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::test {
namespace {

using Group = shared::Grupa_konfiguracji;
namespace st = yeb::startup;
namespace fs = std::filesystem;

std::string version() {
    auto v = st::POBIERZWERSJEPROGRAMU();
    return v.major + "." + v.minor;
}

LONG session_id() {
    return Group::read([](const Group& g) { return g.SesjaId; });
}

std::int64_t row_value(MainRoad& t, const std::string& column, LONG id) {
    return t.outside_value("SELECT " + column + " FROM YEB.Sesje WHERE SES_SesjaID = " + std::to_string(id));
}

class SessionRow : public MainRoad {
protected:
    void SetUp() override {
        MainRoad::SetUp();
        if (IsSkipped()) return;
        ASSERT_EQ(start(), 0) << ::testing::PrintToString(shown_numbers());
        // The loaders take nothing from the database here; -143 off keeps them out of the way.
        outside("INSERT INTO YEB.Konfig (Kon_Numer, Kon_Lp, Kon_System, Kon_Status, Kon_Wartosc, Kon_Opis) "
                "VALUES (-143, 0, 0, 0, '0', '')");
        presenter_->clear();
    }
    std::string here() const { return ext::POBIERZNAZWEKOMPUTERA(); }
};

TEST_P(SessionRow, MainRoadWritesPollsAndClosesTheRow) {
    const LONG old = add_foreign_row("JAN", "INNY", false);  // someone else's row: MAX + 1 follows it
    ASSERT_EQ(st::INICJUJSESJE(77), 0);
    const LONG id = session_id();
    EXPECT_EQ(id, old + 1);
    EXPECT_EQ(row_value(*this, "SES_Aktywna", id), 0);
    EXPECT_EQ(row_value(*this, "SES_Okno", id), 77);
    EXPECT_EQ(row_value(*this, "SES_CentrumId", id), 1);
    EXPECT_EQ(row_value(*this, "SES_Stop", id), 0);
    EXPECT_GT(row_value(*this, "SES_Start", id), 0);
    EXPECT_EQ(outside_value("SELECT COUNT(*) FROM YEB.Sesje WHERE SES_OpeIdent = 'ADMIN' AND SES_Modul = 'yebtest' "
                            "AND SES_Jezyk = 'PL' AND SES_Wersja = '" + version() + "' AND SES_Komputer = '" + here() + "'"),
              1);
    EXPECT_EQ(st::session_alive(id), 1);

    st::SPRAWDZSESJE();
    EXPECT_EQ(session_id(), id);
    st::ZAMKNIECIE_SYSTEMU();
    EXPECT_EQ(row_value(*this, "SES_Aktywna", id), 1);
    EXPECT_GT(row_value(*this, "SES_Stop", id), 0);
    EXPECT_EQ(session_id(), 0);
    EXPECT_NE(st::session_alive(id), 1);  // the lock went with the close
    EXPECT_EQ(outside_value("SELECT CAST(Kon_Wartosc AS INTEGER) FROM YEB.Konfig WHERE Kon_Numer = -105"),
              time::TODAY());
    EXPECT_TRUE(shown_numbers().empty()) << ::testing::PrintToString(shown_numbers());
}

struct Case {
    const char* name;
    const char* op;       // operator of the existing row
    bool other_computer;  // the row is on another computer
    bool alive;           // its process lives
    bool multi;           // WielokrotneLogowanie
    bool silenced;
    LONG answer;          // to the question, 0 = default
    bool login_ewa;       // the operator starting is EWA (terminal work)
    LONG result;
    bool new_row;
    LONG old_state;       // SES_Aktywna of the existing row afterwards
    std::vector<std::string> messages;
};

TEST_P(SessionRow, OtherSessionsOfTheOperator) {
    const Case cases[] = {
        {"stale here", "ADMIN", false, false, false, false, 0, false, 0, true, 2, {"7021"}},
        {"stale here, silenced", "ADMIN", false, false, false, true, 0, false, 0, true, 2, {}},
        {"alive here", "ADMIN", false, true, false, false, 0, false, 2, false, 0, {"7020"}},
        {"other computer", "ADMIN", true, true, false, false, 0, false, 3, false, 0, {"7022"}},
        {"other computer, many log-ins", "ADMIN", true, true, true, false, 0, false, 0, true, 0, {}},
        {"terminal, break the old", "EWA", true, true, false, false, msg::YES, true, 0, true, 2, {"7027", "7021"}},
        {"terminal, keep the old", "EWA", true, true, false, false, msg::NO, true, 5, false, 0, {"7027"}},
        {"terminal, silenced", "EWA", true, true, false, true, 0, true, 5, false, 0, {}},
        {"another operator's stale row here", "JAN", false, false, false, false, 0, false, 0, true, 2, {"7021"}},
        {"another operator alive here", "JAN", false, true, false, false, 0, false, 0, true, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        outside("UPDATE YEB.Sesje SET SES_Aktywna = 1");
        Group::update([&](Group& g) {
            g.SesjaId = 0;
            g.WielokrotneLogowanie = c.multi ? 1 : 0;
            g.OperatorGID.GIDNumer = c.login_ewa ? 3 : 1;
        });
        const LONG old = add_foreign_row(c.op, c.other_computer ? "INNY" : here(), c.alive);
        presenter_->clear();
        if (c.answer != 0) presenter_->answer(7027, c.answer);
        st::USTAWFLAGESS(c.silenced ? 1 : 0);
        EXPECT_EQ(st::INICJUJSESJE(5), c.result);
        st::USTAWFLAGESS(0);
        EXPECT_EQ(session_id() != 0, c.new_row);
        EXPECT_EQ(outside_value("SELECT COUNT(*) FROM YEB.Sesje WHERE SES_Aktywna = 0 AND SES_SesjaID > " +
                                std::to_string(old)),
                  c.new_row ? 1 : 0);
        EXPECT_EQ(row_value(*this, "SES_Aktywna", old), c.old_state);
        if (c.old_state == 2) {
            EXPECT_GT(row_value(*this, "SES_Stop", old), 0);
        }
        EXPECT_EQ(shown_numbers(), c.messages);
    }
}

// The final sweep of this module's rows on this computer, whatever their operator: with a
// window it closes only the rows whose process is gone; without one it closes nothing.
TEST_P(SessionRow, FinalSweepClosesOnlyDeadRowsAndOnlyWithAWindow) {
    for (const LONG window : {LONG{5}, LONG{0}}) {
        SCOPED_TRACE(window);
        outside("UPDATE YEB.Sesje SET SES_Aktywna = 1");
        Group::update([](Group& g) { g.SesjaId = 0; });
        const LONG live_jan = add_foreign_row("JAN", here(), true);
        const LONG live_ewa = add_foreign_row("EWA", here(), true);
        const LONG dead = add_foreign_row("ADAM", here(), false);
        const LONG dead_elsewhere = add_foreign_row("ADAM", "INNY", false);
        presenter_->clear();
        ASSERT_EQ(st::INICJUJSESJE(window), 0);
        EXPECT_NE(session_id(), 0);
        EXPECT_EQ(row_value(*this, "SES_Aktywna", live_jan), 0);
        EXPECT_EQ(row_value(*this, "SES_Aktywna", live_ewa), 0);
        EXPECT_EQ(row_value(*this, "SES_Aktywna", dead_elsewhere), 0);
        EXPECT_EQ(row_value(*this, "SES_Aktywna", dead), window != 0 ? 2 : 0);
        EXPECT_EQ(shown_numbers(), window != 0 ? std::vector<std::string>{"7021"} : std::vector<std::string>{});
        if (window != 0) {
            ASSERT_FALSE(presenter_->shown().empty());
            EXPECT_EQ(presenter_->shown().front().args[1], "ADAM");
        }
    }
}

// With the session messages silenced a stale row found at the start is not shown, and is
// still recorded for the administrator.
TEST_P(SessionRow, ASilencedStaleCloseIsStillRecorded) {
    std::string home = tmp_ + "/silenced-log-XXXXXX";
    ASSERT_NE(::mkdtemp(home.data()), nullptr);
    const std::string old_home = std::getenv("YEB_HOME");
    setenv("YEB_HOME", home.c_str(), 1);
    outside("UPDATE YEB.Sesje SET SES_Aktywna = 1");
    Group::update([](Group& g) { g.SesjaId = 0; });
    const LONG dead = add_foreign_row("ADMIN", here(), false);  // this operator's own: closed by the scan
    presenter_->clear();
    st::USTAWFLAGESS(1);
    EXPECT_EQ(st::INICJUJSESJE(5), 0);
    st::USTAWFLAGESS(0);
    setenv("YEB_HOME", old_home.c_str(), 1);
    EXPECT_EQ(row_value(*this, "SES_Aktywna", dead), 2);
    EXPECT_TRUE(shown_numbers().empty()) << ::testing::PrintToString(shown_numbers());
    std::ifstream in(home + "/system.log");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("[7021] Program wykrył, że poprzednia sesja programu yebtest na którym pracował operator ADMIN"),
              std::string::npos)
        << all;
}

// What the administrator learns from the system log: a session found left open, with the
// operator at work; a refused login; a database the start cannot reach. Never a password.
TEST_P(SessionRow, TheSystemLogKeepsWhatTheAdministratorIsToLearn) {
    const std::string entry = ext::KOLEKCJABAZ_POBIERZ(name_);
    ASSERT_FALSE(entry.empty());
    std::string home = tmp_ + "/admin-log-XXXXXX";
    ASSERT_NE(::mkdtemp(home.data()), nullptr);
    const std::string old_home = std::getenv("YEB_HOME");
    setenv("YEB_HOME", home.c_str(), 1);
    ASSERT_TRUE(ext::register_database(name_, entry));
    ASSERT_TRUE(ext::register_database("NOWHERE", "NET:" + home + "/no/such/folder.yeb,sqlite"));

    outside("UPDATE YEB.Sesje SET SES_Aktywna = 1");
    Group::update([](Group& g) { g.SesjaId = 0; });
    add_foreign_row("JAN", here(), false);
    ASSERT_EQ(st::INICJUJSESJE(5), 0);
    st::ZAMKNIECIE_SYSTEMU();
    Group::reset();
    EXPECT_NE(start("ADMIN", "zle-haslo"), 0);  // the login window closes unanswered
    Group::reset();
    CString baza(name_), op("EWA"), haslo(std::string(kPassword) + "x");
    const auto pause = login::neighbours().pause;
    login::neighbours().pause = [](int) {};  // the wait after a refused batch login
    EXPECT_EQ(st::OBSLUGA_LOGOWANIA(&baza, &op, &haslo, LONG{0}, LONG{0}, SHORT{1}), -5);  // batch mode
    login::neighbours().pause = pause;
    Group::reset();
    rt::set_command_line({"baza=NOWHERE", "operator=ADMIN", std::string("haslo=") + kPassword});
    EXPECT_NE(st::INICJALIZACJA_SYSTEMU(std::nullopt), 0);
    setenv("YEB_HOME", old_home.c_str(), 1);

    std::ifstream in(home + "/system.log");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    const std::vector<std::string> wanted = {
        " 3 operator ADMIN: [7021] Program wykrył, że poprzednia sesja programu yebtest na którym pracował "
        "operator JAN nie została poprawnie zakończona.",
        ": odmowa logowania operatora ADMIN do bazy " + name_ + ": nie wpuszczono w oknie logowania albo logowanie "
        "przerwano (1)",
        ": odmowa logowania operatora EWA do bazy " + name_ + ": błędne hasło lub hasło niezgodne z wymogami (-5)",
        ": cannot connect to sqlite:" + home + "/no/such/folder.yeb: ",
    };
    std::size_t at = 0;
    for (const auto& w : wanted) {
        while (at < lines.size() && lines[at].find(w) == std::string::npos) ++at;
        EXPECT_LT(at, lines.size()) << "no line holding \"" << w << "\" in order:\n" << ::testing::PrintToString(lines);
    }
    for (const auto& l : lines) {
        EXPECT_EQ(l.find("zle-haslo"), std::string::npos) << l;
        EXPECT_EQ(l.find(kPassword), std::string::npos) << l;
    }
    fs::remove_all(home);
}

// Shows what a ScriptedPresenter shows, and runs `on_warning_25` while warning 25 is up.
class AskingPresenter : public msg::ScriptedPresenter {
public:
    std::function<void()> on_warning_25;
    LONG present(const msg::Message& m) override {
        if (m.standard_warning && m.number == 25 && on_warning_25) on_warning_25();
        return ScriptedPresenter::present(m);
    }
};

// Every insert of a session row refused by the database, as a full disk or a broken
// constraint would: warning 25 is asked with the update lock let go (another connection
// mends the table meanwhile), and Retry starts again from the lock.
TEST_P(SessionRow, FailedInsertAsksWithTheLockLetGoAndRetries) {
    const bool pg = GetParam() == db::Engine::postgres;
    if (pg)
        outside("CREATE FUNCTION yeb.refuse_session() RETURNS trigger LANGUAGE plpgsql AS "
                "$$BEGIN RAISE EXCEPTION 'refused'; END$$");
    const std::string refuse =
        pg ? "CREATE TRIGGER refuse_session BEFORE INSERT ON yeb.sesje FOR EACH ROW EXECUTE FUNCTION yeb.refuse_session()"
           : "CREATE TRIGGER YEB.refuse_session BEFORE INSERT ON Sesje BEGIN SELECT RAISE(ABORT, 'refused'); END";
    const std::string mend = pg ? "DROP TRIGGER refuse_session ON yeb.sesje" : "DROP TRIGGER YEB.refuse_session";
    auto asking = std::make_shared<AskingPresenter>();
    presenter_ = asking;
    msg::set_presenter(presenter_);
    struct Q {
        LONG answer;
        bool mend_while_asked;
        LONG result;
        std::vector<std::string> messages;
    } qs[] = {
        {msg::RETRY, true, 0, {"25", "7021"}},
        {msg::CANCEL, false, 61, {"25", "7028"}},
    };
    for (const auto& q : qs) {
        SCOPED_TRACE(q.answer);
        outside("UPDATE YEB.Sesje SET SES_Aktywna = 1");
        Group::update([](Group& g) { g.SesjaId = 0; });
        const LONG stale = add_foreign_row("ADMIN", here(), false);
        outside(refuse);
        asking->clear();
        asking->answer(25, q.answer, true);
        bool mended = false;
        asking->on_warning_25 = [&] {
            if (!q.mend_while_asked) return;
            outside(mend);  // would wait on the update lock, were it still held
            mended = true;
        };
        EXPECT_EQ(st::INICJUJSESJE(5), q.result);
        asking->on_warning_25 = nullptr;
        if (!mended) outside(mend);
        EXPECT_EQ(shown_numbers(), q.messages);
        EXPECT_EQ(session_id() != 0, q.result == 0);
        // The stale row the first scan closed was opened again by the rollback; the
        // retried start closes it for good, a cancelled one leaves it as it was.
        EXPECT_EQ(row_value(*this, "SES_Aktywna", stale), q.result == 0 ? 2 : 0);
    }
}

// A session whose lock cannot be asked: the question of active sessions on this computer.
TEST_P(SessionRow, UnknownSessionsAskWhatToDo) {
    if (GetParam() != db::Engine::sqlite) GTEST_SKIP() << "a lock that cannot be asked is a file case";
    struct Q {
        LONG answer;
        LONG result;
        bool new_row;
        LONG old_state;
    } qs[] = {{msg::YES, 0, true, 2}, {msg::NO, 0, true, 0}, {msg::CANCEL, 61, false, 0}};
    for (const auto& q : qs) {
        SCOPED_TRACE(q.answer);
        outside("UPDATE YEB.Sesje SET SES_Aktywna = 1");
        Group::update([](Group& g) { g.SesjaId = 0; });
        const LONG old = add_foreign_row("ADMIN", here(), false);
        std::filesystem::remove(path_ + "-ses" + std::to_string(old) + ".lock");
        presenter_->clear();
        presenter_->answer(7024, q.answer);
        EXPECT_EQ(st::INICJUJSESJE(0), q.result);
        EXPECT_EQ(session_id() != 0, q.new_row);
        EXPECT_EQ(row_value(*this, "SES_Aktywna", old), q.old_state);
        ASSERT_FALSE(shown_numbers().empty());
        EXPECT_EQ(shown_numbers().front(), "7024");
    }
}

// A session left running in one company's file does not make the same id alive in another
// company's: the id is this process's own only in the database its session started in.
TEST_P(SessionRow, OwnSessionCountsOnlyInItsOwnDatabase) {
    if (GetParam() != db::Engine::sqlite) GTEST_SKIP() << "a second company file is the simple case";
    ASSERT_EQ(st::INICJUJSESJE(0), 0);
    const LONG id = session_id();
    EXPECT_EQ(st::session_alive(id), 1);
    db::close_main();
    const std::string other = path_ + "-inna.yeb";
    fs::copy_file(path_, other);
    ASSERT_TRUE(db::open_main("sqlite:" + other));
    EXPECT_EQ(st::session_alive(id), -1);  // no lock file beside that one: not known
    db::close_main();
    ASSERT_TRUE(db::open_main(source_));
    EXPECT_EQ(st::session_alive(id), 1);
}

TEST_P(SessionRow, SessionActiveContract) {
    ASSERT_EQ(st::INICJUJSESJE(0), 0);
    const LONG id = session_id();
    std::string op = "x", comp = "y";
    EXPECT_EQ(st::SesjaAktywna(0, &op, 9, &comp, 41), 0);
    EXPECT_EQ(op, "");
    EXPECT_EQ(comp, "");
    EXPECT_EQ(st::SesjaAktywna(id, &op, 3, &comp, 41), 1);
    EXPECT_EQ(op, "ADM");
    EXPECT_EQ(comp, here());
    frame::refuse("SesjaAktywna", true);
    EXPECT_EQ(st::SesjaAktywna(id, &op, 9, &comp, 41), -1);  // callers take it as alive
    frame::refuse("SesjaAktywna", false);
    outside("UPDATE YEB.Sesje SET SES_Aktywna = 1");
    EXPECT_EQ(st::SesjaAktywna(id, &op, 9, &comp, 41), 0);
    EXPECT_EQ(op, "");
}

TEST_P(SessionRow, RefusedStartWritesNoRowAndSaysSo) {
    frame::refuse("InicjujSesje", true);
    EXPECT_EQ(st::INICJUJSESJE(0), st::kSesjaBladZalozenia);
    frame::refuse("InicjujSesje", false);
    EXPECT_EQ(session_id(), 0);
    EXPECT_EQ(outside_value("SELECT COUNT(*) FROM YEB.Sesje"), 0);
}

TEST_P(SessionRow, PollShutsDownOnlyForAClosedRow) {
    ASSERT_EQ(st::INICJUJSESJE(0), 0);
    const LONG id = session_id();
    // Inside a transaction nothing is asked.
    ASSERT_TRUE(db::transactions().start("t"));
    outside_value("SELECT 1");
    st::SPRAWDZSESJE();
    db::transactions().rollback();
    EXPECT_EQ(session_id(), id);
    // A query that fails leaves the module running.
    outside("ALTER TABLE YEB.Sesje RENAME TO SesjeX");
    st::SPRAWDZSESJE();
    EXPECT_EQ(session_id(), id);
    outside("ALTER TABLE YEB.SesjeX RENAME TO Sesje");
    db::disconnect_thread();  // statements prepared on the renamed table go
    // Closed elsewhere: message 30218, shut-down, forced log-out; the row stays as written.
    while (rt::take_event()) {
    }
    outside("UPDATE YEB.Sesje SET SES_Aktywna = 2, SES_Stop = 12345 WHERE SES_SesjaID = " + std::to_string(id));
    st::SPRAWDZSESJE();
    EXPECT_EQ(session_id(), 0);
    EXPECT_EQ(row_value(*this, "SES_Stop", id), 12345);
    EXPECT_EQ(row_value(*this, "SES_Aktywna", id), 2);
    EXPECT_EQ(shown_numbers(), std::vector<std::string>{"30218"});
    auto ev = rt::take_event();
    ASSERT_TRUE(ev);
    EXPECT_EQ(ev->code, 280);
    // With no session at all the poll forces the log-out too.
    ASSERT_TRUE(db::open_main(source_));
    presenter_->clear();
    st::SPRAWDZSESJE();
    EXPECT_EQ(shown_numbers(), std::vector<std::string>{"30218"});
}

TEST_P(SessionRow, CloseWaitsForARunningLoaderAndFreesEverything) {
    outside("UPDATE YEB.Konfig SET Kon_Wartosc = '1' WHERE Kon_Numer = -143");
    ext::GlobalQueue* cars = ext::global_queue("OG_SPR_QMARKISAMOCHODOW");
    ext::GlobalQueue* defs = ext::global_queue("OG_ADM_QDEFINICJEDOKUMENTOW");
    ASSERT_TRUE(cars && defs);
    std::mutex mu;
    std::condition_variable cv;
    bool entered = false, release = false;
    cars->set_loader([&](std::vector<std::string>& rows) {
        std::unique_lock l(mu);
        entered = true;
        cv.notify_all();
        cv.wait(l, [&] { return release; });
        rows = {"Fiat", "Skoda"};
    });
    defs->set_loader([](std::vector<std::string>& rows) { rows = {"FS"}; });
    const int loads = cars->loads(), frees = cars->frees();
    ASSERT_EQ(st::INICJUJSESJE(0), 0);
    {
        std::unique_lock l(mu);
        cv.wait(l, [&] { return entered; });
    }
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        st::ZAMKNIECIE_SYSTEMU();
        closed = true;
    });
    EXPECT_FALSE(closed.load());  // the dictionary load still holds its section
    {
        std::lock_guard l(mu);
        release = true;
    }
    cv.notify_all();
    closer.join();
    EXPECT_EQ(cars->loads(), loads + 1);
    EXPECT_GT(cars->frees(), frees);
    EXPECT_FALSE(cars->loaded());
    EXPECT_EQ(cars->size(), 0u);
    EXPECT_FALSE(defs->loaded());
    cars->set_loader(nullptr);
    defs->set_loader(nullptr);
}

// A loader thread still short of its section when the close begins loads nothing: the
// close would free it at once. A direct call holds the dictionary section meanwhile, so
// the session's dictionary loader can only come to it after the close has begun.
TEST_P(SessionRow, LoaderThatComesAfterTheCloseBeganLoadsNothing) {
    outside("UPDATE YEB.Konfig SET Kon_Wartosc = '1' WHERE Kon_Numer = -143");
    ext::GlobalQueue* cars = ext::global_queue("OG_SPR_QMARKISAMOCHODOW");
    ASSERT_TRUE(cars);
    std::mutex mu;
    std::condition_variable cv;
    bool entered = false, release = false;
    cars->set_loader([&](std::vector<std::string>& rows) {
        std::unique_lock l(mu);
        if (!entered) {
            entered = true;
            cv.notify_all();
            cv.wait(l, [&] { return release; });
        }
        rows = {"Fiat"};
    });
    const int loads = cars->loads();
    std::thread direct([] { st::ZaladujKolejkiSlownikowe(); });
    {
        std::unique_lock l(mu);
        cv.wait(l, [&] { return entered; });
    }
    ASSERT_EQ(st::INICJUJSESJE(0), 0);
    st::stop_pending_loads();
    {
        std::lock_guard l(mu);
        release = true;
    }
    cv.notify_all();
    direct.join();
    st::ZAMKNIECIE_SYSTEMU();
    EXPECT_EQ(cars->loads(), loads + 1);  // the direct call's only
    EXPECT_FALSE(cars->loaded());
    // The close binds the loader threads only: a module's own call after it still loads.
    st::ZaladujKolejkiSlownikowe();
    EXPECT_EQ(cars->loads(), loads + 2);
    EXPECT_TRUE(cars->loaded());
    cars->free();
    cars->set_loader(nullptr);
}

TEST_P(SessionRow, NoLoadersWhenSwitchedOffAndTheCloseStillFrees) {
    ext::GlobalQueue* colours = ext::global_queue("OQZKOLORY");
    const int loads = colours->loads(), frees = colours->frees();
    ASSERT_EQ(st::INICJUJSESJE(0), 0);
    st::ZAMKNIECIE_SYSTEMU();
    EXPECT_EQ(colours->loads(), loads);
    EXPECT_EQ(colours->frees(), frees + 1);
}

TEST_P(SessionRow, MissingDimensionsLibrary) {
    ext::set_dimensions_library_path(tmp_ + "/no/such/libyeb_cks.so");
    st::URUCHOMWCZYTANIEDOZWOLONYCHWYMIAROW();
    ext::set_dimensions_library_path({});
    auto shown = presenter_->shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].number, 1020u);
    EXPECT_EQ(shown[0].args[0], "126");
    EXPECT_EQ(shown[0].args[1], "WCZYTAJDOZWOLONE@F");
    EXPECT_EQ(shown[0].args[2], "yeb_cks.dll");
    presenter_->clear();
    st::URUCHOMWCZYTANIEDOZWOLONYCHWYMIAROW();  // the installed one
    EXPECT_TRUE(presenter_->shown().empty());
}

TEST_P(SessionRow, CloseTwiceWritesOnce) {
    ASSERT_EQ(st::INICJUJSESJE(0), 0);
    const LONG id = session_id();
    st::ZAMKNIECIE_SYSTEMU();
    const auto stop = row_value(*this, "SES_Stop", id);
    outside("UPDATE YEB.Sesje SET SES_Stop = 1 WHERE SES_SesjaID = " + std::to_string(id));
    st::ZAMKNIECIE_SYSTEMU();
    EXPECT_GT(stop, 0);
    EXPECT_EQ(row_value(*this, "SES_Stop", id), 1);
    EXPECT_EQ(outside_value("SELECT COUNT(*) FROM YEB.Konfig WHERE Kon_Numer = -105"), 1);
}

// A host that exits without closing the system while a loader still runs: the loader is
// made to touch its queue only once the exit has begun, after the host's own exit handler.
// Under the sanitizers a queue or thread registry freed under it ends the child abnormally.
TEST(ProcessExit, RunningLoadersEndBeforeTheGlobalsGo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static std::atomic<bool> exiting{false};
            ext::GlobalQueue* cars = ext::global_queue("OG_SPR_QMARKISAMOCHODOW");
            cars->set_loader([](std::vector<std::string>& rows) {
                while (!exiting) std::this_thread::yield();
                // Gives the exit time to destroy what it would wrongly destroy first.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                rows = {"Fiat"};
            });
            st::start_global_queue_loaders();
            std::atexit([] { exiting = true; });
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Engines, SessionRow, ::testing::Values(db::Engine::sqlite, db::Engine::postgres),
                         [](const auto& i) { return i.param == db::Engine::sqlite ? "sqlite" : "postgres"; });

}  // namespace
}  // namespace yeb::test
