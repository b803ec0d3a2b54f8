/*
 * Checks lookups of workstation names, accounting periods, a company switch and asset books, and
 * the adding of attribute classes and values. SmallLookups needs no database: it fills shared
 * lists and the configuration through setters and resets them in TearDown. SmallLookupsTables
 * works on real tables, once for SQLite and once for PostgreSQL. Failures are seen in the return
 * value and in the collected messages.
 */
#include <gtest/gtest.h>

#include "platform/db/sql.hpp"
#include "platform/db/table.hpp"
#include "platform/dictionary/dictionaries_tables.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "procs/dictionaries/lookups.hpp"
#include "procs/dictionaries/tests/small_db_fixture.hpp"
#include "shared/tgid.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::dictionaries {
namespace {

class SmallLookups : public ::testing::Test {
protected:
    void SetUp() override {
        // Puts messages where api_messages() can read them; TearDown switches it back for the
        // tests that follow.
        rt::QZAPIACTIVE = 1;
        msg::clear_api_messages();
    }
    void TearDown() override {
        set_workstations({});
        set_periods({});
        shared::Grupa_konfiguracji::reset();
        msg::clear_api_messages();
        rt::QZAPIACTIVE = 0;
    }
};

TEST_F(SmallLookups, WorkstationNameOfTheFirstEntryWithTheCode) {
    // The first two codes are equal once trailing blanks are ignored, so the earlier entry must
    // win.
    set_workstations({{"KASA1", "Kasa pierwsza"}, {"KASA1   ", "Kasa druga"}, {"MAG", "Magazyn"}});
    EXPECT_EQ(PODAJSTANAZWA("KASA1  "), "Kasa pierwsza");
    EXPECT_EQ(PODAJSTANAZWA("MAG"), "Magazyn");
    EXPECT_EQ(PODAJSTANAZWA("BIURO"), "");
}

TEST_F(SmallLookups, AccountingPeriodOfADate) {
    // Both ends of a period belong to it: 199 still falls in the first and 210 already in the
    // second. Days 200 to 209 are left uncovered on purpose.
    set_periods({{100, 199, 1}, {210, 299, 2}});
    EXPECT_EQ(POBIERZPOCZATEKOO(199), 100);
    EXPECT_EQ(POBIERZKONIECOO(199), 199);
    EXPECT_EQ(POBIERZPOCZATEKOO(210), 210);
    EXPECT_EQ(POBIERZKONIECOO(250), 299);
    EXPECT_TRUE(msg::api_messages().empty());

    EXPECT_EQ(POBIERZKONIECOO(205), 0);  // between two periods
    auto m = msg::api_messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].number, 8006u);
    EXPECT_FALSE(m[0].args[0].empty());

    msg::clear_api_messages();
    // Day 150 lies inside a period, so the failure can come only from the second argument, 3,
    // which the message repeats.
    EXPECT_EQ(PobierzOO(150, 3), 0);
    m = msg::api_messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].number, 1002u);
    EXPECT_EQ(m[0].args[0], "funkcja PobierzOO");
    EXPECT_EQ(m[0].args[1], "3");
}

TEST_F(SmallLookups, CustomerSwitchOnlyForItsCompany) {
    // The numbers directly below and above the company's own catch a comparison by range instead
    // of equality.
    for (LONG firma : {0, 1, kFirmaTalvo - 1, kFirmaTalvo + 1}) {
        shared::Grupa_konfiguracji::update([&](auto& g) { g.FirmaId = firma; });
        EXPECT_EQ(CZYFIRMATALVO(), 0) << firma;
    }
    shared::Grupa_konfiguracji::update([](auto& g) { g.FirmaId = kFirmaTalvo; });
    EXPECT_EQ(CZYFIRMATALVO(), 1);
}

}  // namespace
}  // namespace yeb::dictionaries

