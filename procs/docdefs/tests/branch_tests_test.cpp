/*
 * Checks the tests that tell whether an item, warehouse, series, centre or document kind belongs
 * to an offline branch. The fixture fills a small company database with two branch nodes and
 * registers a substitute goods-group function; the parameterised cases then run on SQLite and
 * PostgreSQL alike. Answers come partly from tables and partly from caches, so some cases install
 * or load a cache to see which source wins. The document kind cases use no fixture at all.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/db/server_functions.hpp"
#include "platform/db/session.hpp"
#include "platform/dictionary/numbering_tables.hpp"
#include "platform/ext/init_loaders.hpp"
#include "procs/docdefs/branch_tests.hpp"
#include "procs/docdefs/tests/docdefs_fixture.hpp"
#include "shared/tgid.hpp"

using namespace yeb;
using namespace yeb::docdefs;
using yeb::docdefs::testing::CompanyDb;

namespace {

// The database's goods-group test, as a stand-in: item n lies in group g when g divides n.
void define_goods_group_test() {
    // One rule written twice, as SQL text for PostgreSQL and as a C++ callback for SQLite. Both
    // must return the texts 'true' and 'false', and both test g for zero first to avoid a division
    // by zero.
    db::ServerFunction f;
    f.name = "CzyTowarWGrupie";
    f.arity = 2;
    f.plpgsql =
        "CREATE OR REPLACE FUNCTION yeb.CzyTowarWGrupie(t integer, g integer) RETURNS text "
        "LANGUAGE sql AS $$ SELECT CASE WHEN g <> 0 AND t % g = 0 THEN 'true' ELSE 'false' END $$";
    f.sqlite = [](std::span<const db::Value> a) -> db::Value {
        const auto t = db::value_integer(a[0]), g = db::value_integer(a[1]);
        return std::string(g != 0 && t % g == 0 ? "true" : "false");
    };
    db::define_server_function(std::move(f));
}

class Branch : public CompanyDb {
protected:
    void SetUp() override {
        define_goods_group_test();
        CompanyDb::SetUp();
        // A skip or fatal failure inside the base SetUp leaves only that function, so it has to be
        // checked here before the database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // On PostgreSQL the function has to be created in the server itself.
        if (pg()) {
            ASSERT_TRUE(db::install_server_functions(*db::thread_connection()));
        }
        // Node 1 of type 3 handles group 10, orders into warehouse 50; node 2 of type 4
        // handles group 7, orders into warehouse 60 and was sent warehouses 70 and 71.
        sql("INSERT INTO YEB.KivraKonfig (KvK_KivraId, KvK_Typ, KvK_TwGNumer, KvK_MagZamNumer) "
            "VALUES (1, 3, 10, 50), (2, 4, 7, 60);"
            "INSERT INTO YEB.KivraLog (KvL_KvkID, KvL_ObiTyp, KvL_ObiNumer) VALUES "
            "(2, 208, 70), (2, 208, 71), (2, 208, 50);"
            "INSERT INTO YEB.Magazyny (MAG_GIDTyp, MAG_GIDFirma, MAG_GIDNumer, MAG_GIDLp, "
            "MAG_Wewnetrzny, MAG_Offline) VALUES (208, 1, 50, 0, 0, 1), (208, 1, 70, 0, 0, 0), "
            "(208, 1, 71, 0, 1, 0);"
            "INSERT INTO YEB.TwrKarty (Twr_GIDNumer, Twr_Oddzialowy) VALUES (20, 1), (21, 1), (30, 0);"
            "INSERT INTO YEB.Serie (Ser_GIDNumer, Ser_Nazwa, Ser_Offline) VALUES (1, 'ODD', 1), (2, 'ZWK', 0);");
    }
    void TearDown() override {
        // Installed caches outlive the test object, so they are emptied here; otherwise the next
        // test would get answers from this one's callbacks.
        set_branch_caches({});
        CompanyDb::TearDown();
    }
};

TEST_P(Branch, ItemsAndOrderWarehouses) {
    EXPECT_EQ(CZYTOWAROFFLINE(20, 3), 1);  // in group 10
    EXPECT_EQ(CZYTOWAROFFLINE(21, 3), 0);  // not in the group
    EXPECT_EQ(CZYTOWAROFFLINE(21, 4), 1);  // in group 7 of the other node
    // Group 10 divides 30, so only the item's Twr_Oddzialowy of 0 can give this answer.
    EXPECT_EQ(CZYTOWAROFFLINE(30, 3), 0);  // not a branch item
    EXPECT_EQ(CZYTOWAROFFLINE(20, 9), 0);  // no node of that type

    // The second argument switches on the search of the sent-objects log: 1 means an order
    // warehouse, 2 one found only in the log. Warehouse 50 is in both for node 2's log and node
    // 1's setting, and the order warehouse wins.
    EXPECT_EQ(CZYMAGAZYNZAMOWIENOFFLINE(50, 0, 3), 1);
    EXPECT_EQ(CZYMAGAZYNZAMOWIENOFFLINE(50, 0, 4), 0);
    EXPECT_EQ(CZYMAGAZYNZAMOWIENOFFLINE(50, 0, 0), 1);   // type 0 or negative: any node
    EXPECT_EQ(CZYMAGAZYNZAMOWIENOFFLINE(60, 0, -1), 1);
    EXPECT_EQ(CZYMAGAZYNZAMOWIENOFFLINE(70, 0, 0), 0);   // never 2 without the log
    EXPECT_EQ(CZYMAGAZYNZAMOWIENOFFLINE(70, 1, 0), 2);
    EXPECT_EQ(CZYMAGAZYNZAMOWIENOFFLINE(70, 1, 4), 2);
    // The log rows belong to node 2 of type 4, so type 3 finds nothing.
    EXPECT_EQ(CZYMAGAZYNZAMOWIENOFFLINE(70, 1, 3), 0);
    EXPECT_EQ(CZYMAGAZYNZAMOWIENOFFLINE(71, 1, 0), 0);   // internal
    EXPECT_EQ(CZYMAGAZYNZAMOWIENOFFLINE(50, 1, 0), 1);   // order warehouse and sent: 1

    EXPECT_EQ(CZYODDZIALOFFLINETYP(1, 3), 1);
    EXPECT_EQ(CZYODDZIALOFFLINETYP(1, 4), 0);
    EXPECT_EQ(CZYODDZIALOFFLINETYP(9, 3), 0);
}

TEST_P(Branch, SeriesKeepTheCallersBuffer) {
    // This is the calling thread's own record buffer, placed on series 2 so that a lookup of
    // another series would visibly move it.
    auto& t = db::thread_table<dict::SerieRec>();
    ASSERT_NE(db::open_table<dict::SerieRec>(), nullptr);
    t.clear();
    t.rec.Ser_GIDNumer = 2;
    ASSERT_TRUE(t.get(0));
    t.rec.Ser_Nazwa = "edited";  // the caller's unsaved change stays
    // Trailing blanks in the name do not prevent the match.
    EXPECT_EQ(CZYSERIAOFFLINE("ODD  "), 1);
    EXPECT_EQ(CZYSERIAOFFLINE("ZWK"), 0);
    EXPECT_EQ(CZYSERIAOFFLINE("BRAK"), 0);
    EXPECT_EQ(t.rec.Ser_GIDNumer, 2);
    EXPECT_EQ(t.rec.Ser_Nazwa, "edited");
    // The cache answers first.
    set_branch_caches({[](const std::string& n) -> std::optional<BYTE> {
                           if (n == "ZWK") return 1;
                           return std::nullopt;
                       },
                       {}});
    // The table holds 0 for ZWK, so 1 can only come from the cache. For ODD the cache gives no
    // value, and the table's 1 is used.
    EXPECT_EQ(CZYSERIAOFFLINE("ZWK"), 1);
    EXPECT_EQ(CZYSERIAOFFLINE("ODD"), 1);
}

TEST_P(Branch, WarehousesAndCentres) {
    EXPECT_EQ(CZYMAGAZYNOFFLINE(shared::TGID{208, 1, 50, 0}.to_string()), 1);
    EXPECT_EQ(CZYMAGAZYNOFFLINE(shared::TGID{208, 1, 70, 0}.to_string()), 0);
    // A warehouse without a row counts as not offline.
    EXPECT_EQ(CZYMAGAZYNOFFLINE(shared::TGID{208, 1, 99, 0}.to_string()), 0);

    // Centre 1 ordinary, 2 a branch of type 2 (cached); 3 of type 1 is no centre node, so
    // it is read from the table.
    sql("INSERT INTO YEB.FrmStruktura (FrS_Id, FrS_GIDTyp, FrS_GIDFirma, FrS_GIDNumer, FrS_GIDLp, "
        "FrS_GrOTyp, FrS_GrOFirma, FrS_GrONumer, FrS_GrOLp, FrS_Typ, FrS_Powiazanie, "
        "FrS_TypOddzialu, FrS_Warstwa, FrS_MagazynyZRodzica, FrS_Kod, FrS_Nazwa) VALUES "
        "(1, 1, 1, 1, 0, 0, 0, 0, 0, 1001, 0, 0, 0, 0, 'A', 'A'),"
        "(2, 1, 1, 2, 0, 1, 1, 1, 0, 1001, 0, 2, 0, 0, 'B', 'B'),"
        "(3, 1, 1, 3, 0, 1, 1, 1, 0, 5, 0, 1, 0, 0, 'C', 'C')");
    // The cache is loaded after the insert, as it has to contain the new centres.
    ASSERT_EQ(ext::WCZYTAJCENTRA(), 1);
    EXPECT_EQ(CZYCENTRUMOFFLINE(1, std::nullopt), 0);
    EXPECT_EQ(CZYCENTRUMOFFLINE(2, std::nullopt), 1);
    // Type 0 acts like an omitted type and accepts any branch type, while 1 and 2 must equal the
    // stored one.
    EXPECT_EQ(CZYCENTRUMOFFLINE(2, BYTE{0}), 1);
    EXPECT_EQ(CZYCENTRUMOFFLINE(2, BYTE{2}), 1);
    EXPECT_EQ(CZYCENTRUMOFFLINE(2, BYTE{1}), 0);
    EXPECT_EQ(CZYCENTRUMOFFLINE(3, BYTE{1}), 1);
    EXPECT_EQ(CZYCENTRUMOFFLINE(3, BYTE{2}), 0);
    EXPECT_EQ(CZYCENTRUMOFFLINE(9, std::nullopt), 0);
    // The same call answered 1 above, so the 0 comes from the refused frame alone.
    frame::refuse("CzyCentrumOffline", true);
    EXPECT_EQ(CZYCENTRUMOFFLINE(2, std::nullopt), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, Branch, ::testing::Values(db::Engine::sqlite, db::Engine::postgres),
                         yeb::docdefs::testing::engine_name);

TEST(BranchKinds, DocumentKinds) {
    // The second argument can turn the answer for the same kind: 13 excludes 2033 but not 1521,
    // which 12 excludes.
    EXPECT_EQ(CZYDOKUMENTOFFLINE(2033, 13), 0);
    EXPECT_EQ(CZYDOKUMENTOFFLINE(2033, 0), 1);
    EXPECT_EQ(CZYDOKUMENTOFFLINE(1521, 12), 0);
    EXPECT_EQ(CZYDOKUMENTOFFLINE(1521, 13), 1);
    EXPECT_EQ(CZYDOKUMENTOFFLINE(9473, 0), 1);
    EXPECT_EQ(CZYDOKUMENTOFFLINE(1605, 0), 0);
    EXPECT_EQ(CZYDOKUMENTOFFLINE(0, 0), 0);
}

}  // namespace
