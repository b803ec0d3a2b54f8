/*
 * Checks the lists of contractor kinds, BST components and default SAD amounts against rows added
 * to the fixture company. SetUp stores the rows and then loads the contractor kinds, so each test
 * only calls a list function on a queue of its own. Helpers join a queue's entries into one
 * string, which makes a single comparison cover content, order and duplicates. The suite is
 * instantiated for both engines, so the expected order must not depend on how one of them returns
 * rows.
 */
#include <gtest/gtest.h>

#include <string>

#include "procs/docdefs/definition_lists.hpp"
#include "procs/docdefs/tests/definitions_fixture.hpp"

using namespace yeb;
using namespace yeb::docdefs;
using yeb::docdefs::testing::DefinitionsDb;

namespace {

class DefinitionLists : public DefinitionsDb {
protected:
    void SetUp() override {
        DefinitionsDb::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function; without this
        // check the inserts would run on a database that was not set up.
        if (IsSkipped() || HasFatalFailure()) return;
        // Rows are stored out of order and with near misses: value 4 belongs to the other
        // dictionary, kind 9 has no dictionary value, and value 3 is inactive.
        sql("INSERT INTO YEB.SlownikiStruktura (SLS_ID, SLS_Nazwa, SLS_Predefiniowany) VALUES (5, 'Rodzaje', 14), "
            "(6, 'Inne', 3);"
            "INSERT INTO YEB.Slowniki (SLW_ID, SLW_SLSId, SLW_WartoscS, SLW_Aktywny) VALUES (1, 5, 'Hurt', 1), "
            "(2, 5, 'Detal', 1), (3, 5, 'Stary', 0), (4, 6, 'Obcy', 1);"
            "INSERT INTO YEB.DokRodzajeKnt (DRK_RodzajId, DRK_GIDTyp) VALUES (2, 2033), (1, 2033), (1, 9472), "
            "(3, 2033), (4, 2033), (9, 2033);"
            "INSERT INTO YEB.CRMWzorceRodzajeKnt (CWR_CWWId, CWR_RodzajId) VALUES (7, 1), (7, 3), (7, 2), (8, 2);"
            "INSERT INTO YEB.DokDefinicje (Dok_Id, Dok_GIDTyp, Dok_FrsId) VALUES (50, 14448, 2);"
            "INSERT INTO YEB.DokRelacje (Dor_DokId, Dor_MsTyp, Dor_MsNumer) VALUES (50, 14402, 2), (50, 14402, 1), "
            "(50, 999, 3);"
            "INSERT INTO YEB.BstSkladniki (BsS_Id, BsS_Kod, BsS_Nazwa, BsS_Opis, BsS_Flaga) VALUES "
            "(1, 'SK1', 'Silnik', 'Stan silnika', 1), (2, 'SK2', 'Rama', '', 0), (3, 'SK3', 'Obca', '', 0);"
            "INSERT INTO YEB.DefKwotySAD (DKS_Id, DKS_Kod, DKS_Nazwa, DKS_Waluta) VALUES (1, 'CLO', 'Cło', 1), "
            "(2, 'VAT', 'Podatek', 1), (3, 'AKC', 'Akcyza', 2);"
            "INSERT INTO YEB.DokKwotySAD (DKW_KwotaId, DKW_FrsId, DKW_GIDTyp) VALUES (1, 2, 0), (2, 2, 2033), "
            "(3, 3, 0), (2, 3, 9472), (8, 2, 2033);");
        // Must follow the inserts, as the cache holds what the tables contained when it was
        // loaded; the base TearDown releases it.
        ASSERT_TRUE(load_contractor_kinds());
    }
};

template <class Q, class F>
std::string joined(const Q& q, F field) {
    std::string s;
    for (const auto& e : q.entries) s += (s.empty() ? "" : ",") + field(e);
    return s;
}
std::string kinds(const MozliweRodzajeKntQueue& q) {
    return joined(q, [](const auto& e) { return std::to_string(e.id) + ":" + e.name; });
}
std::string amounts(const DomyslneKwotySAD& q) {
    return joined(q, [](const auto& e) { return e.SKOD; });
}

TEST_P(DefinitionLists, ContractorKinds) {
    struct Case {
        LONG kind, template_id;
        const char* expected;
    };
    // Kind 2033 is stored with 2, 1, 3, 4 and 9; the last two drop out and the rest come by id.
    // Template 7 has 1, 3 and 2: inactive 3 drops out, and Detal precedes Hurt. The cache path
    // keeps the inactive value.
    const Case cases[] = {
        {2033, 0, "1:Hurt,2:Detal,3:Stary"},  // the dictionary's kinds only; nodes play no part
        {960, 0, "1:Hurt"},                   // an order kind: its definitions' kind 9472
        {4181, 0, ""},                        // template 0 takes the cache path
        {4181, 7, "2:Detal,1:Hurt"},          // the template's active kinds, by value
        {4181, 8, "2:Detal"},
        {4181, 9, ""},
    };
    for (const auto& c : cases) {
        MozliweRodzajeKntQueue q;
        EXPECT_EQ(DokWczytajRodzajeKnt(c.kind, c.template_id, q), 0);
        EXPECT_EQ(kinds(q), c.expected) << c.kind << "/" << c.template_id;
    }
    MozliweRodzajeKntQueue q;
    DokWczytajRodzajeKnt(960, 0, q);
    DokWczytajRodzajeKnt(2033, 0, q);
    EXPECT_EQ(kinds(q), "1:Hurt,2:Detal,3:Stary");  // appended, each once
}

TEST_P(DefinitionLists, BstComponentsOfANode) {
    SkladnikiBSTQueue q;
    EXPECT_EQ(DokWczytajSkladnikiBST(2, q), 0);
    // Definition 50 relates to 2, 1 and 3, but the relation to 3 has type 999, so two components
    // remain, ordered by id. The size is asserted because the indexing below relies on it.
    ASSERT_EQ(q.entries.size(), 2u);
    EXPECT_EQ(q.entries[0].id, 1);
    EXPECT_EQ(q.entries[0].kod, "SK1");
    EXPECT_EQ(q.entries[0].nazwa, "Silnik");
    EXPECT_EQ(q.entries[0].opis, "Stan silnika");
    EXPECT_EQ(q.entries[0].flaga, 1);
    EXPECT_EQ(q.entries[1].kod, "SK2");
    SkladnikiBSTQueue none;
    DokWczytajSkladnikiBST(3, none);
    EXPECT_TRUE(none.entries.empty());
}

TEST_P(DefinitionLists, DefaultSadAmounts) {
    struct Case {
        LONG kind, node;
        const char* expected;
    };
    // For 2033 at node 3 the list stays empty although kind 0 has AKC there: a row of 2033 at node
    // 2 is enough to rule out the fall-back to kind 0.
    const Case cases[] = {
        {2033, 2, "VAT"},  // amount 8 has no definition: skipped
        {4336, 2, "CLO"},  // a kind without a definition of its own: kind 0's
        {4336, 3, "AKC"},
        {960, 3, "VAT"},
        {2033, 3, ""},     // assigned at another node
    };
    for (const auto& c : cases) {
        DomyslneKwotySAD q;
        EXPECT_EQ(DokDomyslneKwotySADWezla(c.kind, c.node, q), 0);
        EXPECT_EQ(amounts(q), c.expected) << c.kind << " at " << c.node;
    }
    DomyslneKwotySAD q;
    DokDomyslneKwotySADWezla(2033, 2, q);
    DokDomyslneKwotySADWezla(2033, 2, q);
    EXPECT_EQ(amounts(q), "VAT");
    EXPECT_EQ(q.entries[0].SNAZWA, "Podatek");
    EXPECT_EQ(q.entries[0].LWALUTA, 1);
    DokWczytajDomyslneKwotySAD(4336, 2, q);
    EXPECT_EQ(amounts(q), "VAT,CLO");
}

INSTANTIATE_TEST_SUITE_P(Engines, DefinitionLists, db::testing::both_engines(), db::testing::engine_name);

}  // namespace
