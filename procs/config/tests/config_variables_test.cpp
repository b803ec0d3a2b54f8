// Configuration variables, their caches and the workstation level, on both engines.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "procs/config/config_cache.hpp"
#include "procs/config/config_variables.hpp"
#include "procs/config/table_access.hpp"
#include "procs/config/tests/config_db_fixture.hpp"
#include "procs/config/working_dates.hpp"

namespace {

using namespace yeb;
using namespace yeb::config;
using yeb::config::testing::CompanyDb;

constexpr const char* kKonValue = "SELECT Kon_Wartosc FROM YEB.Konfig WHERE Kon_Numer = ? AND Kon_Lp = 0";
constexpr const char* kKonSystem = "SELECT Kon_System FROM YEB.Konfig WHERE Kon_Numer = ? AND Kon_Lp = 0";
constexpr const char* kKonRows = "SELECT COUNT(*) FROM YEB.Konfig WHERE Kon_Numer = ?";
constexpr const char* kStkRows = "SELECT COUNT(*) FROM YEB.StaKonfig WHERE StK_Numer = ?";
constexpr const char* kStkValue =
    "SELECT StK_Wartosc FROM YEB.StaKonfig WHERE StK_StaNumer = ? AND StK_Numer = ? AND StK_Lp = 0";
constexpr const char* kStkState =
    "SELECT StK_System FROM YEB.StaKonfig WHERE StK_StaNumer = ? AND StK_Numer = ? AND StK_Lp = 0";

class ConfigVariables : public CompanyDb {
protected:
    std::string read(SHORT n, const std::string& ws = "", std::string def = "d", std::string opis = "") {
        return Pobierz_Zmienna_Konfig(ws, n, 0, std::move(def), std::move(opis));
    }
    static std::string ws(const shared::TGID& g) { return g.to_string(); }
    void konfig_row(SHORT n, int system, const std::string& value) {
        ASSERT_EQ(db::EXECSQL("INSERT INTO YEB.Konfig (Kon_Numer, Kon_Lp, Kon_System, Kon_Status, Kon_Wartosc, "
                              "Kon_Opis) VALUES (?, 0, ?, 0, ?, '')",
                              {n, system, value}),
                  0)
            << db::FILEERROR();
    }
    void stakonfig_row(const shared::TGID& g, SHORT n, int state, const std::string& value) {
        ASSERT_EQ(db::EXECSQL("INSERT INTO YEB.StaKonfig (StK_StaTyp, StK_StaFirma, StK_StaNumer, StK_Lp, "
                              "StK_Numer, StK_Wartosc, StK_System) VALUES (?, ?, ?, 0, ?, ?, ?)",
                              {g.GIDTyp, g.GIDFirma, g.GIDNumer, n, value, state}),
                  0)
            << db::FILEERROR();
    }
    void TearDown() override {
        KONFIG_CACHE_RELEASE();
        detail::set_before_create_hook({});
        CompanyDb::TearDown();
    }
};

TEST_P(ConfigVariables, ReadingAMissingVariableCreatesItWithTheDefault) {
    EXPECT_EQ(read(992, "", "1/3/5", "Format numeracji dokumentów"), "1/3/5");
    EXPECT_EQ(sql_text(kKonValue, {992}), "1/3/5");
    EXPECT_EQ(sql_int(kKonSystem, {992}), 0);
    EXPECT_EQ(sql_int("SELECT Kon_Status FROM YEB.Konfig WHERE Kon_Numer = 992", {}), 0);
    EXPECT_EQ(sql_text("SELECT Kon_Opis FROM YEB.Konfig WHERE Kon_Numer = 992", {}), "Format numeracji dokumentów");
    // The second read answers from the row, not from its own default.
    EXPECT_EQ(read(992, "", "inna"), "1/3/5");
    EXPECT_EQ(sql_int(kKonRows, {992}), 1);

    // Widths count characters: a long default is cut to 512, a description to 255.
    const std::string long_default(600, 'x');
    std::string polish_opis;
    for (int i = 0; i < 300; ++i) polish_opis += "ż";
    EXPECT_EQ(read(5, "", long_default, polish_opis), std::string(512, 'x'));
    EXPECT_EQ(sql_text(kKonValue, {5}).size(), 512u);
    std::string want_opis;
    for (int i = 0; i < 255; ++i) want_opis += "ż";
    EXPECT_EQ(sql_text("SELECT Kon_Opis FROM YEB.Konfig WHERE Kon_Numer = 5", {}), want_opis);
}

TEST_P(ConfigVariables, WorkstationOverride) {
    // Created through a workstation: overridable, default returned, no workstation row yet.
    EXPECT_EQ(read(300, ws(here), "A"), "A");
    EXPECT_EQ(sql_int(kKonSystem, {300}), 1);
    EXPECT_EQ(sql_int(kStkRows, {300}), 0);
    // The next read gives the workstation its row with the company value, in force.
    EXPECT_EQ(read(300, ws(here), "B"), "A");
    EXPECT_EQ(sql_text(kStkValue, {here.GIDNumer, 300}), "A");
    EXPECT_EQ(sql_int(kStkState, {here.GIDNumer, 300}), 1);

    // This computer's own value: the workstation read sees it, the company read does not.
    EXPECT_EQ(Ustaw_zmienna_StaKonfig(300, 0, "tutaj"), 0);
    EXPECT_EQ(read(300, ws(here)), "tutaj");
    EXPECT_EQ(read(300), "A");

    // A company-only variable ignores a workstation row; a placeholder row is ignored too.
    konfig_row(301, 0, "firma");
    stakonfig_row(here, 301, 1, "stanowisko");
    EXPECT_EQ(read(301, ws(here)), "firma");
    konfig_row(302, 1, "firma");
    stakonfig_row(here, 302, 2, "zastępczy");
    EXPECT_EQ(read(302, ws(here)), "firma");

    // Setting a workstation value on a company-only variable makes it overridable.
    EXPECT_EQ(Ustaw_zmienna_StaKonfig(301, 0, "teraz"), 0);
    EXPECT_EQ(sql_int(kKonSystem, {301}), 1);
    EXPECT_EQ(read(301, ws(here)), "teraz");
    // A placeholder row becomes a real one.
    EXPECT_EQ(Ustaw_zmienna_StaKonfig(302, 0, "prawdziwy"), 0);
    EXPECT_EQ(sql_int(kStkState, {here.GIDNumer, 302}), 1);
    EXPECT_EQ(read(302, ws(here)), "prawdziwy");
}

TEST_P(ConfigVariables, CachedValuesStayUntilTheCachesAreBuiltAgain) {
    konfig_row(10, 0, "stara");
    konfig_row(11, 1, "firma");
    stakonfig_row(here, 11, 1, "moja");
    Konfig_Cache_init();
    EXPECT_EQ(cache::konc_size(), 2u);
    EXPECT_EQ(cache::skonc_size(), 1u);

    EXPECT_EQ(Ustaw_zmienna_konfig(10, 0, "nowa"), 0);
    EXPECT_EQ(sql_text(kKonValue, {10}), "nowa");
    EXPECT_EQ(read(10), "stara");
    EXPECT_EQ(Ustaw_zmienna_StaKonfig(11, 0, "zmieniona"), 0);
    EXPECT_EQ(read(11, ws(here)), "moja");
    // Rows created after the build are read from the tables.
    EXPECT_EQ(read(12, "", "świeża"), "świeża");
    EXPECT_EQ(Ustaw_zmienna_konfig(12, 0, "zmieniona"), 0);
    EXPECT_EQ(read(12), "zmieniona");

    Konfig_Cache_init();
    EXPECT_EQ(read(10), "nowa");
    EXPECT_EQ(read(11, ws(here)), "zmieniona");
    EXPECT_EQ(Ustaw_zmienna_konfig(10, 0, "po zwolnieniu"), 0);
    KONFIG_CACHE_RELEASE();
    EXPECT_EQ(read(10), "po zwolnieniu");
}

TEST_P(ConfigVariables, AnotherWorkstationGetsItsOwnValueWhileTheCacheIsFilled) {
    konfig_row(20, 1, "firma");
    stakonfig_row(here, 20, 1, "tutaj");
    stakonfig_row(other, 20, 1, "tam");
    Konfig_Cache_init();
    EXPECT_EQ(read(20, ws(here)), "tutaj");
    EXPECT_EQ(read(20, ws(other)), "tam");
    // The other one's row is read from the table, so a change shows at once.
    ASSERT_EQ(db::EXECSQL("UPDATE YEB.StaKonfig SET StK_Wartosc = 'tam2' WHERE StK_StaNumer = ?", {other.GIDNumer}), 0);
    EXPECT_EQ(read(20, ws(other)), "tam2");
    // A workstation without a row gets one with the company value.
    const shared::TGID third{224, 1, 9, 0};
    EXPECT_EQ(read(20, ws(third)), "firma");
    EXPECT_EQ(sql_text(kStkValue, {third.GIDNumer, 20}), "firma");
}

// Numbers and lines at the edges of their range, negative ones, and enough rows to fill
// the caches' index past its first probes: each is answered from the caches exactly as the
// tables hold it, and a neighbouring key that has no row is not taken for one that has.
TEST_P(ConfigVariables, CachesAnswerEveryKeyAsTheTablesHoldIt) {
    struct Key {
        SHORT numer, lp;
    };
    std::vector<Key> keys = {{-32768, -32768}, {-32768, 32767}, {32767, -32768}, {32767, 32767}, {-1, -1},
                             {-1, 0},          {0, -1},         {1, 0},          {0, 1},          {256, 1}};
    for (SHORT n = 400; n < 700; ++n) keys.push_back({n, static_cast<SHORT>(n % 3 - 1)});
    const auto value = [](const Key& k) { return std::to_string(k.numer) + "/" + std::to_string(k.lp); };
    for (const Key& k : keys)
        ASSERT_EQ(db::EXECSQL("INSERT INTO YEB.Konfig (Kon_Numer, Kon_Lp, Kon_System, Kon_Status, Kon_Wartosc, "
                              "Kon_Opis) VALUES (?, ?, 0, 0, ?, '')",
                              {k.numer, k.lp, value(k)}),
                  0)
            << db::FILEERROR();
    stakonfig_row(here, -32768, 1, "skrajny");
    Konfig_Cache_init();
    ASSERT_EQ(cache::konc_size(), keys.size());
    // Changed under the caches: a cached answer is told from a read of the tables.
    ASSERT_EQ(db::EXECSQL("UPDATE YEB.Konfig SET Kon_Wartosc = 'z tabeli'"), 0);
    for (const Key& k : keys)
        EXPECT_EQ(Pobierz_Zmienna_Konfig("", k.numer, k.lp, "?", ""), value(k)) << k.numer << "/" << k.lp;
    const cache::Reader caches;
    ASSERT_NE(caches.skonc(here, -32768, 0), nullptr);
    EXPECT_EQ(caches.skonc(here, -32768, 0)->WARTOSC, "skrajny");
    EXPECT_EQ(caches.skonc(other, -32768, 0), nullptr);
    for (const Key& k : std::vector<Key>{{0, 0}, {1, -1}, {-1, 1}, {255, 1}, {256, 0}, {-32767, -32768}, {32767, 32766}})
        EXPECT_EQ(caches.konc(k.numer, k.lp), nullptr) << k.numer << "/" << k.lp;
    EXPECT_EQ(caches.skonc(here, 0, 0), nullptr);
}

// A cached read skips the check-open only while the connections stand as they stood when
// its thread last found the tables open: with the database closed it answers as the
// tables do, empty.
TEST_P(ConfigVariables, ACachedReadAfterTheDatabaseClosedAnswersEmpty) {
    konfig_row(70, 0, "zapamiętana");
    Konfig_Cache_init();
    EXPECT_EQ(read(70), "zapamiętana");
    db::close_main();
    EXPECT_EQ(read(70), "");
    ASSERT_TRUE(db::open_main(source_)) << db::FILEERROR();
    EXPECT_EQ(read(70), "zapamiętana");
}

// Two connections create the same variable at once: one row, and both callers answer the
// value that row holds, whatever default each passed.
TEST_P(ConfigVariables, InsertRaceEndsWithOneRowAndOneValue) {
    std::promise<void> b_go;
    std::promise<void> b_done;
    std::string a_got, b_got;
    bool a_open = false, b_open = false;

    std::thread b([&] {
        b_open = db::open_thread(source_);
        b_go.get_future().wait();
        if (b_open) b_got = Pobierz_Zmienna_Konfig("", 40, 0, "od B", "wyścig");
        db::close_thread();
        b_done.set_value();
    });
    std::thread a([&] {
        a_open = db::open_thread(source_);
        // A has found no row; B creates it before A's own insert.
        bool hook_ran = false;
        detail::set_before_create_hook([&] {
            hook_ran = true;
            b_go.set_value();
            b_done.get_future().wait();
        });
        if (a_open) a_got = Pobierz_Zmienna_Konfig("", 40, 0, "od A", "wyścig");
        detail::set_before_create_hook({});
        if (!hook_ran) b_go.set_value();  // never leave B waiting
        db::close_thread();
    });
    a.join();
    b.join();
    ASSERT_TRUE(a_open && b_open) << db::FILEERROR();
    EXPECT_EQ(b_got, "od B");
    EXPECT_EQ(a_got, "od B");
    EXPECT_EQ(sql_int(kKonRows, {40}), 1);
    EXPECT_EQ(sql_text(kKonValue, {40}), "od B");
}

// Readers on other threads while the caches are built and dropped again and again: every
// answer is the variable's value, cached or not.
TEST_P(ConfigVariables, ReadersAndCacheRebuildsDoNotInterleave) {
    for (SHORT n = 1; n <= 20; ++n) konfig_row(n, 1, "v" + std::to_string(n));
    stakonfig_row(here, 3, 1, "tutaj");
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&, t] {
            for (int i = 0; !stop; ++i) {
                const SHORT n = static_cast<SHORT>(1 + (i + t) % 20);
                const std::string want = n == 3 ? "tutaj" : "v" + std::to_string(n);
                if (Pobierz_Zmienna_Konfig(here.to_string(), n, 0, "?", "") != want) ++wrong;
            }
        });
    for (int k = 0; k < 30; ++k) {
        Konfig_Cache_init();
        KONFIG_CACHE_RELEASE();
    }
    Konfig_Cache_init();
    stop = true;
    for (auto& r : readers) r.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(cache::konc_size(), 20u);
}

