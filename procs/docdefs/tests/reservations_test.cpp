// The warehouses of a reservation, and the centre group of the header in the thread's
// buffer, over the fixture company.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/db/session.hpp"
#include "platform/dictionary/documents_tables.hpp"
#include "platform/dictionary/production_tables.hpp"
#include "platform/dictionary/trade_tables.hpp"
#include "platform/msg/message.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/rt/globals.hpp"
#include "procs/docdefs/centres.hpp"
#include "procs/docdefs/reservations.hpp"
#include "procs/docdefs/tests/definitions_fixture.hpp"
#include "shared/configuration_group.hpp"

using namespace yeb;
using namespace yeb::docdefs;
using yeb::docdefs::testing::DefinitionsDb;

namespace {

// The 12-byte string form of an identifier, which the procedures take and return. The line number
// is 0 unless given.
std::string gid(SHORT kind, LONG company, LONG number, SHORT lp = 0) {
    return shared::TGID{kind, company, number, lp}.to_string();
}

class Reservations : public DefinitionsDb {
protected:
    // "firm:line:warehouse" of every row of the reservation kind and number, in line order.
    std::string rows(SHORT kind, LONG number) {
        db::Lease l;
        db::Statement* st = l->prepare(
            "SELECT ReM_RezFirma, ReM_RezLp, ReM_MagNumer, ReM_ZrdNumer FROM YEB.RezMagazyny WHERE ReM_RezTyp = ? "
            "AND ReM_RezNumer = ? ORDER BY ReM_RezFirma, ReM_RezLp");
        db::Param p[] = {kind, number};
        // No expected value is "error", so a failed query fails the comparison and cannot pass for
        // a reservation without rows.
        if (st == nullptr || !st->execute(p)) return "error";
        std::string s;
        while (st->next_row())
            s += (s.empty() ? "" : ",") + std::to_string(st->get_int(0)) + ":" + std::to_string(st->get_int(1)) +
                 ":" + std::to_string(st->get_int(2));
        st->reset();
        return s;
    }
    // Fills only the identifiers; the other fields of an entry keep their defaults.
    MozliweMagazynyQueue list_of(std::initializer_list<LONG> numbers) {
        MozliweMagazynyQueue q;
        for (LONG n : numbers) {
            MozliweMagazynyQueue::Entry e;
            e.GGID = {208, 1, n, 0};
            q.entries.push_back(e);
        }
        return q;
    }
};

TEST_P(Reservations, RowsFromAWarehouseAListOrTheDefinition) {
    // Twelve zero bytes stand for "no warehouse named", which sends the procedure on to the list
    // or the definition.
    const std::string none(12, '\0');
    // One named warehouse; the first row of a reservation is line 1.
    EXPECT_EQ(REZMAGAZYNYDODAJ(gid(2592, 1, 7), gid(960, 1, 200), gid(208, 1, 2), 2, 0, 2033, {}, std::nullopt), 0);
    EXPECT_EQ(rows(2592, 7), "1:1:2");
    // The definition's warehouses at the node when no warehouse and no list is given.
    EXPECT_EQ(REZMAGAZYNYDODAJ(gid(2592, 1, 7), gid(960, 1, 200), none, 2, 0, 2033, {}, std::nullopt), 0);
    // Adding keeps the rows already there and goes on from the last line, so the two new rows get
    // 2 and 3. Warehouse 2 now appears twice, because adding does not look for duplicates.
    EXPECT_EQ(rows(2592, 7), "1:1:2,1:2:1,1:3:2");
    // None there: nothing written, and that is success.
    EXPECT_EQ(REZMAGAZYNYDODAJ(gid(2592, 1, 8), gid(960, 1, 200), none, 5, 0, 2033, {}, std::nullopt), 0);
    EXPECT_EQ(rows(2592, 8), "");
    // Kind 2592 takes every warehouse of the list; 2576 skips those the cache does not know
    // and the branch ones.
    auto list = list_of({3, 9, 1});
    EXPECT_EQ(REZMAGAZYNYDODAJ(gid(2592, 1, 9), none, none, 0, 0, 0, {&list}, std::nullopt), 0);
    EXPECT_EQ(rows(2592, 9), "1:1:3,1:2:9,1:3:1");
    EXPECT_EQ(REZMAGAZYNYDODAJ(gid(2576, 1, 9), none, none, 0, 0, 0, {&list}, std::nullopt), 0);
    EXPECT_EQ(rows(2576, 9), "1:1:1");
}

TEST_P(Reservations, ReplacingKeepsOtherFirmsAndCountsTheirLines) {
    const std::string none(12, '\0');
    sql("INSERT INTO YEB.RezMagazyny (ReM_RezTyp, ReM_RezFirma, ReM_RezNumer, ReM_RezLp, ReM_MagTyp, ReM_MagFirma, "
        "ReM_MagNumer) VALUES (2592, 1, 5, 1, 208, 1, 3), (2592, 1, 5, 2, 208, 1, 3), (2592, 2, 5, 3, 208, 2, 9);");
    auto list = list_of({1, 2});
    EXPECT_EQ(REZMAGAZYNYUAKTUALNIJ(gid(2592, 1, 5), none, none, 0, 0, 0, {&list}, std::nullopt), 0);
    EXPECT_EQ(rows(2592, 5), "1:4:1,1:5:2,2:3:9");
    EXPECT_EQ(REZMAGAZYNYUAKTUALNIJ(gid(2592, 1, 5), none, gid(208, 1, 3), 0, 0, 0, {&list}, std::nullopt), 0);
    EXPECT_EQ(rows(2592, 5), "1:4:3,2:3:9");
}

TEST_P(Reservations, AFailedRowKeepsTheOldRows) {
    const std::string none(12, '\0');
    // The row that has to survive both failed calls.
    sql("INSERT INTO YEB.RezMagazyny (ReM_RezTyp, ReM_RezFirma, ReM_RezNumer, ReM_RezLp, ReM_MagTyp, ReM_MagFirma, "
        "ReM_MagNumer) VALUES (2592, 1, 6, 1, 208, 1, 3);");
    // The database refuses warehouse 9.
    if (pg()) {
        sql("CREATE FUNCTION yeb.refuse9() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "IF NEW.ReM_MagNumer = 9 THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$;"
            "CREATE TRIGGER refuse9 BEFORE INSERT ON yeb.RezMagazyny FOR EACH ROW EXECUTE FUNCTION yeb.refuse9();");
    } else {
        sql("CREATE TRIGGER YEB.refuse9 BEFORE INSERT ON RezMagazyny WHEN NEW.ReM_MagNumer = 9 "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    }
    auto presenter = std::make_shared<msg::ScriptedPresenter>();
    msg::set_presenter(presenter);
    // Messages are shown only while this is 0; the fixture's usual value of 1 would leave the
    // presenter empty.
    rt::QZAPIACTIVE = 0;
    // Warehouse 1 is accepted and 9 refused, so the failure comes after the first insert, and in
    // the replacing call after the old rows were removed. Only a rollback of the whole call brings
    // back "1:1:3".
    auto list = list_of({1, 9});
    EXPECT_EQ(REZMAGAZYNYUAKTUALNIJ(gid(2592, 1, 6), none, none, 0, 0, 0, {&list}, std::nullopt), -1);
    EXPECT_EQ(REZMAGAZYNYDODAJ(gid(2592, 1, 6), none, none, 0, 0, 0, {&list}, BYTE{0}), -1);
    // Restored before the checks, since a failed ASSERT leaves the test at once.
    rt::QZAPIACTIVE = 1;
    msg::set_presenter(nullptr);
    EXPECT_EQ(rows(2592, 6), "1:1:3");
    ASSERT_EQ(presenter->shown().size(), 1u);  // the second call was asked for no messages
    const auto m = presenter->shown()[0];
    EXPECT_EQ(m.number, 120u);
    EXPECT_EQ(m.args[0], "RezMagazyny");
    EXPECT_EQ(m.args[1], "2592:1:6:0");
    EXPECT_EQ(m.args[2], "RezMagazynyDodaj-3");
    // A failed call must end its transaction itself; one left open would take in the statements
    // that follow on this thread.
    EXPECT_FALSE(db::transactions().active());
}

// Copies the four bytes out because a string's data need not be aligned for an integer. The caller
// must make sure that at + 4 lies within the string.
LONG field(const std::string& g, std::size_t at) {
    std::int32_t v = 0;
    std::memcpy(&v, g.data() + at, 4);
    return v;
}

TEST_P(Reservations, CentreGroupOfTheHeaderInTheBuffer) {
    // Centre 2 is the operator's. It is expected at the start of every group, and again as the
    // node for kinds that no buffer answers.
    shared::Grupa_konfiguracji::update([](auto& g) { g.CentrumId = 2; });
    db::thread_table<dict::TraNagRec>().rec.TrN_FrsID = 3;
    // The thread's buffers outlive a test, so each record is emptied before the fields that matter
    // are set. Every header gets a node that shows where an answer came from: 3 for trade, 4 for
    // the order, 5 for the reservation.
    db::thread_table<dict::ZamNagRec>().rec = {};
    db::thread_table<dict::ZamNagRec>().rec.ZaN_GIDTyp = 960;
    db::thread_table<dict::ZamNagRec>().rec.ZaN_ZamTyp = 1280;
    db::thread_table<dict::ZamNagRec>().rec.ZaN_Rodzaj = 8;
    db::thread_table<dict::ZamNagRec>().rec.ZaN_FrsID = 4;
    auto& r = db::thread_table<dict::RezerwacjeRec>().rec;
    r = {};
    r.Rez_GIDTyp = 2576, r.Rez_GIDFirma = 1, r.Rez_GIDNumer = 77, r.Rez_FrsID = 5;
    auto& z = db::thread_table<dict::ZlcRemNagRec>().rec;
    z = {};
    z.ZrN_GIDTyp = 4345, z.ZrN_FrsID = 3;

    struct Case {
        SHORT kind;
        std::optional<SHORT> source;
        LONG node, typ, source_node, source_typ;
    };
    // Kind 2033 finds node 3 in the trade buffer and keeps its own kind. Kind 4347 falls back to
    // the operator's centre 2 with kind 0, and a source kind fills only the two source fields,
    // with 3 and 4345 from the repair order.
    const Case cases[] = {
        {2033, std::nullopt, 3, 2033, 0, 0},
        {960, std::nullopt, 4, 9473, 0, 0},   // an order's kind through the base map
        {4347, std::nullopt, 2, 0, 0, 0},     // a kind not listed: the operator's centre
        {4347, 1, 2, 0, 3, 4345},             // with a source kind, the repair order's
        {7777, std::nullopt, 2, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const std::string g = DOKWYPELNIJGRUPEFRS(c.kind, c.source);
        // Must come before the reads below, which go up to byte 31. The layout is three integers
        // at 0, 4 and 8, the source identifier in bytes 12 to 23, and two integers at 24 and 28.
        ASSERT_EQ(g.size(), 32u);
        EXPECT_EQ(field(g, 0), 2);
        EXPECT_EQ(field(g, 4), c.node) << c.kind;
        EXPECT_EQ(field(g, 8), c.typ) << c.kind;
        EXPECT_EQ(field(g, 24), c.source_node) << c.kind;
        EXPECT_EQ(field(g, 28), c.source_typ) << c.kind;
    }
    // With the reservation as its own source, the node comes from Rez_FrsID and the identifier is
    // put together from the three Rez_GID fields set above.
    const std::string g = DOKWYPELNIJGRUPEFRS(2576, SHORT{2576});
    EXPECT_EQ(field(g, 4), 5);
    EXPECT_EQ(g.substr(12, 12), gid(2576, 1, 77));
}

INSTANTIATE_TEST_SUITE_P(Engines, Reservations, db::testing::both_engines(), db::testing::engine_name);

}  // namespace
