// Rights and edit blocking over the fixture company. Trade documents: 100 uses warehouses 1
// and 2, 101 (kind 1489) takes warehouse 3, 102 warehouse 2. Definitions of kind 2033: the
// root and node 4 (a branch centre) allow editing, node 2 does not.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/db/session.hpp"
#include "platform/dictionary/trade_tables.hpp"
#include "platform/msg/message.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/rt/globals.hpp"
#include "procs/docdefs/neighbours.hpp"
#include "procs/docdefs/rights.hpp"
#include "procs/numbering/formatters.hpp"
#include "procs/docdefs/tests/definitions_fixture.hpp"
#include "shared/configuration_group.hpp"

using namespace yeb;
using namespace yeb::docdefs;
using yeb::docdefs::testing::DefinitionsDb;

namespace {

std::string doc(SHORT kind, LONG number) { return shared::TGID{kind, 1, number, 0}.to_string(); }

// The tests share state that lives outside the database: the thread's trade buffer, the
// configuration group, the message presenter, the log and QZAPIACTIVE. SetUp and TearDown bring it
// back to known values, so a new test that changes more of it must restore that too.
class Rights : public DefinitionsDb {
protected:
    void SetUp() override {
        DefinitionsDb::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so without
        // this test the inserts would run with no database behind them.
        if (IsSkipped() || HasFatalFailure()) return;
        // Set for every test because one of them switches to another firm, which changes how
        // document states are judged.
        shared::Grupa_konfiguracji::update([](auto& g) { g.FirmaId = 1; });
        // Document 100 names warehouse 1 in its header and 2 in its TrasElem row, and that is how
        // one document comes to use two. The inserts must come before the caches are loaded.
        sql("INSERT INTO YEB.TraNag (TrN_GIDTyp, TrN_GIDFirma, TrN_GIDNumer, TrN_TrNTyp, TrN_TrNNumer, TrN_MagZTyp, "
            "TrN_MagZFirma, TrN_MagZNumer, TrN_MagDTyp, TrN_MagDFirma, TrN_MagDNumer, TrN_FrsID) VALUES "
            "(2033, 1, 100, 1, 1, 208, 1, 1, 0, 0, 0, 3), (1489, 1, 101, 1, 2, 208, 1, 1, 208, 1, 3, 3), "
            "(2033, 1, 102, 1, 3, 208, 1, 2, 0, 0, 0, 3);"
            "INSERT INTO YEB.TrasElem (Trs_GIDTyp, Trs_GIDFirma, Trs_GIDNumer, Trs_GIDLp, Trs_SubGIDLp, Trs_MagTyp, "
            "Trs_MagFirma, Trs_MagNumer) VALUES (2033, 1, 100, 1, 1, 208, 1, 2);"
            "INSERT INTO YEB.DokMagazyny (DoM_MagNumer, DoM_FrsId, DoM_GIDTyp) VALUES (1, 4, 1521), (2, 1, 2033);"
            "INSERT INTO YEB.DokSerie (DoS_SerNumer, DoS_FrsId, DoS_GIDTyp) VALUES (1, 1, 2033);"
            "INSERT INTO YEB.DokUstawienia (DoU_DokId, DoU_Nazwa, DoU_Wartosc) VALUES (5, 'MAGKORGID', '208:1:2:0');");
        ASSERT_TRUE(load_definition_caches());
        db::thread_table<dict::TraNagRec>().rec = {};  // no document of an earlier test
        saved_ = {};
    }
    // Runs after a failed assertion as well, so neither a presenter nor a pointer to a log local
    // to a test reaches the next one.
    void TearDown() override {
        install_error_manager_system_log(nullptr);
        msg::set_presenter(nullptr);
        rt::QZAPIACTIVE = 1;
        DefinitionsDb::TearDown();
    }

    // A saved document in the thread's trade buffer: the default-warehouse allowance is off.
    void saved_document_in_buffer() {
        ASSERT_NE(db::open_table<dict::TraNagRec>(), nullptr);
        db::thread_table<dict::TraNagRec>().rec.TrN_GIDNumer = 102;
    }

    // Returns 1 when the operation is blocked and 0 when it is allowed, the reverse of the
    // DokPrawoDo functions, where 1 grants the right. The kind is 2033 whatever the identifier
    // says, and no level is passed, so nothing is traced or shown.
    LONG check(const std::string& gid, LONG frs, LONG frsW, LONG frsP, SHORT code, std::optional<LONG> stan = {},
               std::optional<BYTE> flaga = {}) {
        return DokBlokadaEdycji(gid, 2033, frs, frsW, frsP, code, std::nullopt, stan, std::nullopt, flaga);
    }

