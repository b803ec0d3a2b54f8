// The table layer's standard warnings reach the message service, and both read one error
// state: a failed table open is warning 36 quoting the open's error, shown or collected,
// never written to the standard error.
#include <gtest/gtest.h>

#include <memory>

#include "platform/db/session.hpp"
#include "platform/db/testing/scratch_database.hpp"
#include "platform/msg/error_manager.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/rt/globals.hpp"

namespace db = yeb::db;
namespace msg = yeb::msg;
namespace rt = yeb::rt;

namespace {

// A table that no database of these tests holds.
struct MissingRec {
    std::int32_t BT_Id = 0;
    static const db::TableDef& def() {
        static const db::TableDef d("BrakTabeli", "BT", {db::col<&MissingRec::BT_Id>("BT_Id")},
                                    {db::Key{"Primary", {"BT_Id"}, true}});
        return d;
    }
};

struct Mode {
    const char* name;
    bool api;  // programming-interface mode: collected, not shown
};

class TableWarning : public ::testing::TestWithParam<std::tuple<db::Engine, Mode>> {
protected:
    void SetUp() override {
        std::string why;
        bool skipped = false;
        if (!scratch_.create(std::get<0>(GetParam()), "msgwarn", &why, &skipped)) {
            if (skipped) GTEST_SKIP() << why;
            FAIL() << why;
        }
        msg::set_presenter(screen_);
        msg::GLOBALERRORS().free_entries();
        msg::clear_error_state();
        msg::clear_api_messages();
        rt::QZAPIACTIVE = std::get<1>(GetParam()).api ? 1 : 0;
    }
    void TearDown() override {
        rt::QZAPIACTIVE = 0;
        msg::clear_api_messages();
        msg::clear_error_state();
        msg::set_presenter(nullptr);
        scratch_.drop();
    }
    std::shared_ptr<msg::ScriptedPresenter> screen_ = std::make_shared<msg::ScriptedPresenter>();
    db::testing::ScratchDatabase scratch_;
};

TEST_P(TableWarning, FailedOpenIsWarning36QuotingTheOpensError) {
    const bool api = std::get<1>(GetParam()).api;
    auto& t = db::thread_table<MissingRec>();
    std::int32_t counter = 0;
    ::testing::internal::CaptureStderr();
    const std::int32_t rc = db::QZCHECKOPEN("", t, &counter);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, db::kErrTableMissing);
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(err, "");

    // The message service reads the state the table layer wrote.
    const msg::ErrorState& s = msg::error_state();
    EXPECT_EQ(s.error_code, db::kErrTableMissing);
    EXPECT_EQ(s.file_error_code, db::kTableMissing);
    EXPECT_EQ(db::FILEERROR(), s.file_error);
    EXPECT_FALSE(s.file_error.empty());

    const auto shown = screen_->shown();
    const auto collected = msg::api_messages();
    ASSERT_EQ(shown.size(), api ? 0u : 1u);
    ASSERT_EQ(collected.size(), api ? 1u : 0u);
    const msg::Message& m = api ? collected[0] : shown[0];
    EXPECT_TRUE(m.standard_warning);
    EXPECT_EQ(m.number, 36u);
    EXPECT_EQ(m.args[0], "BrakTabeli");
    EXPECT_NE(m.entry.text.find("BrakTabeli"), std::string::npos) << m.entry.text;

    // A text that quotes the error placeholders shows the open's error.
    msg::GLOBALERRORS().add_entry(msg::Entry{.id = 1009, .text = "%ErrorCode|%FileErrorCode|%FileError",
                                             .kind = 2, .buttons = 1, .default_button = 1});
    msg::YEBERR(1009);
    const msg::Message last = api ? msg::api_messages().back() : screen_->shown().back();
    EXPECT_EQ(last.entry.text, "2|" + std::string(db::kTableMissing) + "|" + db::FILEERROR());

    // A table operation that succeeds clears what the message service quotes.
    db::clear_error();
    EXPECT_EQ(msg::error_state().error_code, 0);
    EXPECT_EQ(msg::error_state().file_error, "");
}

INSTANTIATE_TEST_SUITE_P(
    EnginesAndModes, TableWarning,
    ::testing::Combine(::testing::Values(db::Engine::sqlite, db::Engine::postgres),
                       ::testing::Values(Mode{"Shown", false}, Mode{"Collected", true})),
    [](const auto& i) {
        return std::string(std::get<0>(i.param) == db::Engine::sqlite ? "SQLite" : "PostgreSQL") +
               std::get<1>(i.param).name;
    });

}  // namespace