TEST_P(ConfigVariables, WritersAnswerWhyTheyDidNotWrite) {
    // A missing variable is not created by the writers.
    EXPECT_EQ(Ustaw_zmienna_konfig(50, 0, "x"), db::kErrNotFound);
    EXPECT_EQ(Ustaw_status_zmiennej_konfig(50, 0, 3), db::kErrNotFound);
    EXPECT_EQ(Ustaw_zmienna_StaKonfig(50, 0, "x"), db::kErrNotFound);
    EXPECT_EQ(sql_int(kKonRows, {50}), 0);
    EXPECT_EQ(sql_int(kStkRows, {50}), 0);

    konfig_row(51, 0, "stara");
    EXPECT_EQ(Ustaw_status_zmiennej_konfig(51, 0, 7), 0);
    EXPECT_EQ(sql_int("SELECT Kon_Status FROM YEB.Konfig WHERE Kon_Numer = 51", {}), 7);
    EXPECT_EQ(sql_text(kKonValue, {51}), "stara");

    // A refused frame: nothing written, and not "written" either.
    for (const char* name : {"Ustaw_zmienna_konfig", "Ustaw_status_zmiennej_konfig", "Ustaw_zmienna_StaKonfig"})
        frame::refuse(name, true);
    EXPECT_NE(Ustaw_zmienna_konfig(51, 0, "nowa"), 0);
    EXPECT_NE(Ustaw_status_zmiennej_konfig(51, 0, 9), 0);
    EXPECT_NE(Ustaw_zmienna_StaKonfig(51, 0, "nowa"), 0);
    frame::clear_refusals();
    EXPECT_EQ(sql_text(kKonValue, {51}), "stara");
    EXPECT_EQ(sql_int("SELECT Kon_Status FROM YEB.Konfig WHERE Kon_Numer = 51", {}), 7);
    EXPECT_EQ(sql_int(kStkRows, {51}), 0);

    // The database refuses the write: its error code, and NAGRAJZMIENNA says so.
    refuse_writes("Konfig");
    EXPECT_EQ(Ustaw_zmienna_konfig(51, 0, "nowa"), db::kErrDriver);
    EXPECT_EQ(Ustaw_zmienna_StaKonfig(51, 0, "nowa"), db::kErrDriver);
    NAGRAJZMIENNA(51, Untyped("nowa"), std::nullopt);
    EXPECT_EQ(shown_numbers(), std::vector<ULONG>{7002});
    EXPECT_EQ(sql_text(kKonValue, {51}), "stara");

    // The workstation row cannot be added: the code of that step.
    konfig_row(52, 1, "firma");
    refuse_writes("StaKonfig", "INSERT");
    EXPECT_EQ(Ustaw_zmienna_StaKonfig(52, 0, "x"), db::kErrDriver);
}

