/*
 * Adds dictionary entries and checks that the row in YEB.Slowniki and the in-memory queue of its
 * category agree, then looks up category defaults and records workstations. Input goes through the
 * thread's SlownikiRec buffer, and the outcome comes back in that buffer and in GLOBALRESPONSE.
 * The queues live outside the database, so the fixture empties them before and after a test. The
 * whole suite runs once on SQLite and once on PostgreSQL.
 */
#include <gtest/gtest.h>

#include "platform/db/sql.hpp"
#include "platform/db/table.hpp"
#include "platform/dictionary/dictionaries_tables.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/rt/thread.hpp"
#include "procs/dictionaries/category_dictionaries.hpp"
#include "procs/dictionaries/tests/small_db_fixture.hpp"

namespace yeb::dictionaries {
namespace {

using testing::SmallDb;

class Categories : public SmallDb {
protected:
    void SetUp() override {
        SmallDb::SetUp();
        // GoogleTest carries on here after a skip or fatal failure in the base SetUp; the inserts
        // below need the database that it prepares.
        if (IsSkipped() || HasFatalFailure()) return;
        clear_queues();
        category(1, "Marki samochodów", 37);
        category(2, "Incoterms - miejsca", 41);
        category(3, "Typy załączników", 64);
        // Predefined number 0 stands for a category made by the user, which has no queue to mirror
        // into.
        category(4, "Własna kategoria", 0);
    }
    void TearDown() override {
        clear_queues();
        SmallDb::TearDown();
    }
    static void clear_queues() {
        G_SPR_QMARKISAMOCHODOW().clear();
        g_spr_qIncotermsMiejsca().clear();
        g_spr_qIncotermsSymbole().clear();
        G_BIN_QTYPYDANYCH().clear();
        G_SPR_QPRIORYTETYREZERWACJI().clear();
        G_SPR_QJEDNOSTKISKLADOWANIA().clear();
        G_SPR_QPRIORYTETYRABATOW().clear();
    }
    // A failed ASSERT leaves this helper but not its caller, so the test goes on and fails again
    // at the missing category.
    static void category(LONG id, const std::string& name, LONG predefined) {
        ASSERT_EQ(db::EXECSQL("INSERT INTO YEB.SlownikiStruktura (SLS_ID, SLS_Nazwa, SLS_Predefiniowany) "
                              "VALUES (?, ?, ?)",
                              {id, name, predefined}),
                  0)
            << db::FILEERROR();
    }
    // A reference to the buffer that SLWDODAJ also works on; the next add overwrites what it
    // shows.
    static dict::SlownikiRec& buffer() { return db::thread_table<dict::SlownikiRec>().rec; }
    // Adds a row through SLWDODAJ; the response it left.
    static LONG add(LONG category, const std::string& value, const std::string& s3 = {}) {
        // Clearing first keeps the identifier and values of an earlier entry out of the new one.
        auto& t = db::thread_table<dict::SlownikiRec>();
        t.clear();
        t.rec.SLW_SLSId = category;
        // The trailing blanks check that the value is stored and mirrored without them.
        t.rec.SLW_WartoscS = value + "   ";
        t.rec.SLW_WartoscS3 = s3;
        // Wider than one byte on purpose: the table must keep 0x1FF whole, while a byte field of a
        // queue shows 0xFF.
        t.rec.SLW_WartoscL1 = 0x1FF;
        t.rec.SLW_WartoscN1 = 1;
        t.rec.SLW_Domyslny = 1;  // the caller's default flag is not kept
        // Starting from 0 makes a call that never sets the response visible as 0, which the
        // refused frame test relies on.
        rt::GLOBALRESPONSE() = 0;
        SLWDODAJ();
        return rt::GLOBALRESPONSE();
    }
    static std::int32_t count(const std::string& where) {
        // The start value -1 keeps a failed query from passing as a count of zero. The condition
        // is pasted into the SQL as it stands, so callers double the apostrophes inside their
        // literals.
        std::int32_t n = -1;
        EXPECT_EQ(db::EXECSQL_LONG("SELECT COUNT(*) FROM YEB.Slowniki WHERE " + where, n), 0) << db::FILEERROR();
        return n;
    }
};

TEST_P(Categories, AddStoresTheRowAndMirrorsItIntoTheCategorysQueue) {
    ASSERT_EQ(add(1, "Skoda"), 1);
    // Taken by value, because the adds further down reuse the buffer.
    const auto r = buffer();
    EXPECT_GT(r.SLW_ID, 0);
    EXPECT_EQ(r.SLW_Kategoria, "Marki samochodów");
    EXPECT_EQ(r.SLW_WartoscS, "Skoda");
    EXPECT_EQ(r.SLW_WartoscL1, 0x1FF);
    EXPECT_EQ(r.SLW_Aktywny, 1);
    EXPECT_EQ(r.SLW_Predefiniowany, 1);
    EXPECT_EQ(r.SLW_Domyslny, 0);
    EXPECT_GT(r.SLW_CzasModyfikacji, 0);
    EXPECT_EQ(count("SLW_WartoscS = 'Skoda' AND SLW_Domyslny = 0 AND SLW_Kategoria = 'Marki samochodów'"), 1);
    const auto makes = G_SPR_QMARKISAMOCHODOW().entries();
    ASSERT_EQ(makes.size(), 1u);
    EXPECT_EQ(makes[0].Nazwa, "Skoda");
    EXPECT_EQ(makes[0].Id, r.SLW_ID);

    // Incoterms places stay in code order
    ASSERT_EQ(add(2, "FOB", "Free on board"), 1);
    ASSERT_EQ(add(2, "CIF", "Cost, insurance and freight"), 1);
    const auto places = g_spr_qIncotermsMiejsca().entries();
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].Kod, "CIF");
    EXPECT_EQ(places[1].Kod, "FOB");
    EXPECT_EQ(places[1].Opis, "Free on board");
    EXPECT_EQ(places[1].Domyslny, 0);
}

