// A company database of its own for each test, on SQLite and (when YEB_TEST_PG names a
// server) on PostgreSQL, with every table of the data dictionary.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/db/schema.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/db/testing/company_db.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/rt/globals.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::config::testing {

inline std::string tmp_dir() { return db::testing::test_folder(); }

class CompanyDb : public db::testing::CompanyDb {
protected:
    CompanyDb() : db::testing::CompanyDb("config") {}
    void SetUp() override {
        db::testing::CompanyDb::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        shared::Grupa_konfiguracji::reset();
        shared::Grupa_konfiguracji::update([&](auto& g) { g.StanowiskoGID = here; });
    }

    void TearDown() override {
        db::testing::CompanyDb::TearDown();
        shared::Grupa_konfiguracji::reset();
    }

    // One value by SQL ("" when there is no row).
    static std::string sql_text(std::string_view sql, std::initializer_list<db::Param> p) {
        auto v = db::query_value(sql, p);
        return v ? db::value_text(*v) : std::string();
    }
    static long long sql_int(std::string_view sql, std::initializer_list<db::Param> p) {
        auto v = db::query_value(sql, p);
        return v ? db::value_integer(*v) : -1;
    }

    // Any further UPDATE (or INSERT) of the table fails in the database itself.
    void refuse_writes(std::string_view table, std::string_view event = "UPDATE") {
        const std::string t(table), ev(event);
        std::string sql;
        if (pg())
            sql = "CREATE OR REPLACE FUNCTION yeb.odmowa() RETURNS trigger LANGUAGE plpgsql AS "
                  "$$ BEGIN RAISE EXCEPTION 'zapis zablokowany'; END $$;"
                  "CREATE TRIGGER odmowa_" + t + " BEFORE " + ev + " ON yeb." + t +
                  " FOR EACH ROW EXECUTE FUNCTION yeb.odmowa();";
        else
            sql = "CREATE TRIGGER YEB.odmowa_" + t + " BEFORE " + ev + " ON " + t +
                  " BEGIN SELECT RAISE(ABORT, 'zapis zablokowany'); END;";
        ASSERT_TRUE(db::thread_connection()->exec_script(sql)) << db::thread_connection()->last_error().message;
    }

    const shared::TGID here{224, 1, 7, 0};   // this computer's workstation
    const shared::TGID other{224, 1, 8, 0};  // another one
};

using db::testing::engine_name;

}  // namespace yeb::config::testing