TEST_P(ConfigVariables, WithoutTheTableTheReaderAnswersEmptyAndWritersFail) {
    ASSERT_EQ(db::EXECSQL("DROP TABLE YEB.Konfig"), 0) << db::FILEERROR();
    EXPECT_EQ(read(60, "", "domyślna"), "");
    EXPECT_NE(Ustaw_zmienna_konfig(60, 0, "x"), 0);
    EXPECT_NE(Ustaw_status_zmiennej_konfig(60, 0, 1), 0);
    EXPECT_NE(Ustaw_zmienna_StaKonfig(60, 0, "x"), 0);
    frame::refuse("Pobierz_Zmienna_Konfig", true);
    EXPECT_EQ(read(61, "", "domyślna"), "");
}

TEST_P(ConfigVariables, NagrajZmiennaOpensItsTableAndSetsTheOverrideMark) {
    konfig_row(-146, 1, "stary login");
    // A thread of its own that has opened nothing (it works on the main connection).
    std::thread([] {
        NAGRAJZMIENNA(-146, Untyped("nowy login   "), std::nullopt);
        NAGRAJZMIENNA(-147, Untyped("token"), std::nullopt);
        NAGRAJZMIENNA(-148, Untyped("plan"), BYTE{0});
    }).join();
    EXPECT_EQ(sql_text(kKonValue, {-146}), "nowy login");
    EXPECT_EQ(sql_int(kKonSystem, {-146}), 0);
    EXPECT_EQ(sql_text(kKonValue, {-147}), "token");
    EXPECT_EQ(sql_text("SELECT Kon_Opis FROM YEB.Konfig WHERE Kon_Numer = -147", {}), "");
    EXPECT_EQ(sql_int(kKonSystem, {-148}), 1);
    EXPECT_TRUE(shown_numbers().empty());
}

