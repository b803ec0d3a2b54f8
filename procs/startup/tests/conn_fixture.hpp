// A company database of its own for each test, on SQLite or (with YEB_TEST_PG) PostgreSQL,
// with the dictionary's tables and good system rows, the installation's login settings in
// a private machine folder, the catalogue loaded and a scripted presenter.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/db/connection.hpp"
#include "platform/msg/message.hpp"

namespace conn_test {

std::string tmp_dir();
// Writes database-logins.ini (mode 0600) with these lines under [logins].
void write_installation(const std::vector<std::pair<std::string, std::string>>& values,
                        unsigned mode = 0600);
// The default settings: a key, the bootstrap login, no role.
void write_default_installation();

class ConnDb : public ::testing::TestWithParam<yeb::db::Engine> {
protected:
    void SetUp() override;
    void TearDown() override;

    bool pg() const { return GetParam() == yeb::db::Engine::postgres; }
    // "NET:<database>,<server>,<mode>" of this test's database.
    std::string zrodlo(const std::string& mode = "NT=0") const;
    void set_zrodlo(const std::string& z);
    // A connection of the test's own (as the database's owner).
    std::unique_ptr<yeb::db::Connection> admin() const;
    void set_system_row(int number, const std::string& value);
    void delete_system_row(int number);
    void add_login(int type, const std::string& login, const std::string& password_blob_hex);
    // Messages shown so far, by number.
    std::vector<yeb::msg::Message> shown() const;
    std::vector<unsigned> shown_numbers() const;
    void clear_shown();

    std::string source_;        // the engine source of the database
    std::string path_;          // SQLite
    std::string admin_uri_, dbname_, host_;  // PostgreSQL
    std::string login_ = "yeb";  // the cluster's owner role (trust) on PostgreSQL
    std::shared_ptr<yeb::msg::ScriptedPresenter> presenter_;
};

std::string engine_name(const ::testing::TestParamInfo<yeb::db::Engine>& p);

}  // namespace conn_test
