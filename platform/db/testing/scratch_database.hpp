// Tests: a throw-away company database of its own on either engine, opened as the
// thread's main connection. SQLite: a file in the test folder; PostgreSQL: a database
// made on the test cluster named by YEB_TEST_PG, dropped afterwards.
#pragma once

#include <string>
#include <string_view>

#include "platform/db/connection.hpp"

namespace yeb::db::testing {

// The folder tests keep their files in ($YEB_TEST_TMP, created when missing).
std::string test_folder();

class ScratchDatabase {
public:
    ScratchDatabase() = default;
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;
    ~ScratchDatabase() { drop(); }

    // Makes the database and opens it as the main connection. False with `why` set:
    // `skipped` tells that the engine is not configured here (PostgreSQL without
    // YEB_TEST_PG), otherwise the database could not be made.
    bool create(Engine engine, std::string_view prefix, std::string* why, bool* skipped);

    // Rolls back, closes the main connection and removes the database.
    void drop();

    const std::string& source() const { return source_; }
    const std::string& path() const { return path_; }          // SQLite only
    const std::string& admin_source() const { return admin_; }  // PostgreSQL only
    const std::string& name() const { return dbname_; }         // PostgreSQL only

private:
    std::string source_, path_, admin_, dbname_;
};

}  // namespace yeb::db::testing