TEST_P(ConfigVariables, PobierzZmiennaStaKonfigAddsAPlaceholderOnce) {
    Untyped value("nietknięta");
    std::thread([&] { POBIERZZMIENNASTAKONFIG(other.to_string(), 70, value, "zastępcza"); }).join();
    EXPECT_EQ(value, "nietknięta");
    EXPECT_EQ(sql_int(kStkState, {other.GIDNumer, 70}), 2);
    POBIERZZMIENNASTAKONFIG(other.to_string(), 70, value, "inna");
    EXPECT_EQ(value, "zastępcza");
    EXPECT_EQ(sql_int(kStkRows, {70}), 1);

    refuse_writes("StaKonfig", "INSERT");
    POBIERZZMIENNASTAKONFIG(other.to_string(), 71, value, "x");
    EXPECT_EQ(shown_numbers(), std::vector<ULONG>{6010});
}

TEST_P(ConfigVariables, DodajKonfigDoStanowiskaCopiesOverridableVariables) {
    // Only the system's own (negative) numbers: all of them are still copied.
    konfig_row(-143, 1, "1");
    konfig_row(-105, 0, "0");
    konfig_row(-20, 2, "dwa");
    const std::string w = other.to_string();
    dodaj_konfig_do_stanowiska(0, 0, w);
    EXPECT_EQ(sql_text(kStkValue, {other.GIDNumer, -143}), "1");
    EXPECT_EQ(sql_text(kStkValue, {other.GIDNumer, -20}), "dwa");
    EXPECT_EQ(sql_int(kStkRows, {-105}), 0);

    // Rows the workstation has stay as they are; a second call adds nothing.
    konfig_row(214, 1, "0");
    stakonfig_row(other, 214, 1, "1");
    dodaj_konfig_do_stanowiska(0, 0, w);
    dodaj_konfig_do_stanowiska(0, 0, w);
    EXPECT_EQ(sql_text(kStkValue, {other.GIDNumer, 214}), "1");
    EXPECT_EQ(sql_int("SELECT COUNT(*) FROM YEB.StaKonfig", {}), 3);

    // A number without a row, or a company-only one named explicitly: nothing.
    dodaj_konfig_do_stanowiska(999, 0, w);
    dodaj_konfig_do_stanowiska(-105, 0, w);
    EXPECT_EQ(sql_int("SELECT COUNT(*) FROM YEB.StaKonfig", {}), 3);
    // One number for one more workstation.
    dodaj_konfig_do_stanowiska(-143, 0, here.to_string());
    EXPECT_EQ(sql_text(kStkValue, {here.GIDNumer, -143}), "1");
    EXPECT_EQ(sql_int("SELECT COUNT(*) FROM YEB.StaKonfig", {}), 4);
    EXPECT_TRUE(shown_numbers().empty());

    refuse_writes("StaKonfig", "INSERT");
    konfig_row(215, 1, "x");
    dodaj_konfig_do_stanowiska(0, 0, w);
    EXPECT_EQ(shown_numbers(), std::vector<ULONG>{7006});
}