namespace yeb::dictionaries {
namespace {

class SmallLookupsTables : public testing::SmallDb {
protected:
    void TearDown() override {
        // The class queue is kept in memory, so the database cleanup of the base class would not
        // empty it.
        clear_attribute_classes();
        SmallDb::TearDown();
    }
    // With klasa 0 a new class is added; another number adds a value to the class with that
    // number. The response starts at -1, which keeps an untouched response apart from 0, the
    // answer for a name that already exists.
    static LONG add_attribute(const std::string& name, LONG klasa) {
        auto& t = db::thread_table<dict::KntAtrybutyRec>();
        t.clear();
        t.rec.KnX_Nazwa = name;
        t.rec.KnX_GIDNumer = klasa;
        t.rec.KnX_Flaga = 1;
        rt::GLOBALRESPONSE() = -1;
        DODAJKNTATRYBUTY();
        return rt::GLOBALRESPONSE();
    }
    static std::int32_t count(const std::string& sql) {
        std::int32_t n = -1;
        EXPECT_EQ(db::EXECSQL_LONG(sql, n), 0) << db::FILEERROR();
        return n;
    }
};

TEST_P(SmallLookupsTables, FixedAssetBookInUse) {
    // Each book is used in one of the two tables, so both have to be searched. The blanks after
    // POD and the apostrophe in O'X check the comparison and the quoting.
    ASSERT_EQ(db::EXECSQL("INSERT INTO YEB.SrtKarty (Srt_Id, Srt_NrInw, Srt_Ksiega) VALUES (1, 'N1', 'BIL')"), 0);
    ASSERT_EQ(db::EXECSQL("INSERT INTO YEB.SrtWzorce (SrW_Id, SrW_SrgId, SrW_Ksiega) VALUES (1, 3, 'POD')"), 0);
    struct Case {
        const char* book;
        LONG used;
    } cases[] = {{"BIL", 1}, {"POD  ", 1}, {"INNA", 0}, {"O'X", 0}};
    for (const auto& c : cases) {
        CString b(c.book);
        EXPECT_EQ(CZYKSIEGASRTWYKORZYSTANA(b), c.used) << c.book;
    }
    frame::refuse("CzyKsiegaSrtWykorzystana", true);
    CString b("BIL");
    // BIL is in use, yet a refused frame answers 0, the same as for a free book.
    EXPECT_EQ(CZYKSIEGASRTWYKORZYSTANA(b), 0);
}

TEST_P(SmallLookupsTables, AttributeClassesAndValuesTakeTheNextNumber) {
    shared::Grupa_konfiguracji::update([](auto& g) { g.FirmaId = 3; });
    EXPECT_EQ(add_attribute("Kolor", 0), 1);
    // The number given to the new row is read from the record buffer, where the next call will
    // overwrite it.
    EXPECT_EQ(db::thread_table<dict::KntAtrybutyRec>().rec.KnX_GIDNumer, 1);
    EXPECT_EQ(add_attribute("Rozmiar", 0), 1);
    const LONG rozmiar = db::thread_table<dict::KntAtrybutyRec>().rec.KnX_GIDNumer;
    EXPECT_EQ(rozmiar, 2);
    EXPECT_EQ(add_attribute("Duży", rozmiar), 1);
    EXPECT_EQ(add_attribute("Mały", rozmiar), 1);
    // Values are counted in KnX_GIDLp within their class: Duży is 1 and Mały 2, both under class
    // number 2.
    EXPECT_EQ(db::thread_table<dict::KntAtrybutyRec>().rec.KnX_GIDLp, 2);
    EXPECT_EQ(add_attribute("Mały", rozmiar), 0);  // the value exists
    // Two classes and two values; the repeated Mały added no row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM YEB.KntAtrybuty WHERE KnX_GIDTyp = 32 AND KnX_GIDFirma = 3"), 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM YEB.KntAtrybuty WHERE KnX_GIDNumer = 2 AND KnX_GIDLp = 2 "
                    "AND KnX_Klasa = 2 AND KnX_Nazwa = 'Mały'"),
              1);
    auto q = copy_attribute_classes();  // classes only, in name order
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].Nazwa, "Kolor");
    EXPECT_EQ(q[1].Nazwa, "Rozmiar");
    EXPECT_EQ(shared::TGID::from_string(q[1].GID).GIDNumer, 2);
    EXPECT_EQ(q[1].Flaga, 1);

    // an existing class writes nothing but reaches the queue again
    clear_attribute_classes();
    EXPECT_EQ(add_attribute("Kolor", 0), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM YEB.KntAtrybuty"), 4);
    q = copy_attribute_classes();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].Nazwa, "Kolor");
    EXPECT_TRUE(msg::api_messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Engines, SmallLookupsTables, ::testing::Values(db::Engine::sqlite, db::Engine::postgres),
                         testing::engine_name);

}  // namespace
}  // namespace yeb::dictionaries
