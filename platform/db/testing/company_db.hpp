// Tests: a company database of its own for each test, on SQLite and (when YEB_TEST_PG names
// a server) on PostgreSQL, with every table of the data dictionary, opened as the thread's
// main connection, in programming-interface mode (messages collected, not shown).
//
//   class Rates : public db::testing::CompanyDb {
//   protected:
//       Rates() : CompanyDb("rates") {}
//       void SetUp() override {
//           CompanyDb::SetUp();
//           if (IsSkipped() || HasFatalFailure()) return;
//           ...  // the module's own state
//       }
//   };
//   INSTANTIATE_TEST_SUITE_P(Engines, Rates, db::testing::both_engines(), db::testing::engine_name);
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/connection.hpp"
#include "platform/db/table.hpp"
#include "platform/db/testing/scratch_database.hpp"
#include "platform/exports/types.hpp"

namespace yeb::db::testing {

class CompanyDb : public ::testing::TestWithParam<Engine> {
protected:
    // `prefix` starts the database's name, so a left-over one tells whose it was.
    explicit CompanyDb(std::string prefix = "company") : prefix_(std::move(prefix)) {}

    void SetUp() override;
    void TearDown() override;

    // The tables the database is made with: the dictionary's; a test adds its own here.
    virtual std::vector<const TableDef*> tables() const;

    bool pg() const { return GetParam() == Engine::postgres; }
    // The numbers of the messages collected so far.
    static std::vector<ULONG> shown_numbers();

    ScratchDatabase scratch_;
    std::string source_;

private:
    std::string prefix_;
};

inline auto both_engines() { return ::testing::Values(Engine::sqlite, Engine::postgres); }
std::string engine_name(const ::testing::TestParamInfo<Engine>& i);

}  // namespace yeb::db::testing