TEST_P(Categories, AttachmentTypesGetTheirMasksOrAllFiles) {
    ASSERT_EQ(add(3, "Skan"), 1);
    ASSERT_EQ(add(3, "Obraz", "*.png|*.jpg"), 1);
    const auto types = G_BIN_QTYPYDANYCH().entries();
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[0].PLIKI, "Wszystkie pliki (*.*)|*.*");
    // The masks given are kept and a closing NUL is added. The expected text needs a std::string
    // plus '\0', since a bare literal would be cut at its first NUL.
    EXPECT_EQ(types[1].PLIKI, std::string("*.png|*.jpg") + '\0');
    EXPECT_EQ(types[0].MODYFIKOWANIENAZEWNATRZ, 0xFF);  // the low byte of SLW_WartoscL1
    EXPECT_EQ(types[0].PAKOWAC, 1);
    EXPECT_EQ(types[0].PREDEFINIOWANY, 1);
}

// The four numbers of an entry are DECIMAL(15,4): stored, read back and mirrored exactly,
// also where a double would lose the last place; the whole-number fields of a queue round
// half away from zero.
TEST_P(Categories, TheEntrysNumbersStayExactDecimals) {
    category(5, "Jednostki składowania", 36);
    category(6, "Priorytety rabatów", 54);
    auto& t = db::thread_table<dict::SlownikiRec>();
    // Returns the new identifier from the buffer, so the row can be fetched again later.
    auto add_numbers = [&](LONG cat, const char* n1, const char* n2, const char* n3, const char* n4) {
        t.clear();
        t.rec.SLW_SLSId = cat;
        t.rec.SLW_WartoscS = "Paleta";
        t.rec.SLW_WartoscN1 = *num::Decimal::parse(n1);
        t.rec.SLW_WartoscN2 = *num::Decimal::parse(n2);
        t.rec.SLW_WartoscN3 = *num::Decimal::parse(n3);
        t.rec.SLW_WartoscN4 = *num::Decimal::parse(n4);
        SLWDODAJ();
        return t.rec.SLW_ID;
    };
    // 99999999999.9999 is the largest value that DECIMAL(15,4) holds, with 11 digits before the
    // point and 4 after it.
    const LONG id = add_numbers(5, "12345678901.2345", "-0.0001", "0.1", "99999999999.9999");
    const auto units = G_SPR_QJEDNOSTKISKLADOWANIA().entries();
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0].N1, *num::Decimal::parse("12345678901.2345"));
    EXPECT_EQ(units[0].N2, *num::Decimal::parse("-0.0001"));
    EXPECT_EQ(units[0].N3, *num::Decimal::parse("0.1"));
    EXPECT_EQ(units[0].N4, *num::Decimal::parse("99999999999.9999"));
    // What the database holds, read afresh, and compared there as a decimal.
    t.clear();
    t.rec.SLW_ID = id;
    ASSERT_TRUE(t.get(0));
    EXPECT_EQ(t.rec.SLW_WartoscN1.to_string(), "12345678901.2345");
    EXPECT_EQ(t.rec.SLW_WartoscN2.to_string(), "-0.0001");
    // The column's four places are filled on reading, so 0.1 comes back as 0.1000.
    EXPECT_EQ(t.rec.SLW_WartoscN3.to_string(), "0.1000");
    EXPECT_EQ(t.rec.SLW_WartoscN4.to_string(), "99999999999.9999");
    std::int32_t n = -1;
    // scaled(1000, 4) is 1000 / 10^4 = 0.1000, bound as a decimal so that no binary fraction
    // enters the comparison.
    ASSERT_EQ(db::EXECSQL_LONG("SELECT COUNT(*) FROM YEB.Slowniki WHERE SLW_WartoscN3 = ?", n,
                               {db::Param::scaled(1000, 4)}),
              0);
    EXPECT_EQ(n, 1);

    add_numbers(6, "2.5", "-2.5", "0", "0");
    const auto prio = G_SPR_QPRIORYTETYRABATOW().entries();
    ASSERT_EQ(prio.size(), 1u);
    // Rounding half to even would give 2 and -2 here, so the pair 2.5 and -2.5 tells the two rules
    // apart.
    EXPECT_EQ(prio[0].N1, 3);
    EXPECT_EQ(prio[0].N2, -3);
}