TEST_P(ConfigVariables, ZapiszZamkniecieOkresuWritesTheEntrysPeriodOnly) {
    ASSERT_EQ(db::EXECSQL("INSERT INTO YEB.Okresy (OKR_Poczatek, OKR_Koniec, OKR_Opis, OKR_Zamkniety) VALUES "
                          "(80000, 80030, 'styczeń', 0), (80031, 80058, 'luty', 0)"),
              0)
        << db::FILEERROR();
    Okresy_QueueRec& e = Okresy_Queue();
    e = Okresy_QueueRec{80000, 80030, 1, "Styczeń " + std::string(50, 'x'), 5};
    EXPECT_EQ(Zapisz_zamkniecie_okresu(), 0);
    EXPECT_EQ(sql_int("SELECT OKR_Zamkniety FROM YEB.Okresy WHERE OKR_Poczatek = 80000", {}), 1);
    EXPECT_EQ(sql_text("SELECT OKR_Opis FROM YEB.Okresy WHERE OKR_Poczatek = 80000", {}),
              "Styczeń " + std::string(32, 'x'));
    EXPECT_EQ(sql_int("SELECT OKR_Zamkniety FROM YEB.Okresy WHERE OKR_Poczatek = 80031", {}), 0);

    e.POCZATEKOOQ = 90000;  // no such period: nothing to write, and no failure
    EXPECT_EQ(Zapisz_zamkniecie_okresu(), 0);
    EXPECT_EQ(sql_int("SELECT COUNT(*) FROM YEB.Okresy", {}), 2);

    e.POCZATEKOOQ = 80031;
    frame::refuse("Zapisz_zamkniecie_okresu", true);
    EXPECT_EQ(Zapisz_zamkniecie_okresu(), 1);
    frame::clear_refusals();
    refuse_writes("Okresy");
    EXPECT_EQ(Zapisz_zamkniecie_okresu(), 1);
    EXPECT_EQ(sql_int("SELECT OKR_Zamkniety FROM YEB.Okresy WHERE OKR_Poczatek = 80031", {}), 0);
    e = {};
}

INSTANTIATE_TEST_SUITE_P(Engines, ConfigVariables, ::testing::Values(db::Engine::sqlite, db::Engine::postgres),
                         yeb::config::testing::engine_name);

}  // namespace
