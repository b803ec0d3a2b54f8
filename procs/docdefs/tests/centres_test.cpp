/*
 * Checks the walk over the cached tree of centres, the list or condition built from it, and the
 * padded text of the current centre. Each test inserts its own nodes and loads the cache before
 * asking, since the calls answer from the cache and not from the table. The operator's centres are
 * set through the shared configuration group. All cases run on both database engines.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/ext/init_loaders.hpp"
#include "platform/frame/frame.hpp"
#include "procs/docdefs/centres.hpp"
#include "procs/docdefs/tests/docdefs_fixture.hpp"

using namespace yeb;
using namespace yeb::docdefs;
using yeb::docdefs::testing::CompanyDb;

namespace {

class Centres : public CompanyDb {
protected:
    // A centre node: its own object (kind 1, number id), hanging under the node `up`.
    void centre(int id, int up) {
        // With `up` 0 the parent type and number are both 0, which makes the node a root.
        sql("INSERT INTO YEB.FrmStruktura (FrS_Id, FrS_GIDTyp, FrS_GIDFirma, FrS_GIDNumer, "
            "FrS_GIDLp, FrS_GrOTyp, FrS_GrOFirma, FrS_GrONumer, FrS_GrOLp, FrS_Typ, "
            "FrS_Powiazanie, FrS_TypOddzialu, FrS_Warstwa, FrS_MagazynyZRodzica, FrS_Kod, "
            "FrS_Nazwa) VALUES (" + std::to_string(id) + ", 1, 1, " + std::to_string(id) +
            ", 0, " + (up ? "1" : "0") + ", 1, " + std::to_string(up) +
            ", 0, 1001, 0, 0, 0, 0, 'C', 'C')");
    }
    // Has to follow the inserts. A failed assertion here leaves only this helper, and the test
    // goes on.
    void load() { ASSERT_EQ(ext::WCZYTAJCENTRA(), 1); }
};

TEST_P(Centres, TreeWalkAndCommonCentres) {
    // 1 -> 2 -> 3, 1 -> 4; 5 stands alone.
    centre(1, 0);
    centre(2, 1);
    centre(3, 2);
    centre(4, 1);
    centre(5, 0);
    load();
    // The result is the number of steps down from the first centre to the second: 0 for the centre
    // itself, 2 for 1 to 2 to 3, and -1 when the second is not below the first.
    EXPECT_EQ(DokSprawdzDrzewo("1", "1"), 0);
    EXPECT_EQ(DokSprawdzDrzewo("1", "3"), 2);
    EXPECT_EQ(DokSprawdzDrzewo("2", "4"), -1);  // a sibling
    EXPECT_EQ(DokSprawdzDrzewo("3", "1"), -1);  // not above it
    EXPECT_EQ(DokSprawdzDrzewo("1", "99"), -1);  // not cached

    // Without a column the answer is a plain list, with one it is a chain of OR comparisons; both
    // start with a blank.
    EXPECT_EQ(DokCentraWspolne(1, std::nullopt), " 1,2,3,4");
    EXPECT_EQ(DokCentraWspolne(2, std::string("FRS_Id")), " FRS_Id=2 OR FRS_Id=3");
    EXPECT_EQ(DokCentraWspolne(5, std::nullopt), " 5");
    EXPECT_EQ(DokCentraWspolne(2, std::string("f.FRS_Id")), " f.FRS_Id=2 OR f.FRS_Id=3");
    // A column that is no column name gives no condition at all.
    for (const char* bad : {"FRS_Id=1 OR 1", "x); DROP TABLE YEB.Sesje; --", "a.b.c", ".a", "1a", "a b"})
        EXPECT_EQ(DokCentraWspolne(2, std::string(bad)), "") << bad;
    // Omitted or 0: the operator's rights centre.
    shared::Grupa_konfiguracji::update([](auto& g) { g.CentrumPowiazaneId = 2; });
    EXPECT_EQ(DokCentraWspolne(std::nullopt, std::nullopt), " 2,3");
    EXPECT_EQ(DokCentraWspolne(0, std::nullopt), " 2,3");
}

TEST_P(Centres, LongListBecomesSubquery) {
    // Enough centres below the root that the list passes its limit.
    std::string script;
    centre(1, 0);
    // Two thousand six-digit numbers with their commas make about 14000 characters. The statements
    // are gathered into one script and sent in a single call.
    for (int id = 100000; id < 102000; ++id) {
        script += "INSERT INTO YEB.FrmStruktura (FrS_Id, FrS_GIDTyp, FrS_GIDFirma, FrS_GIDNumer, "
                  "FrS_GIDLp, FrS_GrOTyp, FrS_GrOFirma, FrS_GrONumer, FrS_GrOLp, FrS_Typ, "
                  "FrS_Powiazanie, FrS_TypOddzialu, FrS_Warstwa, FrS_MagazynyZRodzica, FrS_Kod, "
                  "FrS_Nazwa) VALUES (" + std::to_string(id) + ", 1, 1, " + std::to_string(id) +
                  ", 0, 1, 1, 1, 0, 1001, 0, 0, 0, 0, 'C', 'C');";
    }
    sql(script);
    load();
    // The subquery names only the starting centre, so its length no longer depends on the size of
    // the tree. Given a column, it is wrapped in an IN condition.
    EXPECT_EQ(DokCentraWspolne(1, std::nullopt), "select FRS_Id from YEB.FrsDrzewo(1,0,1,0,0,0)");
    EXPECT_EQ(DokCentraWspolne(1, std::string("c")),
              "c in (select FRS_Id from YEB.FrsDrzewo(1,0,1,0,0,0))");
}

TEST_P(Centres, CurrentCentre) {
    shared::Grupa_konfiguracji::update([](auto& g) { g.CentrumId = 17; });
    // The answer is padded with blanks to 255 characters: 2 digits and 253 blanks here, 1 and 254
    // for centre 5.
    const std::string expected = "17" + std::string(253, ' ');
    EXPECT_EQ(DokCentrumBiezace(std::nullopt), expected);
    EXPECT_EQ(DokCentrumBiezace(0), expected);
    EXPECT_EQ(DokCentrumBiezace(5), "5" + std::string(254, ' '));
    // The answer is given on the way out, so a refused frame still gives it.
    frame::refuse("DokCentrumBiezace", true);
    EXPECT_EQ(DokCentrumBiezace(std::nullopt), expected);
}

INSTANTIATE_TEST_SUITE_P(Engines, Centres,
                         ::testing::Values(db::Engine::sqlite, db::Engine::postgres),
                         yeb::docdefs::testing::engine_name);

}  // namespace
