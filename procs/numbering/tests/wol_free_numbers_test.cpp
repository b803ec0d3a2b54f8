#include <thread>

#include "platform/msg/error_manager.hpp"
#include "procs/numbering/tests/wol_fixture.hpp"

namespace yeb::numbering::testing {
namespace {

namespace W = WOL2;
using V = std::vector<std::string>;

TEST(WolScope, PoolTypesAndScopeRules) {
    struct Case { SHORT typ; const char* tabela; };
    for (auto c : {Case{8, "MagNag"}, Case{27, "MagNag"}, Case{16, "ImpNag"}, Case{24, "SadNag"},
                   Case{2048, "SrtHistNag"}, Case{6208, "SrtHistNag"}, Case{2600, "UmlNag"},
                   Case{2650, "ImtNag"}, Case{1, "TraNag"}, Case{2049, "TraNag"}})
        EXPECT_EQ(PobierzTabeleNaglowka(c.typ), c.tabela) << c.typ;

    shared::Grupa_konfiguracji::update([](auto& g) { g.FirmaId = 5; g.SchematNumeracji = "NNN/MMR"; });
    const LONG d = time::day_number(2024, 3, 10);
    Zakres z = wyznacz_zakres(1, "fa ", d, 4);
    EXPECT_EQ(z.seria, "FA");
    EXPECT_EQ(z.rok, 2024);
    EXPECT_EQ(z.miesiac, 3);
    EXPECT_EQ(z.magazyn, 1);  // only MagNag pools are per warehouse
    EXPECT_EQ(z.firma, 5);
    EXPECT_EQ(z.poczatek, time::day_number(2024, 3, 1));
    EXPECT_EQ(wyznacz_zakres(8, "fa", d, 4).magazyn, 4);
    for (SHORT yearly : {SHORT(2600), SHORT(2650), SHORT(2048)}) {
        z = wyznacz_zakres(yearly, "X", d, 4);
        EXPECT_EQ(z.miesiac, 0) << yearly;
        EXPECT_EQ(z.poczatek, time::day_number(2024, 1, 1)) << yearly;
    }
    shared::Grupa_konfiguracji::update([](auto& g) { g.SchematNumeracji = "NNN/RR "; });
    EXPECT_EQ(wyznacz_zakres(1, "FA", d, 0).miesiac, 0);
    shared::Grupa_konfiguracji::reset();
}

class Wol : public WolDb {};

// Row 5..9, window 1..31 March; the number taken, its date (day of March), the rows after.
TEST_P(Wol, RemovalShortensSplitsOrDeletes) {
    struct Case { LONG numer; int dzien; V rows; };
    const Case cases[] = {
        {5, 10, {"6..9 10..31"}},
        {9, 10, {"5..8 1..10"}},
        {7, 10, {"5..6 1..10", "8..9 10..31"}},
        {7, 36, {"5..6 1..36", "8..9 36..36"}},
        {12, 10, {"5..9 1..31"}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(db::EXECSQL("DELETE FROM YEB.Wolne"), 0);
        add_wolne(5, 9, day(2024, 3, 1), day(2024, 3, 31));
        const LONG d = day(2024, 2, 29) + c.dzien;
        if (c.dzien > 31) {  // a date after the window, in a yearly pool
            shared::Grupa_konfiguracji::update([](auto& g) { g.SchematNumeracji = "NNN/RR"; });
            ASSERT_EQ(db::EXECSQL("UPDATE YEB.Wolne SET WOL_Miesiac=0"), 0);
        }
        EXPECT_EQ(W::UsunZWolnych(kFirma, 1, "fa", d, c.numer, 0, 0), 0) << c.numer;
        V got = wolne();
        EXPECT_EQ(got, c.rows) << c.numer << " on " << c.dzien;
        shared::Grupa_konfiguracji::update([](auto& g) { g.SchematNumeracji = "NNN/MMR"; });
    }
    // The only number of a row; and a shortened row whose key another row has already: the
    // two become one row, losing none of their numbers.
    ASSERT_EQ(db::EXECSQL("DELETE FROM YEB.Wolne"), 0);
    add_wolne(5, 5, day(2024, 3, 1), day(2024, 3, 31));
    EXPECT_EQ(W::UsunZWolnych(kFirma, 1, "FA", day(2024, 3, 10), 5, 0, 0), 0);
    EXPECT_TRUE(wolne().empty());
    add_wolne(5, 9, day(2024, 3, 1), day(2024, 3, 31));
    add_wolne(6, 7, day(2024, 3, 10), day(2024, 3, 20));
    EXPECT_EQ(W::UsunZWolnych(kFirma, 1, "FA", day(2024, 3, 10), 5, 0, 0), 0);
    EXPECT_EQ(wolne(), (V{"6..9 10..31"}));
}

TEST_P(Wol, RemovalFailureRollsBackAndReports) {
    add_wolne(5, 9, day(2024, 3, 1), day(2024, 3, 31));
    add_wolne(20, 20, day(2024, 3, 1), day(2024, 3, 31));
    const std::string refuse =
        pg() ? "CREATE OR REPLACE FUNCTION yeb.odmowa() RETURNS trigger LANGUAGE plpgsql AS "
               "$$ BEGIN RAISE EXCEPTION 'zapis zablokowany'; END $$;"
               "CREATE TRIGGER odmowa BEFORE UPDATE ON yeb.Wolne FOR EACH ROW EXECUTE FUNCTION yeb.odmowa();"
             : "CREATE TRIGGER YEB.odmowa BEFORE UPDATE ON Wolne BEGIN SELECT RAISE(ABORT, 'zapis zablokowany'); END;";
    ASSERT_TRUE(db::thread_connection()->exec_script(refuse));
    ASSERT_TRUE(db::transactions().start("wywolujacy"));
    EXPECT_EQ(W::UsunZWolnych(kFirma, 20, "FA", day(2024, 3, 10), 20, 0, 0), 0);  // another pool: nothing
    EXPECT_EQ(W::UsunZWolnych(kFirma, 1, "FA", day(2024, 3, 10), 20, 0, 0), 0);  // deletes, no update
    EXPECT_EQ(W::UsunZWolnych(kFirma, 1, "FA", day(2024, 3, 10), 5, 0, 0), 1);
    EXPECT_FALSE(db::transactions().active());  // the caller's transaction went with it
    EXPECT_EQ(wolne(), (V{"5..9 1..31", "20..20 1..31"}));
    const auto m = msg::api_messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].number, 1002u);
    EXPECT_EQ(m[0].args[0], "WOL::UsunZWolnych");
    EXPECT_EQ(m[0].args[1].rfind("Błąd aktualizacji Wolne (4).|", 0), 0u) << m[0].args[1];
}

TEST_P(Wol, PoolsKeptElsewhereAreLeftAlone) {
    add_wolne(5, 9, day(2024, 3, 1), day(2024, 3, 31));
    add_tranag(1, 1);
    add_tranag(3, 3);
    for (int variant = 0; variant < 2; ++variant) {
        shared::Grupa_konfiguracji::update([&](auto& g) {
            g.WolneNumeryKlienta = variant == 0 ? 0 : 1;
            g.FirmaId = variant == 0 ? kFirma : kFirmaBezWolnych;
        });
        EXPECT_EQ(W::UsunZWolnych(kFirma, 1, "FA", day(2024, 3, 10), 5, 0, 0), 0);
        EXPECT_EQ(W::NumerDoWolnych(kFirma, 1, "FA", day(2024, 3, 2), 2, 0, 0, 0), 0);
        EXPECT_EQ(wolne(), (V{"5..9 1..31"})) << variant;
    }
}

// Headers 1..10 dated 1..10 March; numbers given back one after another.
TEST_P(Wol, ReturnRecordsTheWholeGap) {
    for (LONG n = 1; n <= 10; ++n) add_tranag(n, static_cast<int>(n));
    auto give_back = [&](LONG n, LONG flaga = 0) {
        return W::NumerDoWolnych(kFirma, 1, "fa", day(2024, 3, static_cast<int>(n)), n, 0, 0, flaga);
    };
    EXPECT_EQ(give_back(7), 0);  // still held, flag 0: nothing
    EXPECT_TRUE(wolne().empty());
    delete_tranag(7);
    EXPECT_EQ(give_back(7), 0);
    EXPECT_EQ(wolne(), (V{"7..7 6..8"}));
    delete_tranag(8);
    EXPECT_EQ(give_back(8), 0);
    EXPECT_EQ(wolne(), (V{"7..8 6..9"}));
    delete_tranag(1);
    EXPECT_EQ(give_back(1), 0);
    EXPECT_EQ(wolne(), (V{"1..1 1..2", "7..8 6..9"}));
    // Header 9 gives its number back while it still holds it (flag 1): the gap grows.
    EXPECT_EQ(give_back(9, 1), 0);
    EXPECT_EQ(wolne(), (V{"1..1 1..2", "7..9 6..10"}));
    // The highest header goes: the numbers below it come back as highest plus one.
    delete_tranag(9);
    delete_tranag(10);
    EXPECT_EQ(give_back(10), 0);
    EXPECT_EQ(wolne(), (V{"1..1 1..2"}));
}

TEST_P(Wol, ReturnWindowOfReversedNeighbours) {
    add_tranag(1, 20);
    add_tranag(3, 5);  // dated before its lower neighbour
    EXPECT_EQ(W::NumerDoWolnych(kFirma, 1, "FA", day(2024, 3, 10), 2, 0, 0, 0), 0);
    EXPECT_EQ(wolne(), (V{"2..2 20..20"}));
}

TEST_P(Wol, ProposalFromPoolOrHighestPlusOne) {
    add_tranag(1, 1);
    add_tranag(2, 2);
    add_tranag(5, 5);
    add_tranag(6, 6);
    add_tranag(9, 9);
    auto& t = db::thread_table<TraNagRec>();
    auto scope_in_buffer = [&] {
        t.rec = {};
        t.rec.TrN_TrNTyp = 1;
        t.rec.TrN_TrNRok = 2024;
        t.rec.TrN_TrNMiesiac = 3;
        t.rec.TrN_TrNSeria = "FA";
        t.rec.TrN_TrNNumer = 77;
    };
    const LONG d = day(2024, 3, 7);
    scope_in_buffer();
    EXPECT_EQ(W::ProponujNumer(1, "FA", d, 0, 0), 10);  // no row: highest plus one
    EXPECT_EQ(t.rec.TrN_TrNNumer, 0);

    // A stale row 3..5 whose 3 and 4 went meanwhile: raised past 5, then 6 is held, next row.
    add_wolne(3, 5, day(2024, 3, 2), day(2024, 3, 8));
    add_tranag(3, 3);
    add_tranag(4, 4);
    add_wolne(7, 8, day(2024, 3, 6), day(2024, 3, 9));
    add_wolne(20, 20, day(2024, 3, 8), day(2024, 3, 31));  // starts after the date: ends the scan
    EXPECT_EQ(W::ProponujNumerZWolnych(1, "fa", d, 0, 0), 7);
    shared::Grupa_KonfiguracjiThread::current().FlagaNumeracjiWatku = 1;
    EXPECT_EQ(W::ProponujNumerZWolnych(1, "fa", d, 0, 0), 7);  // never a number in use, flag or not
    shared::Grupa_KonfiguracjiThread::current().FlagaNumeracjiWatku = 0;
    EXPECT_EQ(W::ProponujNumerZWolnych(1, "FA", day(2024, 3, 1), 0, 0), 0);

    // The combined proposal takes the free number out of its pool.
    EXPECT_EQ(W::ProponujNumer(1, "FA", d, 0, 0), 7);
    EXPECT_EQ(wolne(), (V{"3..5 2..8", "8..8 7..9", "20..20 8..31"}));

    // The company without pools never asks them.
    shared::Grupa_konfiguracji::update([](auto& g) { g.FirmaId = kFirmaBezWolnych; });
    scope_in_buffer();
    EXPECT_EQ(W::ProponujNumer(1, "FA", d, 0, 0), 10);
}

TEST_P(Wol, ProposalByTheDatabaseFunction) {
    shared::Grupa_konfiguracji::update([](auto& g) { g.WolneNumeryKlienta = 0; });
    ASSERT_EQ(db::EXECSQL("DELETE FROM YEB.SYSTEMYEB WHERE SYS_Numer=?", {dict::kSystemCompany}), 0);
    EXPECT_EQ(W::ProponujNumerZWolnych(1, "FA", day(2024, 3, 7), 0, 0), 0);  // no company: nothing
    ASSERT_EQ(db::EXECSQL("INSERT INTO YEB.SYSTEMYEB (SYS_Numer, SYS_Wartosc) VALUES (?,?)",
                          {dict::kSystemCompany, std::to_string(kFirma)}),
              0);
    add_wolne(4, 6, day(2024, 3, 1), day(2024, 3, 31));
    add_wolne(8, 8, day(2024, 3, 1), day(2024, 3, 31), 8, 3);  // warehouse 3's pool of type 8
    EXPECT_EQ(W::ProponujNumerZWolnych(1, "fa ", day(2024, 3, 7), 0, 0), 4);
    EXPECT_EQ(W::ProponujNumerZWolnych(1, "FA", day(2024, 4, 7), 0, 0), 0);
    EXPECT_EQ(W::ProponujNumerZWolnych(8, "FA", day(2024, 3, 7), 0, 3), 8);
    EXPECT_EQ(W::ProponujNumerZWolnych(8, "FA", day(2024, 3, 7), 0, 2), 0);
    // The proposal does not take it out: the database keeps its own pools.
    EXPECT_EQ(W::ProponujNumer(1, "FA", day(2024, 3, 7), 0, 0), 4);
    EXPECT_EQ(wolne().size(), 2u);
    // Never a number a header holds: raised past the highest used inside the row, and a row
    // used up to its end is passed over; another company's rows are not this database's.
    add_tranag(5, 5);
    EXPECT_EQ(W::ProponujNumerZWolnych(1, "FA", day(2024, 3, 7), 0, 0), 6);
    add_tranag(6, 6);
    EXPECT_EQ(W::ProponujNumerZWolnych(1, "FA", day(2024, 3, 7), 0, 0), 0);
    auto& t = db::thread_table<dict::WolneRec>();
    t.rec = {kFirma + 1, 1, 2024, 1, 3, "FA", day(2024, 3, 1), day(2024, 3, 31), 2, 2};
    ASSERT_TRUE(t.add());
    EXPECT_EQ(W::ProponujNumerZWolnych(1, "FA", day(2024, 3, 7), 0, 0), 0);
}

TEST_P(Wol, AutonumberAddsOrUpdatesTheHeader) {
    add_tranag(1, 1);
    add_tranag(2, 2);
    add_tranag(4, 4);
    add_wolne(3, 3, day(2024, 3, 2), day(2024, 3, 4));
    auto& t = db::thread_table<TraNagRec>();
    auto new_header = [&](int dzien) {
        t.rec = {};
        t.rec.TrN_GIDFirma = kFirma;
        t.rec.TrN_TrNTyp = 1;
        t.rec.TrN_TrNRok = 2024;
        t.rec.TrN_TrNMiesiac = 3;
        t.rec.TrN_TrNSeria = "FA";
        t.rec.TrN_Data = day(2024, 3, dzien);
        t.rec.TrN_Opis = "nowy";
    };
    new_header(3);
    EXPECT_EQ(W::Autonumeruj(1, std::nullopt), 0);
    EXPECT_EQ(t.rec.TrN_TrNNumer, 3);
    EXPECT_GT(t.rec.TrN_GIDNumer, 3);  // the identity of the insert
    EXPECT_EQ(t.rec.TrN_Opis, "nowy");
    EXPECT_TRUE(wolne().empty());
    EXPECT_FALSE(db::transactions().active());

    new_header(20);
    EXPECT_EQ(W::Autonumeruj(1, SHORT(1)), 0);
    EXPECT_EQ(t.rec.TrN_TrNNumer, 5);

    // Mode 0: the current row gets the new number in place.
    t.rec.TrN_GIDNumer = 1;
    ASSERT_TRUE(t.get(0));
    t.rec.TrN_Data = day(2024, 3, 21);
    EXPECT_EQ(W::Autonumeruj(1, SHORT(0)), 0);
    EXPECT_EQ(sql_int("SELECT TrN_TrNNumer FROM YEB.TraNag WHERE TrN_GIDNumer=1"), 6);
    EXPECT_EQ(sql_int("SELECT COUNT(*) FROM YEB.TraNag"), 5);

    frame::refuse("WOL::Autonumeruj", true);
    EXPECT_EQ(W::Autonumeruj(1, std::nullopt), 0);
}

// A new header numbered by the database in its own insert gets what the proposal and the
// insert give it one after the other: the same numbers, the same pool, the same buffer, in
// a transaction of the procedure's own or of the caller's.
TEST_P(Wol, AutonumberInTheDatabaseGivesWhatTheProposalGives) {
    struct Step {
        int dzien;
        bool in_callers;   // a caller's transaction around the call
        bool commit;       // which the caller then commits (else rolls back)
    };
    const Step steps[] = {
        {3, false, false},   // a pool row for the date: taken from it
        {20, false, false},  // none: the highest number plus one
        {5, true, true},     // a pool row, inside the caller's transaction
        {21, true, false},   // the highest plus one, and the caller gives it up
        {21, true, true},
        {10, false, false},  // a row used up to its end is passed over
        {11, false, false},
    };
    auto run = [&](bool plain, std::vector<std::string>& out) {
        ASSERT_EQ(db::EXECSQL("DELETE FROM YEB.TraNag"), 0);
        ASSERT_EQ(db::EXECSQL("DELETE FROM YEB.Wolne"), 0);
        for (LONG n : {1, 2, 4, 6}) add_tranag(n, 1);
        add_wolne(3, 3, day(2024, 3, 2), day(2024, 3, 4));
        add_wolne(5, 5, day(2024, 3, 5), day(2024, 3, 5));
        add_wolne(6, 6, day(2024, 3, 10), day(2024, 3, 12));  // 6 is held already
        static_cast<HeaderOf<TraNagRec>&>(tranag()).plain = plain;
        auto& t = db::thread_table<TraNagRec>();
        for (const Step& s : steps) {
            if (s.in_callers) {
                EXPECT_TRUE(db::transactions().start("caller"));
            }
            trade_header(s.dzien).TrN_Opis = "opis";
            const LONG r = W::Autonumeruj(1, std::nullopt);
            out.push_back(std::to_string(r) + " " + std::to_string(t.rec.TrN_TrNNumer) + " " + t.rec.TrN_Opis +
                          (t.rec.TrN_GIDNumer > 0 ? " id" : " no id") + " active " +
                          std::to_string(db::transactions().active()));
            if (s.in_callers) {
                if (s.commit)
                    EXPECT_TRUE(db::transactions().commit());
                else
                    db::transactions().rollback();
            }
            for (const std::string& w : wolne()) out.push_back("  " + w);
        }
        out.push_back(std::to_string(sql_int("SELECT COUNT(*) FROM YEB.TraNag")) + " headers, highest " +
                      std::to_string(sql_int("SELECT MAX(TrN_TrNNumer) FROM YEB.TraNag")));
        static_cast<HeaderOf<TraNagRec>&>(tranag()).plain = true;
    };
    std::vector<std::string> in_database, proposed;
    run(true, in_database);
    run(false, proposed);
    EXPECT_EQ(in_database, proposed);
    ASSERT_FALSE(in_database.empty());
    EXPECT_EQ(in_database.front(), "0 3 opis id active 0");
    EXPECT_EQ(in_database.back(), "10 headers, highest 10");
}

// A commit the database refuses leaves no header, and the numbering says so (-1 with the
// database's error saved) instead of reporting it written, whichever way it was numbered.
TEST_P(Wol, AutonumberTellsACommitThatFails) {
    const std::string refuse =
        pg() ? "CREATE OR REPLACE FUNCTION yeb.odmowa() RETURNS trigger LANGUAGE plpgsql AS "
               "$$ BEGIN RAISE EXCEPTION 'odmowa przy zatwierdzeniu'; END $$;"
               "CREATE CONSTRAINT TRIGGER odmowa AFTER INSERT ON yeb.TraNag DEFERRABLE INITIALLY DEFERRED "
               "FOR EACH ROW EXECUTE FUNCTION yeb.odmowa();"
             : "CREATE TABLE YEB.Rodzic (R_Id INTEGER PRIMARY KEY);"
               "CREATE TABLE YEB.Dziecko (D_R INTEGER REFERENCES Rodzic(R_Id) DEFERRABLE INITIALLY DEFERRED);"
               "CREATE TRIGGER YEB.odmowa AFTER INSERT ON TraNag BEGIN INSERT INTO Dziecko VALUES (1); END;"
               "PRAGMA foreign_keys = ON;";
    add_tranag(1, 1);
    ASSERT_TRUE(db::thread_connection()->exec_script(refuse)) << db::thread_connection()->last_error().message;
    for (bool plain : {true, false}) {
        static_cast<HeaderOf<TraNagRec>&>(tranag()).plain = plain;
        trade_header(5);
        EXPECT_EQ(W::Autonumeruj(1, std::nullopt), -1) << plain;
        EXPECT_FALSE(db::transactions().active());
        // the error manager keeps the database's error for the caller's next message
        msg::GLOBALERRORS().SET(1002);
        const auto pending = msg::GLOBALERRORS().pending();
        ASSERT_TRUE(pending);
        const std::string& why = pending->state.file_error;
        EXPECT_TRUE(why.find(pg() ? "odmowa przy zatwierdzeniu" : "FOREIGN KEY") != std::string::npos) << why;
        msg::GLOBALERRORS().clear_pending();
        EXPECT_EQ(sql_int("SELECT COUNT(*) FROM YEB.TraNag"), 1) << plain;
    }
    static_cast<HeaderOf<TraNagRec>&>(tranag()).plain = true;
}

TEST_P(Wol, AutonumberPerWarehouse) {
    auto& t = db::thread_table<MagNagRec>();
    auto header = [&](LONG mag) {
        t.rec = {};
        t.rec.MaN_TrMFirma = kFirma;
        t.rec.MaN_TrMNumer = mag;
        t.rec.MaN_TrNTyp = 8;
        t.rec.MaN_TrNRok = 2024;
        t.rec.MaN_TrNMiesiac = 3;
        t.rec.MaN_TrNSeria = "MM";
        t.rec.MaN_Data = day(2024, 3, 5);
    };
    for (LONG mag : {1, 1, 2, 1}) {
        header(mag);
        ASSERT_EQ(W::Autonumeruj(8, std::nullopt), 0);
    }
    EXPECT_EQ(t.rec.MaN_TrNNumer, 3);
    header(2);
    ASSERT_EQ(W::Autonumeruj(8, std::nullopt), 0);
    EXPECT_EQ(t.rec.MaN_TrNNumer, 2);
}

TEST_P(Wol, AutonumberWriteFailures) {
    // The database refuses the write of a closed session.
    const std::string raise = pg() ? "CREATE OR REPLACE FUNCTION yeb.sesja() RETURNS trigger LANGUAGE plpgsql AS "
                                     "$$ BEGIN RAISE EXCEPTION 'Aktualna sesja nie jest aktywna.'; END $$;"
                                     "CREATE TRIGGER sesja BEFORE INSERT ON yeb.TraNag FOR EACH ROW "
                                     "EXECUTE FUNCTION yeb.sesja();"
                                   : "CREATE TRIGGER YEB.sesja BEFORE INSERT ON TraNag "
                                     "BEGIN SELECT RAISE(ABORT, 'Aktualna sesja nie jest aktywna.'); END;";
    ASSERT_TRUE(db::thread_connection()->exec_script(raise)) << db::thread_connection()->last_error().message;
    shared::Grupa_konfiguracji::update([](auto& g) { g.SesjaId = 12; });
    auto& t = db::thread_table<TraNagRec>();
    t.rec = {};
    t.rec.TrN_TrNTyp = 1;
    t.rec.TrN_TrNRok = 2024;
    t.rec.TrN_TrNSeria = "FA";
    t.rec.TrN_Data = day(2024, 3, 5);
    EXPECT_EQ(W::Autonumeruj(1, std::nullopt), 236);
    EXPECT_EQ(shared::Grupa_konfiguracji::get().SesjaId, 12);
    EXPECT_FALSE(db::transactions().active());
    EXPECT_TRUE(msg::api_messages().empty());
    // At the desk: message 30218 and the session is given up.
    rt::QZAPIACTIVE = 0;
    auto presenter = std::make_shared<msg::ScriptedPresenter>();
    msg::set_presenter(presenter);
    EXPECT_EQ(W::Autonumeruj(1, std::nullopt), 1);
    msg::set_presenter(nullptr);
    rt::QZAPIACTIVE = 1;
    ASSERT_EQ(presenter->shown().size(), 1u);
    EXPECT_EQ(presenter->shown()[0].number, 30218u);
    EXPECT_EQ(shared::Grupa_konfiguracji::get().SesjaId, 0);
    EXPECT_EQ(sql_int("SELECT COUNT(*) FROM YEB.TraNag"), 0);
    ASSERT_TRUE(db::thread_connection()->exec_script(pg() ? "DROP TRIGGER sesja ON yeb.TraNag" : "DROP TRIGGER YEB.sesja"));

    // A duplicate number inside the caller's transaction: the retry is offered (standard
    // warning 25); its default, Cancel, ends with 2 and nothing written.
    add_tranag(1, 1, 0);  // a line row holding 1: not counted as highest under the flag
    shared::Grupa_KonfiguracjiThread::current().FlagaNumeracjiWatku = 1;
    ASSERT_TRUE(db::transactions().start("test"));
    t.rec = {};
    t.rec.TrN_TrNTyp = 1;
    t.rec.TrN_TrNRok = 2024;
    t.rec.TrN_TrNMiesiac = 3;
    t.rec.TrN_TrNSeria = "FA";
    t.rec.TrN_TrNLp = 0;
    t.rec.TrN_Data = day(2024, 3, 5);
    EXPECT_EQ(W::Autonumeruj(1, std::nullopt), 2);
    EXPECT_FALSE(db::transactions().active());
    ASSERT_EQ(msg::api_messages().size(), 1u);
    EXPECT_EQ(msg::api_messages()[0].number, 25u);
    EXPECT_EQ(sql_int("SELECT COUNT(*) FROM YEB.TraNag"), 1);
}

// Positions the trade buffer on the header holding `numer`.
void position_on(LONG numer) {
    auto& t = db::thread_table<TraNagRec>();
    t.rec = {};
    t.rec.TrN_TrNTyp = 1;
    t.rec.TrN_TrNRok = 2024;
    t.rec.TrN_TrNMiesiac = 3;
    t.rec.TrN_TrNSeria = "FA";
    t.rec.TrN_TrNNumer = numer;
    t.rec.TrN_TrNLp = 127;
    ASSERT_TRUE(t.get(1)) << numer;
}

TEST_P(Wol, TypedNumberTakesItFromThePool) {
    for (LONG n : {1, 2, 3, 4, 5, 6, 10}) add_tranag(n, static_cast<int>(n));
    add_wolne(7, 9, day(2024, 3, 6), day(2024, 3, 10));
    auto& t = db::thread_table<TraNagRec>();
    position_on(5);
    const auto id = t.rec.TrN_GIDNumer;
    t.rec.TrN_TrNNumer = 8;
    EXPECT_EQ(W::ZmienNumer(kFirma, 1, "FA", day(2024, 3, 5), 5, 8, 0, 0), 0);
    EXPECT_EQ(sql_int("SELECT TrN_TrNNumer FROM YEB.TraNag WHERE TrN_GIDNumer=?", {id}), 8);
    EXPECT_EQ(wolne(), (V{"5..5 4..6", "9..9 5..10", "7..7 6..6"}));

    // A number another header has: 7025, nothing written, the buffer as the caller left it.
    position_on(8);
    t.rec.TrN_TrNNumer = 6;
    t.rec.TrN_Opis = "zmieniony";
    EXPECT_EQ(W::ZmienNumer(kFirma, 1, "FA", day(2024, 3, 5), 8, 6, 0, 0), 7);
    EXPECT_EQ(sql_int("SELECT TrN_TrNNumer FROM YEB.TraNag WHERE TrN_GIDNumer=?", {id}), 8);
    EXPECT_EQ(t.rec.TrN_TrNNumer, 6);
    EXPECT_EQ(t.rec.TrN_Opis, "zmieniony");
    ASSERT_FALSE(msg::api_messages().empty());
    EXPECT_EQ(msg::api_messages().back().number, 7025u);
    EXPECT_EQ(wolne().size(), 3u);
}

TEST_P(Wol, DateChangeKeepsOrRenumbers) {
    for (LONG n : {1, 2, 3, 5, 6}) add_tranag(n, static_cast<int>(n));
    add_wolne(4, 4, day(2024, 3, 3), day(2024, 3, 5));
    auto& t = db::thread_table<TraNagRec>();
    // Later, but not past the following header: the number stays, the row below follows.
    position_on(5);
    t.rec.TrN_Data = day(2024, 3, 6);
    EXPECT_EQ(W::ZmienDate(kFirma, 1, "FA", day(2024, 3, 5), day(2024, 3, 6), 5, 0, 0), 0);
    EXPECT_EQ(t.rec.TrN_TrNNumer, 5);
    EXPECT_EQ(wolne(), (V{"4..4 3..6"}));
    // Past the following header, no free number of that date: 5 goes back, highest plus one.
    t.rec.TrN_Data = day(2024, 3, 20);
    EXPECT_EQ(W::ZmienDate(kFirma, 1, "FA", day(2024, 3, 6), day(2024, 3, 20), 5, 0, 0), 0);
    EXPECT_EQ(t.rec.TrN_TrNNumer, 7);
    EXPECT_EQ(sql_int("SELECT TrN_Data FROM YEB.TraNag WHERE TrN_TrNNumer=7"), day(2024, 3, 20));
    EXPECT_EQ(wolne(), (V{"4..5 3..6"}));
    // Earlier again, to a date a free number fits: it takes 4 and gives 7 back (the highest).
    position_on(7);
    t.rec.TrN_Data = day(2024, 3, 4);
    EXPECT_EQ(W::ZmienDate(kFirma, 1, "FA", day(2024, 3, 20), day(2024, 3, 4), 7, 0, 0), 0);
    EXPECT_EQ(t.rec.TrN_TrNNumer, 4);
    EXPECT_EQ(wolne(), (V{"5..5 4..6"}));
    EXPECT_FALSE(db::transactions().active());
}

TEST_P(Wol, WarehouseAndSeriesChanges) {
    auto& m = db::thread_table<MagNagRec>();
    ASSERT_TRUE(m.open());
    for (auto [mag, n] : {std::pair{1, 1}, {1, 2}, {1, 3}, {2, 1}}) {
        m.rec = {0, kFirma, mag, 8, 2024, 3, "MM", n, 127, day(2024, 3, n)};
        ASSERT_TRUE(m.add_identity());
    }
    m.rec = {};
    m.rec.MaN_TrMNumer = 1;
    m.rec.MaN_TrNTyp = 8;
    m.rec.MaN_TrNRok = 2024;
    m.rec.MaN_TrNMiesiac = 3;
    m.rec.MaN_TrNSeria = "MM";
    m.rec.MaN_TrNNumer = 2;
    ASSERT_TRUE(m.get(1));
    m.rec.MaN_TrMNumer = 2;
    EXPECT_EQ(W::ZmienMagazyn(kFirma, 8, "MM", day(2024, 3, 2), 2, kFirma, 2, kFirma, 1), 0);
    EXPECT_EQ(m.rec.MaN_TrNNumer, 2);
    EXPECT_EQ(sql_int("SELECT COUNT(*) FROM YEB.MagNag WHERE MaN_TrMNumer=2"), 2);
    EXPECT_EQ(sql_int("SELECT WOL_MagNumer FROM YEB.Wolne WHERE WOL_NumerOd=2 AND WOL_NumerDo=2"), 1);
    EXPECT_EQ(W::ZmienMagazyn(kFirma, 1, "FA", day(2024, 3, 2), 2, kFirma, 2, kFirma, 1), 7);

    for (LONG n : {1, 2, 3}) add_tranag(n, static_cast<int>(n));
    auto& t = db::thread_table<TraNagRec>();
    position_on(2);
    t.rec.TrN_TrNSeria = "FB";
    EXPECT_EQ(W::ZmienSerie(kFirma, 1, "FA", "FB", day(2024, 3, 2), 2, 0, 0), 0);
    EXPECT_EQ(sql_int("SELECT TrN_TrNNumer FROM YEB.TraNag WHERE TrN_TrNSeria='FB'"), 1);
    EXPECT_EQ(sql_int("SELECT COUNT(*) FROM YEB.Wolne WHERE WOL_Seria='FA' AND WOL_NumerOd=2 AND WOL_Typ=1"), 1);
}

// The second thread's own connection, for the body of `f`.
template <class F>
std::thread on_own_connection(const std::string& source, F f) {
    return std::thread([source, f] {
        ASSERT_TRUE(db::open_thread(source)) << db::FILEERROR();
        register_header_table("TraNag", &tranag);
        f();
        db::transactions().rollback();
        db::close_thread();
    });
}

// Waits until another connection waits for a lock (PostgreSQL), or gives it a moment
// to reach the lock (SQLite has no view of its waiters).
void until_other_waits(bool pg) {
    if (!pg) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return;
    }
    for (int i = 0; i < 1000; ++i) {
        std::int32_t n = 0;
        db::GETSQL_LONG("SELECT COUNT(*) FROM pg_locks WHERE NOT granted", n);
        if (n > 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the other connection never waited";
}

TEST_P(Wol, SeriesLockHoldsUntilTheOuterTransactionEnds) {
    ASSERT_EQ(db::EXECSQL("INSERT INTO YEB.Serie (Ser_Nazwa) VALUES (?)", {"A'B"}), 0);
    EXPECT_EQ(W::Semafor(1, "NIEMA"), 0);  // no such series: nothing to lock
    EXPECT_EQ(W::Semafor(1, "A'B "), 0);   // outside a transaction: over at once
    EXPECT_FALSE(db::transactions().active());

    ASSERT_TRUE(db::transactions().start("pierwszy"));
    ASSERT_EQ(W::Semafor(1, "A'B"), 0);
    EXPECT_TRUE(db::transactions().active());
    std::atomic<bool> first_done{false}, second_saw_first{false};
    std::atomic<LONG> second = -1;
    auto th = on_own_connection(source_, [&] {
        if (!db::transactions().start("drugi")) return;
        second = W::Semafor(1, "A'B");
        second_saw_first = first_done.load();
        db::transactions().commit();
    });
    until_other_waits(pg());
    first_done = true;
    ASSERT_TRUE(db::transactions().commit());
    th.join();
    EXPECT_EQ(second.load(), 0);
    EXPECT_TRUE(second_saw_first.load());
}

TEST_P(Wol, TwoConnectionsNumberTheSameScope) {
    auto& t = db::thread_table<TraNagRec>();
    auto header = [](TraNagRec& r) {
        r = {};
        r.TrN_TrNTyp = 1;
        r.TrN_TrNRok = 2024;
        r.TrN_TrNMiesiac = 3;
        r.TrN_TrNSeria = "FA";
        r.TrN_Data = day(2024, 3, 5);
    };
    ASSERT_TRUE(db::transactions().start("pierwszy"));
    header(t.rec);
    ASSERT_EQ(W::Autonumeruj(1, std::nullopt), 0);
    EXPECT_EQ(t.rec.TrN_TrNNumer, 1);
    std::atomic<LONG> result = 99, numer = 0;
    auto th = on_own_connection(source_, [&] {
        auto& mine = db::thread_table<TraNagRec>();
        header(mine.rec);
        result = W::Autonumeruj(1, std::nullopt);
        numer = mine.rec.TrN_TrNNumer;
    });
    until_other_waits(pg());
    ASSERT_TRUE(db::transactions().commit());
    th.join();
    // However the two interleave, no number is given twice: the second is either turned
    // away by the unique key (both were offered 1) or numbered after the first.
    if (result.load() == 2) {
        EXPECT_TRUE(pg()) << "SQLite's write transaction waits for the first one";
        EXPECT_EQ(sql_int("SELECT COUNT(*) FROM YEB.TraNag"), 1);
    } else {
        EXPECT_EQ(result.load(), 0);
        EXPECT_EQ(numer.load(), 2);
        EXPECT_EQ(sql_int("SELECT COUNT(*) FROM YEB.TraNag"), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, Wol, ::testing::Values(db::Engine::sqlite, db::Engine::postgres), engine_name);

}  // namespace
}  // namespace yeb::numbering::testing
