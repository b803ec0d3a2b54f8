// A company database of its own for each test, on SQLite and (when YEB_TEST_PG names a
// server) on PostgreSQL, with every table of the data dictionary.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/db/schema.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/db/testing/company_db.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/rt/globals.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::docdefs::testing {

class CompanyDb : public db::testing::CompanyDb {
protected:
    CompanyDb() : db::testing::CompanyDb("docdefs") {}
    void SetUp() override {
        db::testing::CompanyDb::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        shared::Grupa_konfiguracji::reset();
    }

    void TearDown() override {
        db::testing::CompanyDb::TearDown();
        shared::Grupa_konfiguracji::reset();
    }

    static void sql(std::string_view script) {
        ASSERT_TRUE(db::thread_connection()->exec_script(script))
            << db::thread_connection()->last_error().message << "\n" << script;
    }
};

using db::testing::engine_name;

}  // namespace yeb::docdefs::testing
