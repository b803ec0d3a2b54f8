// The warehouses of documents over the fixture company: each source of a document kind,
// the fall-back to the definition's warehouses, and the narrowed list.
#include <gtest/gtest.h>

#include <string>

#include "platform/db/session.hpp"
#include "platform/dictionary/trade_tables.hpp"
#include "procs/docdefs/tests/definitions_fixture.hpp"
#include "procs/docdefs/warehouses.hpp"
#include "shared/configuration_group.hpp"

using namespace yeb;
using namespace yeb::docdefs;
using yeb::docdefs::testing::codes;
using yeb::docdefs::testing::DefinitionsDb;

namespace {

std::string doc(SHORT kind, LONG number) { return shared::TGID{kind, 1, number, 0}.to_string(); }

// Adds one or more documents per source table to the fixture company. The warehouses assigned to
// definitions come from the base fixture: at node 2, kind 2033 has 1, 2 and 9, and kind 9472 has
// 1.
class DocumentWarehouses : public DefinitionsDb {
protected:
    void SetUp() override {
        DefinitionsDb::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The base SetUp resets the configuration, so the firm has to be set after it.
        shared::Grupa_konfiguracji::update([](auto& g) { g.FirmaId = 1; });
        // Some rows exist to be left out or merged: document 100 names warehouse 2 on two item
        // lines, and its line with Trs_SubGIDLp 0 points to warehouse 3. Order 200 has no
        // warehouse in its header, and one of its lines has none either.
        sql("INSERT INTO YEB.TraNag (TrN_GIDTyp, TrN_GIDFirma, TrN_GIDNumer, TrN_TrNNumer, TrN_MagZTyp, "
            "TrN_MagZFirma, TrN_MagZNumer, TrN_MagDTyp, TrN_MagDFirma, TrN_MagDNumer) VALUES "
            "(2033, 1, 100, 1, 208, 1, 1, 0, 0, 0), (1489, 1, 101, 2, 208, 1, 1, 208, 1, 3), "
            "(2033, 1, 102, 3, 208, 1, 2, 0, 0, 0);"
            "INSERT INTO YEB.TrasElem (Trs_GIDTyp, Trs_GIDFirma, Trs_GIDNumer, Trs_GIDLp, Trs_SubGIDLp, Trs_MagTyp, "
            "Trs_MagFirma, Trs_MagNumer) VALUES (2033, 1, 100, 1, 1, 208, 1, 2), (2033, 1, 100, 2, 1, 208, 1, 2), "
            "(2033, 1, 100, 3, 0, 208, 1, 3), (2033, 1, 100, 4, 1, 208, 1, 1);"
            "INSERT INTO YEB.TwrKarty (Twr_GIDNumer, Twr_Typ) VALUES (10, 4), (11, 1);"
            "INSERT INTO YEB.ZamNag (ZaN_GIDTyp, ZaN_GIDFirma, ZaN_GIDNumer, ZaN_ZamNumer, ZaN_MagTyp, ZaN_MagFirma, "
            "ZaN_MagNumer) VALUES (960, 1, 200, 1, 0, 0, 0), (960, 1, 201, 2, 208, 1, 3);"
            "INSERT INTO YEB.ZamElem (ZaE_GIDTyp, ZaE_GIDFirma, ZaE_GIDNumer, ZaE_GIDLp, ZaE_TwrNumer, ZaE_MagTyp, "
            "ZaE_MagFirma, ZaE_MagNumer) VALUES (960, 1, 200, 1, 10, 208, 1, 3), (960, 1, 200, 2, 11, 208, 1, 2), "
            "(960, 1, 200, 3, 11, 0, 0, 0);"
            "INSERT INTO YEB.MagNag (MaN_GIDTyp, MaN_GIDFirma, MaN_GIDNumer, MaN_TrNNumer, MaN_TrMTyp, MaN_TrMFirma, "
            "MaN_TrMNumer) VALUES (1601, 1, 300, 1, 208, 1, 2);"
            "INSERT INTO YEB.RezMagazyny (ReM_RezTyp, ReM_RezFirma, ReM_RezNumer, ReM_RezLp, ReM_MagTyp, "
            "ReM_MagFirma, ReM_MagNumer) VALUES (2576, 1, 400, 1, 208, 1, 3), (2576, 1, 400, 2, 208, 1, 1);"
            "INSERT INTO YEB.BstMagazyny (BsM_BsNID, BsM_MagTyp, BsM_MagNumer) VALUES (50, 208, 2), (51, 208, 1);"
            "INSERT INTO YEB.SrwZlcNag (SZN_Id, SZN_Numer, SZN_MagNumer) VALUES (7, 1, 3), (8, 2, 0);");
    }
};

TEST_P(DocumentWarehouses, EachKindReadsItsSources) {
    struct Case {
        std::string gid;
        BYTE filter;
        const char* expected;
    };
    // Document 100 collects 2, 2 and 1 from its lines and 1 from its header, giving MAG1,MAG2.
    // Order 200 lists its lines' warehouses first, by code, then appends MAG1 from the definition
    // of kind 9472 at node 2, which is why MAG1 comes last. With filter 1 the line for item 10
    // drops out and MAG3 with it. Service order 8 stores warehouse 0 and gets an empty list, not
    // the definition's.
    const Case cases[] = {
        {doc(2033, 100), 0, "MAG1,MAG2"},       // items' lines and the header's source warehouse, once each
        {doc(1489, 101), 0, "MAG3"},            // a kind that takes the header's target warehouse
        {doc(960, 200), 0, "MAG2,MAG3,MAG1"},   // a line without a warehouse adds the definition's
        {doc(960, 200), 1, "MAG2,MAG1"},        // goods of type 4 do not count
        {doc(960, 201), 0, "MAG3"},
        {doc(1601, 300), 0, "MAG2"},
        {doc(2576, 400), 0, "MAG1,MAG3"},
        {doc(14448, 50), 0, "MAG2"},
        {doc(4700, 7), 0, "MAG3"},
        {doc(4700, 8), 0, ""},
        {doc(2033, 999), 0, ""},
        {doc(7777, 100), 0, ""},
    };
    for (const auto& c : cases) {
        MozliweMagazynyQueue q = {};
        q.entries.resize(3);  // replaced, not appended to
        EXPECT_EQ(DokMagazynyDokumentu(c.gid, std::nullopt, 2, q, c.filter), 0);
        EXPECT_EQ(codes(q), c.expected) << shared::TGID::from_string(c.gid).GIDNumer << " filter " << int(c.filter);
    }
}

TEST_P(DocumentWarehouses, TheThreadsHeaderBufferIsKept) {
    // A reference to the thread's own record, so the checks after each call see what the call left
    // in it.
    auto& t = db::thread_table<dict::TraNagRec>();
    ASSERT_NE(db::open_table<dict::TraNagRec>(), nullptr);
    // Cleared first so that no earlier content takes part in the read; the number alone picks
    // document 102.
    t.rec = {};
    t.rec.TrN_GIDNumer = 102;
    ASSERT_TRUE(t.get(0));
    MozliweMagazynyQueue q;
    DokMagazynyDokumentu(doc(2033, 100), std::nullopt, 2, q, std::nullopt);
    EXPECT_EQ(codes(q), "MAG1,MAG2");
    // Header 100 has source warehouse 1 and header 102 has 2, so a lookup that left its own row
    // behind would show 100 and 1 here.
    EXPECT_EQ(t.rec.TrN_GIDNumer, 102);
    EXPECT_EQ(t.rec.TrN_MagZNumer, 2);
    // A document the buffer already holds is taken from it, unsaved changes included.
    t.rec.TrN_MagZNumer = 3;
    // The table still stores warehouse 2 for document 102, so MAG3 can come only from the changed
    // buffer. This document has no item lines that could add others.
    DokMagazynyDokumentu(doc(2033, 102), std::nullopt, 2, q, std::nullopt);
    EXPECT_EQ(codes(q), "MAG3");
}

TEST_P(DocumentWarehouses, NarrowedList) {
    struct Case {
        LONG node, nodeW;
        std::optional<std::string> gid;
        std::optional<LONG> second_kind, second_node;
        const char* expected;
    };
    // Each further source narrows the list by intersection. Node 2 allows 1 and 2 and node 4
    // allows 2, leaving MAG2; kind 9472 at node 2 allows 1, leaving MAG1. The stored assignment to
    // warehouse 9 never shows, as no such warehouse exists. The document counts only when a second
    // node is passed, even 0: the same document without one leaves both warehouses. Node 0 lists
    // all three.
    const Case cases[] = {
        {2, 0, std::nullopt, std::nullopt, std::nullopt, "MAG1,MAG2"},
        {2, 2, std::nullopt, std::nullopt, std::nullopt, "MAG1,MAG2"},
        {2, 4, std::nullopt, std::nullopt, std::nullopt, "MAG2"},     // what both nodes allow
        {2, 0, std::nullopt, 9472, 2, "MAG1"},                        // and a second definition
        {2, 0, doc(1601, 300), std::nullopt, 0, "MAG2"},              // and the document's own
        {2, 0, doc(1601, 300), std::nullopt, std::nullopt, "MAG1,MAG2"},
        {0, 0, std::nullopt, std::nullopt, std::nullopt, "MAG1,MAG2,MAG3"},
    };
    for (const auto& c : cases) {
        MozliweMagazynyQueue q;
        EXPECT_EQ(DokWczytajMagazyny(2033, c.node, c.nodeW, q, c.gid, c.second_kind, c.second_node, std::nullopt), 0);
        EXPECT_EQ(codes(q), c.expected) << c.node << "/" << c.nodeW;
    }
}

// Each engine runs the same cases, so the order of codes has to be the same on both.
INSTANTIATE_TEST_SUITE_P(Engines, DocumentWarehouses, db::testing::both_engines(), db::testing::engine_name);

}  // namespace
