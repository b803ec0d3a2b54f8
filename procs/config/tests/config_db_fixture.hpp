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
#include "platform/db/testing/scratch_database.hpp"
#include "platform/dictionary/tables.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/rt/globals.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::config::testing {

inline std::string tmp_dir() { return db::testing::test_folder(); }

class CompanyDb : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override {
        std::string why;
        bool skipped = false;
        if (!scratch_.create(GetParam(), "config", &why, &skipped)) {
            if (skipped) GTEST_SKIP() << why;
            FAIL() << why;
        }
        source_ = scratch_.source();
        db::DriverError e;
        ASSERT_TRUE(db::upgrade_schema(*db::thread_connection(), dict::all_tables(), nullptr, &e)) << e.message;
        rt::QZAPIACTIVE = 1;
        msg::clear_api_messages();
        shared::Grupa_konfiguracji::reset();
        shared::Grupa_konfiguracji::update([&](auto& g) { g.StanowiskoGID = here; });
    }

    void TearDown() override {
        frame::clear_refusals();
        scratch_.drop();
        shared::Grupa_konfiguracji::reset();
        msg::clear_api_messages();
        rt::QZAPIACTIVE = 0;
    }

    bool pg() const { return GetParam() == db::Engine::postgres; }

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

    std::vector<ULONG> shown_numbers() const {
        std::vector<ULONG> n;
        for (const auto& m : msg::api_messages()) n.push_back(m.number);
        return n;
    }

    const shared::TGID here{224, 1, 7, 0};   // this computer's workstation
    const shared::TGID other{224, 1, 8, 0};  // another one
    db::testing::ScratchDatabase scratch_;
    std::string source_;
};

inline std::string engine_name(const ::testing::TestParamInfo<db::Engine>& i) {
    return i.param == db::Engine::sqlite ? "SQLite" : "PostgreSQL";
}

}  // namespace yeb::config::testing
