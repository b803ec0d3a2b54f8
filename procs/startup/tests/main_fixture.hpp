// A company database of its own for each test (SQLite file, or a PostgreSQL database when
// YEB_TEST_PG is set), registered among the known databases, with operators and a centre.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/db/connection.hpp"
#include "platform/exports/types.hpp"
#include "platform/msg/message.hpp"

namespace yeb::test {

inline constexpr const char* kPassword = "Tajne#Haslo2020";

struct OperatorSpec {
    std::string ident;
    yeb::BYTE terminal = 0;
    bool attached = true;  // placed under the centre
};

class MainRoad : public ::testing::TestWithParam<db::Engine> {
public:
    void SetUp() override;
    void TearDown() override;

    // Creates the database (schema, system rows, operators ADMIN, JAN, terminal EWA,
    // NOCENTRE without a centre) and registers it under name_.
    void make_database();
    // INICJALIZACJA_SYSTEMU with baza=name_, operator, password.
    LONG start(const std::string& op = "ADMIN", const std::string& password = kPassword);
    // Runs `sql` on a connection of its own (as another workstation would).
    void outside(const std::string& sql);
    std::int64_t outside_value(const std::string& sql);
    // An open row written as another process would; its lock held or not.
    LONG add_foreign_row(const std::string& op, const std::string& computer, bool alive,
                         const std::string& module = "yebtest");
    std::vector<std::string> shown_numbers() const;  // "7021", ... in order

    std::string source_, name_, path_, admin_, dbname_, tmp_;
    std::shared_ptr<msg::ScriptedPresenter> presenter_;
    std::vector<std::unique_ptr<db::Connection>> holders_;  // advisory locks of "other processes"
    std::vector<int> lock_fds_;
};

std::string tmp_dir();
std::string yebhost_path();

}  // namespace yeb::test
