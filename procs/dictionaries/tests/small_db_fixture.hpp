// A company database of its own for each test, on SQLite and (with YEB_TEST_PG) on
// PostgreSQL, with every table of the data dictionary.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/db/schema.hpp"
#include "platform/db/server_functions.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/db/testing/scratch_database.hpp"
#include "platform/dictionary/tables.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::dictionaries::testing {

class SmallDb : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override {
        std::string why;
        bool skipped = false;
        if (!scratch_.create(GetParam(), "small", &why, &skipped)) {
            if (skipped) GTEST_SKIP() << why;
            FAIL() << why;
        }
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

    static std::vector<ULONG> message_numbers() {
        std::vector<ULONG> out;
        for (const auto& m : msg::api_messages()) out.push_back(m.number);
        return out;
    }

    db::testing::ScratchDatabase scratch_;
};

inline std::string engine_name(const ::testing::TestParamInfo<db::Engine>& i) {
    return i.param == db::Engine::sqlite ? "SQLite" : "PostgreSQL";
}

}  // namespace yeb::dictionaries::testing
