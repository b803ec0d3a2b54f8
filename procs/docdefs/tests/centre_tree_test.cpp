// YEB.FrsDrzewo on both engines over the fixture company, against the centres cache.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/session.hpp"
#include "procs/docdefs/centres.hpp"
#include "procs/docdefs/tests/definitions_fixture.hpp"

using namespace yeb;
using namespace yeb::docdefs;
using yeb::docdefs::testing::DefinitionsDb;

namespace {

// Runs a query and joins its first column with commas. A failure returns a text starting with
// "error", so it cannot be mistaken for an empty result, which gives an empty string.
std::string ids(const std::string& sql) {
    db::Lease l;
    db::Statement* st = l->prepare(sql);
    if (st == nullptr || !st->execute({})) return "error: " + l->last_error().message;
    std::string s;
    while (st->next_row()) s += (s.empty() ? "" : ",") + std::to_string(st->get_int(0));
    st->reset();
    return s;
}

// Sorting in the query keeps the comparison independent of the order in which an engine walks the
// tree.
std::string tree(int centre) {
    return ids("SELECT FRS_Id FROM YEB.FrsDrzewo(1,0," + std::to_string(centre) +
               ",0,0,0) ORDER BY FRS_Id");
}

class CentreTree : public DefinitionsDb {};

TEST_P(CentreTree, CentreAndEveryCentreBelow) {
    struct Case {
        int centre;
        const char* expected;
    };
    // The expected lists put 4 under 2 and 5 under 3, with 2 and 3 under 1. A centre that does not
    // exist gives no rows, not an error.
    const Case cases[] = {{1, "1,2,3,4,5"}, {2, "2,4"}, {3, "3,5"}, {4, "4"}, {99, ""}};
    for (const auto& c : cases) EXPECT_EQ(tree(c.centre), c.expected) << c.centre;
    // The long form of the common centres selects what the short form lists.
    for (int centre : {1, 2, 3}) {
        const std::string shortform = DokCentraWspolne(centre, std::string("FrS_Id"));
        const std::string longform = "FrS_Id in (select FRS_Id from YEB.FrsDrzewo(1,0," +
                                     std::to_string(centre) + ",0,0,0))";
        // Both conditions filter the same table, so differences in spelling or order do not
        // matter, only the centres selected.
        EXPECT_EQ(ids("SELECT FrS_Id FROM YEB.FrmStruktura WHERE (" + longform + ") ORDER BY FrS_Id"),
                  ids("SELECT FrS_Id FROM YEB.FrmStruktura WHERE (" + shortform + ") ORDER BY FrS_Id"));
    }
}

TEST_P(CentreTree, StoredCycleIsWalkedOnce) {
    // 6 and 7 hang under each other, 8 under 7, and 9 under both the cycle and the root.
    sql("INSERT INTO YEB.FrmStruktura (FrS_Id, FrS_GIDTyp, FrS_GIDFirma, FrS_GIDNumer, FrS_GIDLp, "
        "FrS_GrOTyp, FrS_GrOFirma, FrS_GrONumer, FrS_GrOLp, FrS_Typ) VALUES "
        "(6, 1, 1, 6, 0, 1, 1, 7, 0, 1001), (7, 1, 1, 7, 0, 1, 1, 6, 0, 1000), "
        "(8, 1, 1, 8, 0, 1, 1, 7, 0, 1001), (9, 1, 1, 9, 0, 1, 1, 8, 0, 1001), "
        "(10, 2, 1, 10, 0, 1, 1, 8, 0, 7);");  // not a centre: left out
    // From 6 the walk reaches 7, whose children are 6 again and 8, and then 9 below 8. The
    // repeated 6 must neither be listed twice nor keep the recursion going.
    EXPECT_EQ(tree(6), "6,7,8,9");
    EXPECT_EQ(tree(8), "8,9");
    // The common centres are worked out from the cache, which must be loaded again to include the
    // nodes just inserted.
    ASSERT_EQ(ext::WCZYTAJCENTRA(), 1);
    EXPECT_EQ(DokCentraWspolne(8, std::nullopt), " 8,9");
}

TEST_P(CentreTree, EveryArgumentIsNeeded) {
    // Three of the six arguments are given. Searching backwards from position 0 matches only a
    // prefix, so anything but npos means the query failed.
    EXPECT_NE(ids("SELECT FRS_Id FROM YEB.FrsDrzewo(1,0,1)").rfind("error", 0), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Engines, CentreTree, db::testing::both_engines(), db::testing::engine_name);

}  // namespace