TEST_P(Categories, AUserCategoryOrAnUnknownOneTouchesNoQueue) {
    ASSERT_EQ(add(4, "Cokolwiek"), 1);
    EXPECT_EQ(count("SLW_Kategoria = 'Własna kategoria'"), 1);
    ASSERT_EQ(add(99, "Bez kategorii"), 1);  // no structure row: an empty category name
    EXPECT_EQ(count("SLW_WartoscS = 'Bez kategorii' AND SLW_SLSId = 99"), 1);
    EXPECT_TRUE(G_SPR_QMARKISAMOCHODOW().entries().empty());
    EXPECT_TRUE(g_spr_qIncotermsMiejsca().entries().empty());
    EXPECT_TRUE(G_BIN_QTYPYDANYCH().entries().empty());
}

TEST_P(Categories, ARefusedFrameLeavesTheResponseAndWritesNothing) {
    // The refusal must come before anything else happens: the response keeps the 0 that add() put
    // there, and the table stays empty.
    frame::refuse("SlwDodaj", true);
    EXPECT_EQ(add(1, "Skoda"), 0);
    EXPECT_EQ(count("1=1"), 0);
}

TEST_P(Categories, DefaultOfACategoryFromTheTableOrFromItsQueue) {
    // Inserted directly because SLWDODAJ drops the default flag. The blanks after Fiat must be
    // gone in the answer, and the doubled apostrophe is one apostrophe in the stored name, which
    // the lookup has to match.
    ASSERT_EQ(db::EXECSQL("INSERT INTO YEB.Slowniki (SLW_Kategoria, SLW_WartoscS, SLW_Domyslny, SLW_SLSId) "
                          "VALUES ('Marki samochodów', 'Fiat  ', 1, 1), ('Marki o''Connor', 'X', 1, 1)"),
              0)
        << db::FILEERROR();
    ASSERT_EQ(add(1, "Skoda"), 1);  // a new row never becomes the default
    // The second argument picks the source: 1 reads the table, 2 the category's queue. With no
    // default found in the table the answer is empty and no message is left.
    EXPECT_EQ(SLWDOMYSLNY("Marki samochodów  ", 1), "Fiat");
    EXPECT_EQ(SLWDOMYSLNY("Marki o'Connor", 1), "X");
    EXPECT_EQ(SLWDOMYSLNY("Incoterms - miejsca", 1), "");

    g_spr_qIncotermsSymbole().ADD({"EXW", "", 1, 0});
    // The last member is the default flag, so DAP wins over EXW although it was added later. For
    // reservation priorities the number itself is returned as text, here "7".
    g_spr_qIncotermsSymbole().ADD({"DAP  ", "", 2, 1});
    G_SPR_QPRIORYTETYREZERWACJI().DODAJ({5, "", 3, 0});
    G_SPR_QPRIORYTETYREZERWACJI().DODAJ({7, "", 4, 1});
    EXPECT_EQ(SLWDOMYSLNY("Incoterms - symbole", 2), "DAP");
    EXPECT_EQ(SLWDOMYSLNY("Rodzaje transakcji SAD/IST", 0), "");
    EXPECT_EQ(SLWDOMYSLNY("Priorytety rezerwacji", 2), "7");
    EXPECT_TRUE(msg::api_messages().empty());

    // This category has a default in the table but none that can be asked for from a queue, so
    // source 2 gives an empty answer and message 1002.
    EXPECT_EQ(SLWDOMYSLNY("Marki samochodów", 2), "");
    const auto m = msg::api_messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].number, 1002u);
    EXPECT_EQ(m[0].args[0], "SlwPobierzWartoscDomyslna");
    EXPECT_EQ(m[0].args[1], "Nieznana wartość kategorii Marki samochodów");
}

