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
#include "platform/db/sql.hpp"
#include "platform/dictionary/tables.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::dictionaries::testing {

inline std::string tmp_dir() {
    const char* t = std::getenv("YEB_TEST_TMP");
    std::filesystem::path p = t ? t : std::filesystem::temp_directory_path() / "yeb-test";
    std::filesystem::create_directories(p);
    return p.string();
}

class CompanyDb : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override {
        static std::atomic<int> n{0};
        const std::string tag = std::to_string(getpid()) + "_" + std::to_string(n++);
        if (GetParam() == db::Engine::sqlite) {
            path_ = tmp_dir() + "/dict_" + tag + ".yeb";
            std::filesystem::remove(path_);
            source_ = "sqlite:" + path_;
            db::OpenOptions o;
            o.create = true;
            ASSERT_TRUE(db::open_main(source_, o)) << db::FILEERROR();
        } else {
            const char* pg = std::getenv("YEB_TEST_PG");
            if (pg == nullptr || *pg == '\0') GTEST_SKIP() << "YEB_TEST_PG is not set: PostgreSQL cases skipped";
            admin_ = pg;
            dbname_ = "yebdict_" + tag;
            ASSERT_TRUE(db::open_main(admin_)) << db::FILEERROR();
            ASSERT_EQ(db::EXECSQL("CREATE DATABASE " + dbname_), 0) << db::FILEERROR();
            db::close_main();
            const auto s = admin_.find('/', admin_.find("://") + 3);
            const auto q = admin_.find('?', s);
            source_ = admin_.substr(0, s + 1) + dbname_ + (q == std::string::npos ? "" : admin_.substr(q));
            ASSERT_TRUE(db::open_main(source_)) << db::FILEERROR();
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
        db::transactions().rollback();
        db::close_main();
        shared::Grupa_konfiguracji::reset();
        msg::clear_api_messages();
        rt::QZAPIACTIVE = 0;
        if (!path_.empty()) {
            for (const char* x : {"", "-wal", "-shm"}) std::filesystem::remove(path_ + x);
        }
        if (!dbname_.empty() && db::open_main(admin_)) {
            db::EXECSQL("DROP DATABASE IF EXISTS " + dbname_ + " WITH (FORCE)");
            db::close_main();
        }
    }

    bool pg() const { return GetParam() == db::Engine::postgres; }

    std::vector<ULONG> shown_numbers() const {
        std::vector<ULONG> n;
        for (const auto& m : msg::api_messages()) n.push_back(m.number);
        return n;
    }

    std::string path_, source_, admin_, dbname_;
};

inline std::string engine_name(const ::testing::TestParamInfo<db::Engine>& i) {
    return i.param == db::Engine::sqlite ? "SQLite" : "PostgreSQL";
}

}  // namespace yeb::dictionaries::testing
