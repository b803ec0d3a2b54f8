// A module's own texts fill the numbers its catalogue lacks, and only those.
#include <gtest/gtest.h>

#include "platform/msg/error_manager.hpp"
#include "platform/msg/own_texts.hpp"

namespace msg = yeb::msg;

namespace {

constexpr msg::OwnText kTexts[] = {
    {7001, 3, "Własny tekst %1."},
    {7002, 2, "Drugi własny tekst."},
};

// The three numbers cover the three cases: 7001 is only in the module's table, 7002 is in both
// with different texts, and 7003 is in neither.
TEST(OwnTexts, FillWhatTheCatalogueLacksAndKeepWhatItHolds) {
    auto& cat = msg::OGE();
    cat.free_entries();
    msg::Entry held;
    held.id = 7002;
    held.text = "Tekst katalogu.";
    cat.add_entry(held);

    EXPECT_TRUE(msg::ensure_own_text(kTexts, 7001));
    EXPECT_TRUE(msg::ensure_own_text(kTexts, 7002));
    EXPECT_FALSE(msg::ensure_own_text(kTexts, 7003));

    const auto own = cat.find_entry(7001);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->text, "Własny tekst %1.");
    EXPECT_EQ(own->kind, 3);
    EXPECT_EQ(own->buttons, msg::OK);
    EXPECT_EQ(own->default_button, msg::OK);
    EXPECT_EQ(cat.find_entry(7002)->text, "Tekst katalogu.");
    EXPECT_FALSE(cat.find_entry(7003));
    // The held 7002 and the added 7001; the refused 7003 left nothing behind.
    EXPECT_EQ(cat.entry_count(), 2u);

    // A refilled catalogue gets the entry again.
    cat.free_entries();
    EXPECT_TRUE(msg::ensure_own_text(kTexts, 7001));
    EXPECT_TRUE(cat.find_entry(7001));
    // The catalogue is shared by the process, so it is emptied for whatever test runs next.
    cat.free_entries();
}

}  // namespace
