/*
 * Checks the procedures that add entries to the Nazwy table and copy them into in-memory queues. A
 * test puts its input in the thread's Nazwy record, and for the accounting kinds also in the
 * queue's buffer, then calls the procedure. The outcome is read from that same record, from
 * GLOBALRESPONSE, from the queue and from the table itself. The queues outlive a test, so SetUp
 * empties them before each one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "platform/dictionary/configuration_tables.hpp"
#include "platform/dictionary/dictionaries_tables.hpp"
#include "platform/msg/message.hpp"
#include "platform/rt/thread.hpp"
#include "platform/time/time.hpp"
#include "procs/dictionaries/names.hpp"
#include "procs/dictionaries/tests/dictionaries_db_fixture.hpp"

namespace yeb::dictionaries {
namespace {

using Nazwy = db::Table<dict::NazwyRec>;

class Names : public testing::CompanyDb {
protected:
    void SetUp() override {
        CompanyDb::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Company 42 is what the tests expect in the records of procedures that stamp the company
        // themselves.
        shared::Grupa_konfiguracji::update([](auto& g) { g.FirmaId = 42; });
        time::set_fixed_now(time::day_number(2024, 5, 10), time::clock_value(12, 0, 0));
        for (NameQueue* q : {&QueueJm(), &g_spr_qKarty(), &g_spr_qKlasyCech(), &g_spr_qEAN(),
                             &g_spr_qCechyTransakcji(), &g_spr_qSposobyDostaw_main()})
            q->clear();
        for (SymbolQueue* q : {&Dzienniki(), &Bufory(), &g_srt_qKsiegi(), &Ciagi()}) {
            q->clear();
            // The buffer is input for the accounting procedures, so a symbol left by an earlier
            // test must not stay in it.
            q->buffer = {};
        }
        ASSERT_NE(db::open_table<dict::NazwyRec>(), nullptr);
    }
    void TearDown() override {
        time::use_system_clock();
        CompanyDb::TearDown();
    }
    // One record serves as input, output and scratch space for both the helpers and the
    // procedures, so a later put_row or procedure call overwrites an earlier result.
    static Nazwy& t() { return db::thread_table<dict::NazwyRec>(); }
    // Writes straight to the table, past the procedures under test, so a test can choose the
    // number itself and leave gaps.
    void put_row(SHORT kind, SHORT lp, std::string name, std::string opis = {}, std::string status = {}) {
        t().clear();
        t().rec.Naz_GIDTyp = kind;
        t().rec.Naz_GIDLp = lp;
        t().rec.Naz_Nazwa = std::move(name);
        t().rec.Naz_Opis = std::move(opis);
        t().rec.Naz_Status = std::move(status);
        ASSERT_TRUE(t().add()) << db::FILEERROR();
    }
    long long rows(SHORT kind) {
        auto v = db::query_value("SELECT COUNT(*) FROM YEB.Nazwy WHERE Naz_GIDTyp = ?", {kind});
        return v ? db::value_integer(*v) : -1;
    }
    // Kon_Lp is left as clear() sets it, and stamp() looks for it as 0.
    void add_stamp_row() {
        auto& k = db::thread_table<dict::KonfigRec>();
        ASSERT_NE(db::open_table<dict::KonfigRec>(), nullptr);
        k.clear();
        k.rec.Kon_Numer = 2125;
        k.rec.Kon_Wartosc = "0";
        ASSERT_TRUE(k.add()) << db::FILEERROR();
    }
    std::string stamp() {
        auto v = db::query_value("SELECT Kon_Wartosc FROM YEB.Konfig WHERE Kon_Numer = 2125 AND Kon_Lp = 0");
        return v ? db::value_text(*v) : "(none)";
    }
    // Any insert into Nazwy fails in the database with this driver code.
    void refuse_inserts(bool deadlock) {
        std::string sql;
        // A sequence keeps its value when a statement is rolled back, so on PostgreSQL yeb.proby
        // counts the attempted inserts although none succeeds. The deadlock flag adds error code
        // 40001. The SQLite trigger has neither a counter nor that code, so the flag has no effect
        // there.
        if (pg())
            sql = std::string("CREATE SEQUENCE yeb.proby; CREATE OR REPLACE FUNCTION yeb.odmowa() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN ") +
                  "PERFORM nextval('yeb.proby'); " +
                  std::string(deadlock ? "RAISE EXCEPTION 'ofiara' USING ERRCODE = '40001';" : "RAISE EXCEPTION 'odmowa';") +
                  " END $$; CREATE TRIGGER odmowa BEFORE INSERT ON yeb.Nazwy FOR EACH ROW EXECUTE FUNCTION yeb.odmowa();";
        else
            sql = "CREATE TRIGGER YEB.odmowa BEFORE INSERT ON Nazwy BEGIN SELECT RAISE(ABORT, 'odmowa'); END;";
        ASSERT_TRUE(db::thread_connection()->exec_script(sql)) << db::thread_connection()->last_error().message;
    }
};

// The new number is the highest of the same kind plus one, and gaps are not filled: kind 144 with
// 1 and 5 gives 6, while kind 2720 starts at 1.
TEST_P(Names, DodajNazwyNumbersWithinTheKindAndStampsTheChange) {
    add_stamp_row();
    put_row(144, 1, "szt");
    put_row(144, 5, "kg");
    put_row(176, 9, "karta");
    struct Case {
        SHORT kind;
        const char* name;
        SHORT lp;
    } cases[] = {{144, "m", 6}, {176, "druga", 10}, {2720, "pierwsza cecha", 1}, {2720, "druga cecha", 2}};
    for (const auto& c : cases) {
        t().clear();
        t().rec.Naz_GIDTyp = c.kind;
        t().rec.Naz_Nazwa = c.name;
        // A value that must not survive: the procedure is expected to set it back to 0.
        t().rec.Naz_GIDNumer = 99;
        rt::GLOBALRESPONSE() = 0;
        DODAJNAZWY();
        EXPECT_EQ(rt::GLOBALRESPONSE(), 1) << c.name;
        EXPECT_EQ(t().rec.Naz_GIDLp, c.lp) << c.name;
        EXPECT_EQ(t().rec.Naz_GIDFirma, 42);
        EXPECT_EQ(t().rec.Naz_GIDNumer, 0);
    }
    // Comparing with the current time works only because SetUp froze the clock.
    EXPECT_EQ(stamp(), std::to_string(time::TIMESTAMP()));
}

// The stamp is only updated, never created: without row 2125 the name is still added and the row
// stays absent.
TEST_P(Names, DodajNazwyWithoutStampRowStillAdds) {
    t().clear();
    t().rec.Naz_GIDTyp = 256;
    t().rec.Naz_Nazwa = "5901234123457";
    DODAJNAZWY();
    EXPECT_EQ(rt::GLOBALRESPONSE(), 1);
    EXPECT_EQ(stamp(), "(none)");
}

TEST_P(Names, FailedAdditionsAskWithWarning25) {
    auto presenter = std::make_shared<msg::ScriptedPresenter>();
    msg::set_presenter(presenter);
    rt::QZAPIACTIVE = 0;
    refuse_inserts(false);
    presenter->answer(25, msg::RETRY, true);  // one more round of three tries
    presenter->answer(25, msg::CANCEL, true);
    t().clear();
    t().rec.Naz_GIDTyp = 144;
    t().rec.Naz_Nazwa = "szt";
    DODAJNAZWY();
    // Removed before the first ASSERT, which would otherwise return early and leave the presenter
    // installed for later tests.
    msg::set_presenter(nullptr);
    EXPECT_EQ(rt::GLOBALRESPONSE(), 2);
    ASSERT_EQ(presenter->shown().size(), 2u);
    EXPECT_EQ(presenter->shown()[0].number, 25u);
    EXPECT_EQ(rows(144), 0);
    // Three tries come before the first question and three more after RETRY, six in all; CANCEL
    // then ends with response 2 and no row.
    if (pg()) {
        auto tries = db::query_value("SELECT last_value FROM yeb.proby");
        ASSERT_TRUE(tries);
        EXPECT_EQ(db::value_integer(*tries), 6);
    }
}

TEST_P(Names, DeadlockGoesStraightToWarning25) {
    if (!pg()) GTEST_SKIP() << "SQLite raises no deadlock from a trigger";
    refuse_inserts(true);
    t().clear();
    t().rec.Naz_GIDTyp = 144;
    t().rec.Naz_Nazwa = "szt";
    DODAJNAZWY();
    EXPECT_EQ(rt::GLOBALRESPONSE(), 2);
    EXPECT_EQ(shown_numbers(), std::vector<ULONG>{25});
    auto tries = db::query_value("SELECT last_value FROM yeb.proby");
    ASSERT_TRUE(tries);
    EXPECT_EQ(db::value_integer(*tries), 1);  // no silent tries after the deadlock
}

// The table keeps the whole name, while each queue holds it cut to its own width: 8 characters for
// QueueJm, 10 for cards and 12 for EAN. "paleta" gets number 4 because 3 is already taken in kind
// 144.
TEST_P(Names, LookupAddersFindOrAddAndFillTheirQueues) {
    put_row(144, 3, "opakowanie zbiorcze");
    struct Case {
        void (*adder)();
        NameQueue& (*queue)();
        SHORT kind;
        const char* name;
        const char* queued;
        LONG number;
        bool added;
    } cases[] = {
        {&QJMDODAJ, &QueueJm, 144, "opakowanie zbiorcze", "opakowan", 3, false},
        {&QJMDODAJ, &QueueJm, 144, "paleta", "paleta", 4, true},
        {&DODAJKARTE, &g_spr_qKarty, 176, "karta stałego klienta", "karta stał", 1, true},
        {&DODAJKLASECECHY, &g_spr_qKlasyCech, 192, "kolor", "kolor", 1, true},
        {&DODAJEAN, &g_spr_qEAN, 256, "5901234123457", "590123412345", 1, true},
        {&DODAJSPOSOBDOSTAWY, &g_spr_qSposobyDostaw_main, 976, "kurier", "kurier", 1, true},
        {&DODAJCECHETRANSAKCJI, &g_spr_qCechyTransakcji, 2720, "eksport", "eksport", 1, true},
    };
    for (const auto& c : cases) {
        t().clear();
        t().rec.Naz_Nazwa = c.name;
        // A marker value: an addition sets the response to 1, while a name that is found leaves
        // the 7 alone.
        rt::GLOBALRESPONSE() = 7;
        c.adder();
        EXPECT_EQ(rt::GLOBALRESPONSE(), c.added ? 1 : 7) << c.name;
        EXPECT_EQ(t().rec.Naz_Nazwa, c.name) << "the whole name is stored";
        EXPECT_EQ(t().rec.Naz_GIDTyp, c.kind);
        const auto e = c.queue().entries();
        bool found = false;
        for (const auto& x : e) found = found || (x.Nazwa == c.queued && x.Numer == c.number);
        EXPECT_TRUE(found) << c.name;
    }
    EXPECT_EQ(rows(144), 2);
    // the same name again: no row, no second entry
    t().clear();
    t().rec.Naz_Nazwa = "paleta";
    QJMDODAJ();
    EXPECT_EQ(rows(144), 2);
    EXPECT_EQ(QueueJm().entries().size(), 2u);
}

TEST_P(Names, DeliveryMethodsOfAnotherThreadReachTheMainCopy) {
    rt::thread_number();  // this thread is the main one
    // Put into the main copy so that the end can show it gone: the main copy is replaced by the
    // worker's list, not merged with it.
    g_spr_qSposobyDostaw().ADDBYCNAZWA({"poczta", 9});
    const std::string source = source_;
    std::vector<NameQueue::Entry> thread_copy;
    std::thread worker([&] {
        rt::thread_number();
        // The worker needs a database connection of its own, which it closes before it ends. A
        // failed ASSERT here leaves only the lambda, and the size check after join() then fails
        // because thread_copy is still empty.
        ASSERT_TRUE(db::open_thread(source));
        g_spr_qSposobyDostaw().ADDBYCNAZWA({"odbiór osobisty", 2});
        auto& w = db::thread_table<dict::NazwyRec>();
        w.clear();
        w.rec.Naz_Nazwa = "kurier";
        DODAJSPOSOBDOSTAWY();
        thread_copy = g_spr_qSposobyDostaw().entries();
        db::disconnect_thread();
    });
    worker.join();
    ASSERT_EQ(thread_copy.size(), 2u);
    EXPECT_EQ(g_spr_qSposobyDostaw_main().entries(), thread_copy);
}

// Only missing symbols are added. "BUF" exists, so its stored name and status win over the ones
// passed in, and no second row appears. Kind 816 starts at 1 although kind 496 has reached 32000,
// which shows that numbers are counted per kind.
TEST_P(Names, AccountingAddersNumberTheirKindAndFillTheQueue) {
    put_row(464, 4, "KS", "Kasa", "");
    put_row(480, 2, "BUF", "Bufor główny", "Archiwalny");
    put_row(496, 32000, "X", "", "");  // the highest of its kind; kind 816 has none
    struct Case {
        void (*adder)();
        SymbolQueue& (*queue)();
        SHORT kind;
        const char* symbol;
        const char* name;
        const char* status;
        SHORT lp;
        const char* queued_name;
        BYTE archived;
        LONG company;
    } cases[] = {
        {&DODAJ_DZIENNIK, &Dzienniki, 464, "BNK  ", "Bank", "", 5, "Bank", 0, 42},
        {&DODAJ_BUFOR, &Bufory, 480, "BUF", "inna nazwa", "", 2, "Bufor główny", 1, 0},  // existing symbol
        {&DODAJ_KSIEGA_INWENTARZ, &g_srt_qKsiegi, 496, "KI1", "Księga", "Archiwalny", 32001, "Księga", 1, 7},
        {&DODAJ_CIAG_KASY, &Ciagi, 816, "C1", "Ciąg", "", 1, "Ciąg", 0, 7},
    };
    for (const auto& c : cases) {
        // The archived flag goes in as 0, so the 1 expected for "KI1" has to come from the status
        // text in the record.
        c.queue().buffer = {c.symbol, c.name, 0};
        t().clear();
        t().rec.Naz_Status = c.status;
        t().rec.Naz_GIDFirma = 7;
        c.adder();
        EXPECT_EQ(t().rec.Naz_GIDLp, c.lp) << c.symbol;
        EXPECT_EQ(t().rec.Naz_GIDTyp, c.kind) << c.symbol;
        // The company differs by procedure: the journal gets the configured 42, the existing
        // buffer shows the 0 of its stored row, and the other two keep the caller's 7.
        EXPECT_EQ(t().rec.Naz_GIDFirma, c.company) << c.symbol;
        const auto e = c.queue().entries();
        ASSERT_EQ(e.size(), 1u) << c.symbol;
        // The symbol is queued without its trailing blanks, so "BNK  " is expected as "BNK".
        EXPECT_EQ(e[0].Symbol, std::string(text::clip(c.symbol)));
        EXPECT_EQ(e[0].Nazwa, c.queued_name);
        EXPECT_EQ(e[0].Archiwalny, c.archived);
    }
    EXPECT_EQ(rows(480), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, Names, ::testing::Values(db::Engine::sqlite, db::Engine::postgres),
                         testing::engine_name);

}  // namespace
}  // namespace yeb::dictionaries
