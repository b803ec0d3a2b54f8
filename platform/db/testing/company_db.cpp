/*
 * Gives each test a new database holding what tables() returns and removes it afterwards. SetUp
 * has scratch_ create and open the database, then builds the schema on that same thread
 * connection; TearDown drops it and resets the global mode and messages.
 */
#include "platform/db/testing/company_db.hpp"

#include "platform/db/schema.hpp"
#include "platform/db/session.hpp"
#include "platform/dictionary/tables.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/rt/globals.hpp"

namespace yeb::db::testing {

void CompanyDb::SetUp() {
    std::string why;
    bool skipped = false;
    if (!scratch_.create(GetParam(), prefix_, &why, &skipped)) {
        if (skipped) GTEST_SKIP() << why;
        FAIL() << why;
    }
    source_ = scratch_.source();
    DriverError e;
    ASSERT_TRUE(upgrade_schema(*thread_connection(), tables(), nullptr, &e)) << e.message;
    rt::QZAPIACTIVE = 1;
    // Collected messages outlive a test object, so leftovers from an earlier one would otherwise
    // turn up in shown_numbers().
    msg::clear_api_messages();
}

void CompanyDb::TearDown() {
    frame::clear_refusals();
    scratch_.drop();
    msg::clear_api_messages();
    rt::QZAPIACTIVE = 0;
}

std::vector<const TableDef*> CompanyDb::tables() const {
    const auto all = dict::all_tables();
    return {all.begin(), all.end()};
}

std::vector<ULONG> CompanyDb::shown_numbers() {
    std::vector<ULONG> n;
    for (const auto& m : msg::api_messages()) n.push_back(m.number);
    return n;
}

std::string engine_name(const ::testing::TestParamInfo<Engine>& i) {
    return i.param == Engine::sqlite ? "SQLite" : "PostgreSQL";
}

}  // namespace yeb::db::testing