    // The trace of a level-3 call into a running log of the test's.
    std::vector<std::string> traced(const std::function<void()>& call) {
        // The log is local, so it has to be uninstalled before this function returns. QZAPIACTIVE
        // is 0 only during the call, because at 1 nothing is traced. It is left at 1, so a test
        // that expects messages afterwards must set it to 0 again.
        log::SystemLog l;
        l.set_enabled(true);
        install_error_manager_system_log(&l);
        rt::QZAPIACTIVE = 0;
        call();
        rt::QZAPIACTIVE = 1;
        install_error_manager_system_log(nullptr);
        std::vector<std::string> lines;
        // Two spaces for each depth, so that a comparison checks the nesting together with the
        // text.
        for (const auto& e : l.entries()) lines.push_back(std::string(e.depth * 2, ' ') + e.text);
        return lines;
    }

    // An empty record, copied into the trade buffer to undo what the previous case of a table put
    // there.
    dict::TraNagRec saved_;
};

TEST_P(Rights, EachCheckRefusesInTurn) {
    // Without a saved document the default warehouse would be granted, and check IV would let
    // document 100 through.
    saved_document_in_buffer();
    struct Case {
        const char* what;
        std::string gid;
        LONG frs, frsW, frsP;
        SHORT code;
        LONG expected;
    };
    // Code 1 is editing and code 2 issuing. Each row passes the checks before the one it names.
    // For example 4, 3, 1 passes with document 102, but with 4 as the rights' centre check III
    // refuses, since the document's node 3 is not below 4. The owner row passes although node 77
    // has no definition, so ownership settles it before check III could refuse.
    const Case cases[] = {
        {"I: no right in the definition", doc(2033, 102), 2, 2, 2, 2, 1},
        {"I: no definition at the node", doc(2033, 102), 77, 77, 77, 2, 1},
        {"II: no series at the node", doc(2033, 102), 5, 5, 5, 2, 1},
        {"II: passes with series", doc(2033, 102), 1, 3, 1, 2, 0},
        {"II: a branch centre needs no series", doc(2033, 102), 4, 3, 1, 2, 0},
        {"owner: the document's node lies below", doc(2033, 100), 1, 3, 77, 1, 0},
        {"III: the rights' centre is not above the document's", doc(2033, 102), 4, 3, 4, 1, 1},
        {"IV: a warehouse of the document the node does not allow", doc(2033, 100), 4, 3, 1, 1, 1},
        {"IV: every warehouse allowed", doc(2033, 102), 4, 3, 1, 1, 0},
        {"IV untraced for issuing", doc(1489, 101), 4, 3, 1, 2, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(check(c.gid, c.frs, c.frsW, c.frsP, c.code), c.expected) << c.what;
    // The branch centre passes check II without reading series, also when it has none.
    sql("DELETE FROM YEB.DokSerie WHERE DoS_FrsId = 4");
    // The deleted rows stay in the cache until it is loaded again; without this the check would
    // still find series at node 4.
    ASSERT_TRUE(load_definition_series());
    EXPECT_EQ(check(doc(2033, 102), 4, 3, 1, 2), 0);
}

TEST_P(Rights, TraceNamesEveryStep) {
    const auto lines = traced([&] {
        DokBlokadaEdycji(doc(2033, 100), 2033, 4, 3, 1, 1, 3, std::nullopt, std::nullopt, std::nullopt);
    });
    // Depth adds two spaces at a time, so the third space before "Edycja dokumentu" belongs to the
    // text itself. In the document's list the warehouse of the element row, 2, comes before that
    // of the header, 1.
    const std::vector<std::string> expected = {
        "Sprawdzenie praw:",
        "  TypDokumentu:2033  FRSID:4  FrSIDW:3  FrSIDPrawa:1",
        "   Edycja dokumentu",
        "  I.   Czy prawo do edycji w definicji dokumentów?",
        "    TAK",
        "  II.  Czy operator właścicielem dokumentu?",
        "    NIE",
        "  III. Czy prawo do edycji?",
        "    TAK",
        "  IV.  Czy zgodne magazyny?",
        "    Lista magazynów w węźle.",
        "      MAG2 208 1 2",
        "    Lista magazynów na dokumencie.",
        "      MAG2 208 1 2",
        "      MAG1 208 1 1",
        "    Porównanie LIST magazynów.",
        "    Listy zgodne.",  // the document is not saved in the buffer: MAGKORGID 2 is allowed
        "  Operacje na dokumencie dozwolone.",
    };
    EXPECT_EQ(lines, expected);
}

TEST_P(Rights, DefaultWarehouseAllowance) {
    struct Case {
        bool saved;
        std::optional<LONG> stan;
        std::optional<BYTE> flaga;
        LONG expected;
    };
    // Document 100 is refused for its warehouses unless the allowance applies. A state of 128
    // brings it back for a saved document and 129 does not, so having that bit set is not enough.
    // The flag argument can grant it without a state.
    const Case cases[] = {
        {false, std::nullopt, std::nullopt, 0},  // a new document: the default warehouse is granted
        {true, std::nullopt, std::nullopt, 1},
        {true, 128, std::nullopt, 0},
        {true, 129, std::nullopt, 1},
        {true, std::nullopt, BYTE{128}, 0},
    };
    for (const auto& c : cases) {
        // Saving fills the buffer, so it is emptied first; otherwise an unsaved case placed after
        // a saved one would be judged as saved.
        db::thread_table<dict::TraNagRec>().rec = saved_;
        if (c.saved) saved_document_in_buffer();
        EXPECT_EQ(check(doc(2033, 100), 4, 3, 1, 1, c.stan, c.flaga), c.expected) << c.saved;
    }
}

TEST_P(Rights, ReadErrorsRefuse) {
    saved_document_in_buffer();
    // Shows that the document passes while the table exists, so the refusal after the drop can
    // only come from the failed read.
    EXPECT_EQ(check(doc(2033, 102), 4, 3, 1, 1), 0);
    sql("DROP TABLE YEB.TrasElem");  // the document's warehouses can no longer be read
    EXPECT_EQ(check(doc(2033, 102), 4, 3, 1, 1), 1);
    // Definitions that could not be read allow nothing, not even an undefined kind.
    EXPECT_EQ(DokBlokadaEdycji(doc(4700, 1), 4700, 1, 1, 1, 2, std::nullopt, std::nullopt, std::nullopt,
                               std::nullopt),
              0);
    sql("DROP TABLE YEB.DokUstawienia");
    EXPECT_FALSE(load_definitions());
    EXPECT_EQ(DokBlokadaEdycji(doc(4700, 1), 4700, 1, 1, 1, 2, std::nullopt, std::nullopt, std::nullopt,
                               std::nullopt),
              1);
}

TEST_P(Rights, UndefinedKindsEndAfterTheFirstCheck) {
    auto presenter = std::make_shared<msg::ScriptedPresenter>();
    msg::set_presenter(presenter);
    // Set to 0 so that an unwanted message would reach the presenter and fail the test.
    rt::QZAPIACTIVE = 0;
    // 4700 has no definitions: allowed at once, whatever the rest would say, without a message.
    EXPECT_EQ(DokPrawoDoWystawienia(doc(4700, 1), 4700, 77, 78, 79, 2, std::nullopt, std::nullopt), 1);
    // 2004 goes on to the later checks: here the series of kind 0 at node 5, which has none.
    EXPECT_EQ(DokPrawoDoWystawienia(doc(2004, 1), 2004, 5, 5, 5, std::nullopt, std::nullopt, std::nullopt), 0);
    EXPECT_TRUE(presenter->shown().empty());
    EXPECT_EQ(DokPrawoDoKonwersji(doc(4700, 1), 0, 0, 0, 0, std::nullopt, std::nullopt, std::nullopt), 1);
}

TEST_P(Rights, EditChoosesItsCode) {
    struct Case {
        LONG stan;
        LONG frsW;
        const char* operation;
    };
    // The state and a zero frsW together choose the code: state 2 with a node is plain editing,
    // state 3 with a node gives 5, and without a node the two states give 6 and 7.
    const Case cases[] = {
        {2, 3, "   Edycja dokumentu"},
        {3, 3, "   Inne operacje na dokumencie (5)"},
        {2, 0, "   Inne operacje na dokumencie (6)"},
        {3, 0, "   Inne operacje na dokumencie (7)"},
    };
    for (const auto& c : cases) {
        const auto lines = traced([&] { DokPrawoDoEdycji(doc(2033, 102), 2033, 4, c.frsW, 1, 3, std::nullopt, c.stan, {}); });
        ASSERT_GE(lines.size(), 3u);
        // The operation is the third line of a trace, after the heading and the line with the
        // nodes. The size is asserted first because a shorter trace would be read past its end.
        EXPECT_EQ(lines[2], c.operation) << c.stan << "/" << c.frsW;
    }
    // Codes 6 and 7 skip the owner test and check III.
    const auto six = traced([&] { DokPrawoDoEdycji(doc(2033, 102), 2033, 4, 0, 1, 3, std::nullopt, 2, {}); });
    for (const auto& l : six) {
        EXPECT_EQ(l.find("II.  Czy operator"), std::string::npos);
        EXPECT_EQ(l.find("III."), std::string::npos);
    }
}

TEST_P(Rights, CustomerCompanyStateFlagLiftsCheckThree) {
    saved_document_in_buffer();
    // Node 4 as the rights' centre fails check III for a document at node 3, which is the refusal
    // the state flag is meant to lift.
    EXPECT_EQ(DokPrawoDoEdycji(doc(2033, 102), 2033, 4, 3, 4, std::nullopt, std::nullopt, 130, {}), 0);
    shared::Grupa_konfiguracji::update([](auto& g) { g.FirmaId = kFirmaFlagiStanu; });
    // State 130 lifts it only when FirmaId is kFirmaFlagiStanu. The same state was refused for
    // firm 1 above, and state 2 is refused here, so both conditions are needed.
    EXPECT_EQ(DokPrawoDoEdycji(doc(2033, 102), 2033, 4, 3, 4, std::nullopt, std::nullopt, 130, {}), 1);
    EXPECT_EQ(DokPrawoDoEdycji(doc(2033, 102), 2033, 4, 3, 4, std::nullopt, std::nullopt, 2, {}), 0);
}

TEST_P(Rights, MessagesAtLevelTwoOnly) {
    saved_document_in_buffer();
    auto presenter = std::make_shared<msg::ScriptedPresenter>();
    msg::set_presenter(presenter);
    rt::QZAPIACTIVE = 0;
    // The 1 in seventh place asks for the explanation, although no level is passed. One refusal
    // gives one message, whose second argument names the check that failed and the document's
    // node, 3.
    EXPECT_EQ(DokPrawoDoEdycji(doc(2033, 102), 2033, 4, 3, 4, std::nullopt, 1, std::nullopt, {}), 0);
    ASSERT_EQ(presenter->shown().size(), 1u);
    const auto m = presenter->shown()[0];
    EXPECT_EQ(m.number, 6062u);
    EXPECT_EQ(m.args[0], "edycji dokumentu");
    EXPECT_EQ(m.args[1], "Brak prawa do edycji dokumentów tego centrum (3).");
    EXPECT_EQ(m.args[2], "");
    presenter->clear();
    EXPECT_EQ(DokPrawoDoWystawienia(doc(2033, 102), 2033, 77, 77, 77, 4, std::nullopt, std::nullopt), 0);
    EXPECT_TRUE(presenter->shown().empty());  // level 4 traces, only 2 explains
    // In programming-interface mode nothing is shown or traced, whatever is asked.
    rt::QZAPIACTIVE = 1;
    const auto lines = traced([] {});
    EXPECT_TRUE(lines.empty());
    // Level 3 and the request for messages are both given, and the mode still silences them. The
    // refusal itself does not change.
    EXPECT_EQ(DokPrawoDoEdycji(doc(2033, 102), 2033, 4, 3, 4, 3, 1, std::nullopt, {}), 0);
    EXPECT_TRUE(presenter->shown().empty());

    // Viewing and the owner's question.
    rt::QZAPIACTIVE = 0;
    // Node 0 has no right to view. The second argument decides only whether the refusal is
    // explained, so this call is silent and the one with 1 shows message 30328.
    EXPECT_EQ(DokPrawoDoPodgladu(0, 0), 0);
    EXPECT_TRUE(presenter->shown().empty());
    EXPECT_EQ(DokPrawoDoPodgladu(5, 1), 1);
    EXPECT_EQ(DokPrawoDoPodgladu(0, 1), 0);
    ASSERT_EQ(presenter->shown().size(), 1u);
    EXPECT_EQ(presenter->shown()[0].number, 30328u);
    EXPECT_EQ(presenter->shown()[0].args[0], "Brak praw do podglądu w definicji dokumentów.");
    presenter->clear();
    // The answer is scripted before the call because the presenter replies to question 6063 in
    // place of a user.
    presenter->answer(6063, msg::NO);
    EXPECT_EQ(DokPrawoDoZmianyWlasciciela(doc(2033, 102), 2033, 1, 3, 1, std::nullopt, 1, std::nullopt), 0);
    EXPECT_EQ(presenter->shown().size(), 1u);  // refused at the question, no check
    // Without the 1 that asks for the question the earlier NO has no effect, and the checks alone
    // grant the change.
    EXPECT_EQ(DokPrawoDoZmianyWlasciciela(doc(2033, 102), 2033, 1, 3, 1, std::nullopt, std::nullopt, std::nullopt), 1);
}

TEST_P(Rights, LinkedDocumentsAreCheckedWithRaisedLevels) {
    // 2035 gathers the trade documents that point at it: 110 (at node 3) and, under it, 111.
    sql("INSERT INTO YEB.TraNag (TrN_GIDTyp, TrN_GIDFirma, TrN_GIDNumer, TrN_TrNTyp, TrN_TrNNumer, TrN_SpiTyp, "
        "TrN_SpiFirma, TrN_SpiNumer, TrN_FrsID, TrN_MagZTyp, TrN_MagZFirma, TrN_MagZNumer) VALUES "
        "(2035, 1, 110, 1, 10, 2035, 1, 109, 3, 208, 1, 2), (2035, 1, 111, 1, 11, 2035, 1, 110, 3, 208, 1, 2), "
        "(2035, 1, 112, 1, 12, 2035, 1, 112, 3, 208, 1, 2);");
    saved_document_in_buffer();
    const auto lines = traced([&] {
        EXPECT_EQ(DokBlokadaEdycji(doc(2035, 109), 2035, 4, 3, 1, 1, 3, std::nullopt, std::nullopt, std::nullopt), 0);
    });
    int starts = 0;
    // Each checked document writes its own heading, so counting headings counts documents. The
    // text is searched for anywhere in the line because linked checks may be indented.
    for (const auto& l : lines) starts += l.find("Sprawdzenie praw:") != std::string::npos;
    EXPECT_EQ(starts, 3);  // the document, 110 and 111 under it
    // A document that points at itself is not checked again.
    EXPECT_EQ(DokBlokadaEdycji(doc(2035, 112), 2035, 4, 3, 1, 1, std::nullopt, std::nullopt, std::nullopt, std::nullopt), 0);
    // A document under 110 whose warehouse node 4 does not allow refuses the whole.
    sql("INSERT INTO YEB.TraNag (TrN_GIDTyp, TrN_GIDFirma, TrN_GIDNumer, TrN_TrNTyp, TrN_TrNNumer, TrN_SpiTyp, "
        "TrN_SpiFirma, TrN_SpiNumer, TrN_FrsID, TrN_MagZTyp, TrN_MagZFirma, TrN_MagZNumer) VALUES "
        "(2033, 1, 113, 1, 13, 2035, 1, 110, 3, 208, 1, 3);");
    EXPECT_EQ(DokBlokadaEdycji(doc(2035, 109), 2035, 4, 3, 1, 1, std::nullopt, std::nullopt, std::nullopt, std::nullopt), 1);
    // Explained at level 2 with the refused document's number, as the number module gives it.
    set_number_text([](const NumberBlock& b, SHORT gidTyp, SHORT status) {
        return numbering::FORMATUJNUMERDOKUMENTU(
            numbering::full_number_block({b.Typ, b.Rok, b.Miesiac, b.Seria, b.Numer, b.Lp}), gidTyp, status,
            std::string("1/3/5  "));
    });
    auto presenter = std::make_shared<msg::ScriptedPresenter>();
    msg::set_presenter(presenter);
    // Needed again because the traced call above left the mode at 1, in which no message is shown.
    rt::QZAPIACTIVE = 0;
    EXPECT_EQ(DokBlokadaEdycji(doc(2035, 109), 2035, 4, 3, 1, 1, 2, std::nullopt, std::nullopt, std::nullopt), 1);
    set_number_text(nullptr);
    ASSERT_EQ(presenter->shown().size(), 1u);
    EXPECT_EQ(presenter->shown()[0].args[1], "Brak praw do dokumentów spiętych (4).");
    const std::string detail = presenter->shown()[0].args[2];
    EXPECT_EQ(detail.rfind("Brak praw DO:", 0), 0u) << detail;
    // The refused warehouse belongs to 113, yet the text names the document directly under 109.
    // The "10" searched for is the TrN_TrNNumer of 110.
    EXPECT_NE(detail.find("10"), std::string::npos) << detail;  // 110, the first document under it
}

INSTANTIATE_TEST_SUITE_P(Engines, Rights, db::testing::both_engines(), db::testing::engine_name);

}  // namespace
