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
#include "platform/db/testing/scratch_database.hpp"
#include "platform/db/sql.hpp"
#include "platform/dictionary/tables.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::dictionaries::testing {

inline std::string tmp_dir() { return db::testing::test_folder(); }

class CompanyDb : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override {
        std::string why;
        bool skipped = false;
        if (!scratch_.create(GetParam(), "dict", &why, &skipped)) {
            if (skipped) GTEST_SKIP() << why;
            FAIL() << why;
        }
        source_ = scratch_.source();
        db::DriverError e;
        ASSERT_TRUE(db::upgrade_schema(*db::thread_connection(), dict::all_tables(), nullptr, &e)) << e.message;
        ASSERT_TRUE(db::install_server_functions(*db::thread_connection()));
        rt::QZAPIACTIVE = 1;
        msg::clear_api_messages();
        shared::Grupa_konfiguracji::reset();
        rt::GLOBALREQUEST() = 0;
        rt::GLOBALRESPONSE() = 0;
    }

    void TearDown() override {
        frame::clear_refusals();
        scratch_.drop();
        shared::Grupa_konfiguracji::reset();
        msg::clear_api_messages();
        rt::QZAPIACTIVE = 0;
    }

    bool pg() const { return GetParam() == db::Engine::postgres; }

    std::vector<ULONG> shown_numbers() const {
        std::vector<ULONG> n;
        for (const auto& m : msg::api_messages()) n.push_back(m.number);
        return n;
    }

    db::testing::ScratchDatabase scratch_;
    std::string source_;
};

inline std::string engine_name(const ::testing::TestParamInfo<db::Engine>& i) {
    return i.param == db::Engine::sqlite ? "SQLite" : "PostgreSQL";
}

}  // namespace yeb::dictionaries::testing