TEST_P(Categories, AWorkstationIsRecordedOnce) {
    // The workstation name is passed in SLW_WartoscS of the record buffer, and the response is
    // reset so that an old 1 cannot count as success.
    auto station = [](const std::string& name) {
        db::thread_table<dict::SlownikiRec>().rec.SLW_WartoscS = name;
        rt::GLOBALRESPONSE() = 0;
        DODAJSTANOWISKO();
        return rt::GLOBALRESPONSE();
    };
    // no workstation category yet: nothing to do
    EXPECT_EQ(station("KASA-1"), 1);
    EXPECT_EQ(count("1=1"), 0);

    category(17, "Stanowiska", kKategoriaStanowisk);
    // Trailing blanks do not make a new workstation: both spellings of KASA-1 share one row, and
    // with O'Brien the table ends at two. Repeating a known name still answers 1.
    EXPECT_EQ(station("KASA-1  "), 1);
    EXPECT_EQ(station("KASA-1"), 1);
    EXPECT_EQ(station("O'Brien"), 1);
    EXPECT_EQ(count("SLW_SLSId = 17 AND SLW_Kategoria = 'Stanowiska' AND SLW_WartoscS = 'KASA-1' AND SLW_Aktywny = 1"),
              1);
    EXPECT_EQ(count("SLW_WartoscS = 'O''Brien'"), 1);
    EXPECT_EQ(count("1=1"), 2);
    EXPECT_TRUE(msg::api_messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Engines, Categories, ::testing::Values(db::Engine::sqlite, db::Engine::postgres),
                         testing::engine_name);

}  // namespace
}  // namespace yeb::dictionaries
