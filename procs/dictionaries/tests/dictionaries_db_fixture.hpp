// A company database of its own for each test, on SQLite and (when YEB_TEST_PG names a
// server) on PostgreSQL, with every table of the data dictionary and the server functions.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/db/schema.hpp"
#include "platform/db/server_functions.hpp"
#include "platform/db/session.hpp"
#include "platform/db/testing/company_db.hpp"
#include "platform/db/sql.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::dictionaries::testing {

inline std::string tmp_dir() { return db::testing::test_folder(); }

class CompanyDb : public db::testing::CompanyDb {
protected:
    CompanyDb() : db::testing::CompanyDb("dict") {}
    void SetUp() override {
        db::testing::CompanyDb::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(db::install_server_functions(*db::thread_connection()));
        shared::Grupa_konfiguracji::reset();
        rt::GLOBALREQUEST() = 0;
        rt::GLOBALRESPONSE() = 0;
    }

    void TearDown() override {
        db::testing::CompanyDb::TearDown();
        shared::Grupa_konfiguracji::reset();
    }
};

using db::testing::engine_name;

}  // namespace yeb::dictionaries::testing
