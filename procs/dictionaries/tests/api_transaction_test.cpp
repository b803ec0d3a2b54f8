/*
 * Tests the procedure that lets an API session start, commit, roll back and query a transaction,
 * on both database engines. Each call sends an action in a serialized group and reads the answer
 * from the same bytes. Marker rows written between calls show whether the work was kept, and a
 * closed or missing session must be refused and any open transaction undone.
 */
#include <gtest/gtest.h>

#include "platform/db/error.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "procs/dictionaries/api_transaction.hpp"
#include "procs/dictionaries/tests/dictionaries_db_fixture.hpp"

namespace yeb::dictionaries {
namespace {

class ApiTransaction : public testing::CompanyDb {
protected:
    // SES_Aktywna is 0 for the open session and 1 for the closed one, the reverse of what the name
    // suggests.
    static constexpr LONG kOpen = 5, kClosed = 6;
    void SetUp() override {
        CompanyDb::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(db::EXECSQL("INSERT INTO YEB.Sesje (SES_SesjaID, SES_Aktywna, SES_Modul) VALUES "
                              "(?, 0, 'API'), (?, 1, 'API')",
                              {kOpen, kClosed}),
                  0);
    }
    void TearDown() override {
        // A test that stops halfway may leave a transaction open; it is ended before the base
        // fixture cleans up.
        if (db::transactions().active()) db::transactions().rollback();
        CompanyDb::TearDown();
    }
    // Calls the procedure with a fresh group for `action`; `g` receives what came back.
    static LONG call(LONG session, LONG action, ApiTransakcjaGrupa& g) {
        ApiTransakcjaGrupa in;
        in.Akcja = action;
        // Values no answer here should contain, so a field the procedure left alone can be told
        // from one it set.
        in.Aktywna = 7;
        in.Token = "old";
        std::string bytes = in.to_bytes();
        const LONG r = APITRANSAKCJA(session, bytes);
        EXPECT_EQ(bytes.size(), ApiTransakcjaGrupa::kSize);
        g = ApiTransakcjaGrupa::from_bytes(bytes);
        return r;
    }
    // Action 3 only asks: it answers 1, and the state comes back in Aktywna.
    static LONG active(LONG session = kOpen) {
        ApiTransakcjaGrupa g;
        EXPECT_EQ(call(session, 3, g), 1);
        return g.Aktywna;
    }
    // Counts only rows made by write_row, as the fixture's own sessions carry 'API'. The start
    // value -1 can't pass for a count.
    static std::int32_t names() {
        std::int32_t n = -1;
        EXPECT_EQ(db::EXECSQL_LONG("SELECT COUNT(*) FROM YEB.Sesje WHERE SES_Modul = 'PROGRAM'", n), 0);
        return n;
    }
    static void write_row(LONG id) {
        ASSERT_EQ(db::EXECSQL("INSERT INTO YEB.Sesje (SES_SesjaID, SES_Aktywna, SES_Modul) VALUES (?, 1, 'PROGRAM')",
                              {id}),
                  0)
            << db::FILEERROR();
    }
};

TEST_P(ApiTransaction, StartCommitRollbackAndTheOpenTest) {
    ApiTransakcjaGrupa g;
    EXPECT_EQ(active(), 0);
    // Commit (1) and rollback (2) both need a started transaction.
    EXPECT_EQ(call(kOpen, 1, g), kApiBrakTransakcji);
    EXPECT_EQ(call(kOpen, 2, g), kApiBrakTransakcji);

    // Started; the bind token has no counterpart here and stays empty.
    EXPECT_EQ(call(kOpen, 0, g), kApiBrakTokenu);
    EXPECT_EQ(g.Token, "");
    EXPECT_EQ(active(), 1);
    write_row(100);
    // Row 100 disappears with the rollback, while row 101 below survives the commit.
    EXPECT_EQ(call(kOpen, 2, g), 1);
    EXPECT_EQ(active(), 0);
    EXPECT_EQ(names(), 0);

    EXPECT_EQ(call(kOpen, 0, g), kApiBrakTokenu);
    write_row(101);
    EXPECT_EQ(call(kOpen, 1, g), 1);
    EXPECT_EQ(active(), 0);
    EXPECT_EQ(names(), 1);

    EXPECT_EQ(call(kOpen, 4, g), 0);  // no such action: nothing done, the group comes back
    EXPECT_EQ(g.Akcja, 4);
    EXPECT_EQ(g.Token, "old");
    EXPECT_EQ(active(), 0);
}

TEST_P(ApiTransaction, ClosedOrMissingSessionIsRefused) {
    for (LONG session : {kClosed, 99}) {
        for (LONG action : {0, 1, 2, 3}) {
            ApiTransakcjaGrupa in;
            in.Akcja = action;
            // The extra bytes after the group show that a refusal leaves the whole buffer
            // untouched, not just the group.
            std::string bytes = in.to_bytes() + "tail";
            const std::string before = bytes;
            EXPECT_EQ(APITRANSAKCJA(session, bytes), kApiSesjaZamknieta) << session << " " << action;
            EXPECT_EQ(bytes, before);
        }
    }
    EXPECT_FALSE(db::transactions().active());

    // A program's transaction left open when its session closes is rolled back.
    ApiTransakcjaGrupa g;
    EXPECT_EQ(call(kOpen, 0, g), kApiBrakTokenu);
    write_row(102);
    // Runs inside the open transaction, so the rollback that the next call causes also takes this
    // update back. Even action 3, a mere question, triggers it.
    ASSERT_EQ(db::EXECSQL("UPDATE YEB.Sesje SET SES_Aktywna = 1 WHERE SES_SesjaID = ?", {kOpen}), 0);
    EXPECT_EQ(call(kOpen, 3, g), kApiSesjaZamknieta);
    EXPECT_FALSE(db::transactions().active());
    EXPECT_EQ(names(), 0);
    EXPECT_EQ(active(), 0);  // the closing was undone with it: the session answers again
}

INSTANTIATE_TEST_SUITE_P(Engines, ApiTransaction, ::testing::Values(db::Engine::sqlite, db::Engine::postgres),
                         testing::engine_name);

}  // namespace
}  // namespace yeb::dictionaries
