// A company database of its own for each test, on SQLite and (when YEB_TEST_PG names a
// server) on PostgreSQL, with every table of the data dictionary.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/db/schema.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/db/testing/scratch_database.hpp"
#include "platform/dictionary/tables.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/rt/globals.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::docdefs::testing {

class CompanyDb : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override {
        std::string why;
        bool skipped = false;
        if (!scratch_.create(GetParam(), "docdefs", &why, &skipped)) {
            if (skipped) GTEST_SKIP() << why;
            FAIL() << why;
        }
        db::DriverError e;
        ASSERT_TRUE(db::upgrade_schema(*db::thread_connection(), dict::all_tables(), nullptr, &e))
            << e.message;
        rt::QZAPIACTIVE = 1;
        msg::clear_api_messages();
        shared::Grupa_konfiguracji::reset();
    }

    void TearDown() override {
        frame::clear_refusals();
        scratch_.drop();
        shared::Grupa_konfiguracji::reset();
        msg::clear_api_messages();
        rt::QZAPIACTIVE = 0;
    }

    bool pg() const { return GetParam() == db::Engine::postgres; }

    static void sql(std::string_view script) {
        ASSERT_TRUE(db::thread_connection()->exec_script(script))
            << db::thread_connection()->last_error().message << "\n" << script;
    }

    db::testing::ScratchDatabase scratch_;
};

inline std::string engine_name(const ::testing::TestParamInfo<db::Engine>& i) {
    return i.param == db::Engine::sqlite ? "SQLite" : "PostgreSQL";
}

}  // namespace yeb::docdefs::testing
