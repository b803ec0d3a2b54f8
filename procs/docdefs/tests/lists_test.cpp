// The series and warehouse lists of definitions over the fixture company.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "procs/docdefs/series.hpp"
#include "procs/docdefs/tests/definitions_fixture.hpp"
#include "procs/docdefs/warehouses.hpp"

using namespace yeb;
using namespace yeb::docdefs;
using yeb::docdefs::testing::codes;
using yeb::docdefs::testing::DefinitionsDb;

namespace {

// Joins CNAZWA in queue order, so a comparison checks the order of the series as well as the
// choice. An empty queue gives an empty string, which is what the rows without any series expect.
std::string names(const T_G_SPR_QSERIE& q) {
    std::string s;
    for (const auto& e : q.entries) s += (s.empty() ? "" : ",") + e.CNAZWA;
    return s;
}

shared::TGID mag(LONG n) { return {208, 1, n, 0}; }

// Fills only GGID and SKOD. The codes are "M1", "M2" and not the fixture's "MAG1", so an entry
// built here can be told from one read from the definitions, as in "M7,MAG1" further down.
MozliweMagazynyQueue list_of(std::initializer_list<LONG> numbers) {
    MozliweMagazynyQueue q;
    for (LONG n : numbers) {
        MozliweMagazynyQueue::Entry e;
        e.GGID = mag(n);
        e.SKOD = "M" + std::to_string(n);
        q.entries.push_back(e);
    }
    return q;
}

class Lists : public DefinitionsDb {};

TEST_P(Lists, SeriesOfANode) {
    struct Case {
        LONG kind, node;
        const char* expected;
    };
    const Case cases[] = {
        {2033, 2, "A,B,ODD"},      // corrections-only KOR is not offered for the ordinary kind
        {2041, 2, "A,KOR,ODD"},    // the correction kind: ordinary-only B is left out
        {-2033, 2, "A,B,KOR,ODD"}, // a negative kind turns the rule off
        {2033, 0, "A,B,ODD"},      // node 0: every series of the company that passes
        {2033, 3, "A,ODD"},
        {2033, 77, ""},
        {960, 2, ""},
    };
    // The function appends to what the queue holds, so each case starts with a new one.
    for (const auto& c : cases) {
        T_G_SPR_QSERIE q;
        EXPECT_EQ(DokSerieWezla(c.kind, c.node, q), 0);
        EXPECT_EQ(names(q), c.expected) << c.kind << " at " << c.node;
    }
    // Appended, never twice.
    T_G_SPR_QSERIE q;
    // Node 3 gives A and ODD. Node 2 would add A, B and ODD, but two of them are already there, so
    // only B goes to the end.
    DokSerieWezla(2033, 3, q);
    DokSerieWezla(2033, 2, q);
    EXPECT_EQ(names(q), "A,ODD,B");
    EXPECT_EQ(q.entries[0].CZWROT, "AZ");
    EXPECT_EQ(q.entries[1].LODDZIAL, 1);
}

TEST_P(Lists, SeriesTwoNodesShare) {
    struct Case {
        LONG node, nodeW;
        const char* expected;
    };
    // The second node narrows the first one's list: node 2 has A and B, node 3 only A, so the pair
    // leaves A. A second node of 0 narrows nothing.
    const Case cases[] = {
        {2, 0, "A,B"},  // never a branch database's series
        {2, 2, "A,B"},
        {2, 3, "A"},
        {2, 4, "A"},
        {0, 3, "A,B"},  // node 0 alone
    };
    for (const auto& c : cases) {
        T_G_SPR_QSERIE q;
        DokWczytajSerie(2033, c.node, c.nodeW, q);
        EXPECT_EQ(names(q), c.expected) << c.node << "/" << c.nodeW;
    }
}

TEST_P(Lists, WarehousesOfANode) {
    struct Case {
        LONG kind, node;
        const char* expected;
    };
    const Case cases[] = {
        {2033, 2, "MAG1,MAG2"},  // warehouse 9 is no warehouse of the company
        {2033, 1, "MAG1"},
        {960, 3, "MAG3"},         // orders keep their definitions under 9472
        {960, 2, "MAG1"},
        {2033, 0, "MAG1,MAG2,MAG3"},
        {2033, 5, ""},
    };
    for (const auto& c : cases) {
        MozliweMagazynyQueue q;
        EXPECT_EQ(DokMagazynyWezla(c.kind, c.node, q, std::nullopt), 0);
        EXPECT_EQ(codes(q), c.expected) << c.kind << " at " << c.node;
    }
    // A warehouse with LZABLOKOWANY set to 1 is still listed and carries the flag to the caller.
    MozliweMagazynyQueue q;
    DokMagazynyWezla(2033, 2, q, std::nullopt);
    ASSERT_EQ(q.entries.size(), 2u);
    EXPECT_EQ(q.entries[1].SNAZWA, "Drugi");
    EXPECT_EQ(q.entries[1].LZABLOKOWANY, 1);
    EXPECT_EQ(q.entries[1].GGID, mag(2));

    // Kind 9473 takes the root's definition unless the node's own is asked for.
    sql("INSERT INTO YEB.DokMagazyny (DoM_MagNumer, DoM_FrsId, DoM_GIDTyp) VALUES (2, 1, 9473), (3, 2, 9473);"
        "INSERT INTO YEB.DokDefinicje (Dok_Id, Dok_GIDTyp, Dok_FrsId) VALUES (40, 9473, 1);");
    // The lists are answered from the caches, so rows inserted after SetUp count only once these
    // are loaded again.
    ASSERT_TRUE(load_definition_caches());
    MozliweMagazynyQueue root, own;
    DokMagazynyWezla(9473, 2, root, std::nullopt);
    // Node 2 was given warehouse 3 and the root warehouse 2. The last argument switches from the
    // root's row to the node's own.
    DokMagazynyWezla(9473, 2, own, BYTE{1});
    EXPECT_EQ(codes(root), "MAG2");
    EXPECT_EQ(codes(own), "MAG3");
}

TEST_P(Lists, ListOperations) {
    MozliweMagazynyQueue abc = list_of({1, 2, 3}), ac = list_of({1, 3});
    // The result is 0 when the second list holds every entry of the first. Otherwise it points at
    // an entry the second lacks, the last one if there are several: 1,2,3,4 against 1,3 lacks 2
    // and 4 and gives 4.
    EXPECT_EQ(DokPorownajDostepneMagazyny(abc, ac, {}), 2);
    MozliweMagazynyQueue common;
    EXPECT_EQ(DokPorownajDostepneMagazyny(abc, ac, {&common}), 2);
    EXPECT_EQ(codes(common), "M1,M3");
    EXPECT_EQ(DokPorownajDostepneMagazyny(ac, abc, {}), 0);
    // The common list may be the list itself.
    MozliweMagazynyQueue abcd = list_of({1, 2, 3, 4});
    EXPECT_EQ(DokPorownajDostepneMagazyny(abcd, ac, {&abcd}), 4);
    EXPECT_EQ(codes(abcd), "M1,M3");

    // A hit leaves the found entry in the queue's buffer, and a miss clears it, so the buffer may
    // be read only after a result of 1. Trailing spaces in a code do not count.
    EXPECT_EQ(DokSprawdzMagazyn(abc, mag(2).to_string(), std::nullopt), 1);
    EXPECT_EQ(abc.buffer.SKOD, "M2");
    EXPECT_EQ(DokSprawdzMagazyn(abc, mag(7).to_string(), std::string("M1")), 0);  // the GID decides
    EXPECT_EQ(abc.buffer.SKOD, "");
    EXPECT_EQ(DokSprawdzMagazyn(abc, std::nullopt, std::string("M3   ")), 1);
    EXPECT_EQ(DokSprawdzMagazyn(abc, std::nullopt, std::nullopt), 0);
}

TEST_P(Lists, ConversionOfItemsBetweenDefinitions) {
    std::string magazyn(12, 'x');
    MozliweMagazynyQueue wynik = list_of({7});
    // Node 2 allows warehouses 1 and 2 for kind 2033, node 3 allows only 3 for kind 960. They
    // share none, so the answer is 0 and the caller's string keeps its content.
    EXPECT_EQ(DokPrawoDoKonwersjiPozycji(2, 2033, 3, 960, magazyn, {&wynik}, std::nullopt), 0);
    EXPECT_EQ(magazyn, std::string(12, 'x'));
    EXPECT_EQ(DokPrawoDoKonwersjiPozycji(2, 2033, 3, 0, magazyn, {&wynik}, std::nullopt), 0);
    EXPECT_EQ(DokPrawoDoKonwersjiPozycji(2, 2033, 2, 960, magazyn, {&wynik}, std::nullopt), 1);
    EXPECT_EQ(magazyn, mag(1).to_string());
    EXPECT_EQ(codes(wynik), "M7,MAG1");  // appended, not emptied first
    // The identifier takes 12 bytes. A longer string keeps its length and is filled up with
    // spaces, here two.
    std::string wide(14, 'x');
    EXPECT_EQ(DokPrawoDoKonwersjiPozycji(2, 2033, 2, 2033, wide, {}, std::nullopt), 1);
    EXPECT_EQ(wide, mag(1).to_string() + "  ");
}

INSTANTIATE_TEST_SUITE_P(Engines, Lists, db::testing::both_engines(), db::testing::engine_name);

}  // namespace
