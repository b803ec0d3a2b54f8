/*
 * Drives the control through the COM calls a client would use and checks it from outside, through
 * the CLI's status text and the journal. The module and the CLI meet only in the files of the
 * folder that the fixture sets up.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/offer-control/offer_control.hpp"
#include "devices/simulator-kit/testing.hpp"
#include "platform/com/com.hpp"
#include "shared/offer_control.hpp"

namespace sim = yeb::simulator;
namespace com = yeb::com;
namespace oc = yeb::offer_control;
namespace ocs = yeb::offer_control_sim;

namespace {

class OfferControlDevice : public ::testing::Test {
protected:
    void SetUp() override { com::load_module(YEB_OFFER_CONTROL_MODULE); }
    static std::string status() {
        std::string text;
        sim::testing::run(YEB_OFFER_CONTROL_CLI, "status", &text);
        return text;
    }
    sim::testing::ComponentFolder dir_{"YEB_OFFER_CONTROL", "offer_control"};
};

TEST_F(OfferControlDevice, KeepsWhatItWasLastToldAndJournalsEveryCall) {
    EXPECT_NE(status().find("english=-\nfragment=-"), std::string::npos) << status();
    com::Instance c = com::CCCREATEINSTANCE(oc::kProgId, oc::kInterface);
    ASSERT_TRUE(c) << com::CCERRDESCRIPTION();
    c.call("USTAWANGIELSKI", {1});
    c.call("USTAWFRAGMENT", {4});
    c.call("USTAWFRAGMENT", {6});
    EXPECT_FALSE(com::CCFAILED());
    EXPECT_NE(status().find("english=1 (English)\nfragment=6"), std::string::npos) << status();
    std::vector<std::string> calls;
    // An entry without arguments leaves the blank at the end, hence "create " in the expected
    // list. The two status runs before this add no entries.
    for (const auto& e : sim::read_journal(ocs::files())) calls.push_back(e.method + " " + (e.args.empty() ? "" : e.args[0]));
    EXPECT_EQ(calls, (std::vector<std::string>{"create ", "UstawAngielski 1", "UstawFragment 4", "UstawFragment 6"}));
}

TEST_F(OfferControlDevice, AnOlderControlIsRefusedAndAFailingCallChangesNothing) {
    // Each faults() call replaces the plan, so the creation further down succeeds once the next
    // rule is in place.
    dir_.faults("create other-version");
    EXPECT_FALSE(com::CCCREATEINSTANCE(oc::kProgId, oc::kInterface));
    EXPECT_EQ(com::CCERRNUMBER(), com::kNoInterface);
    dir_.faults("UstawFragment com-error 0x80131509 Brak danych");
    com::Instance c = com::CCCREATEINSTANCE(oc::kProgId, oc::kInterface);
    ASSERT_TRUE(c);
    // The object is made before the fault strikes, so this checks a failing method and not a
    // failing creation.
    c.call("USTAWFRAGMENT", {2});
    EXPECT_TRUE(com::CCFAILED());
    EXPECT_EQ(com::CCERRDESCRIPTION(), "Brak danych");
    // Still "-" and not 2: the error came before the state was changed.
    EXPECT_NE(status().find("fragment=-"), std::string::npos) << status();
}

}  // namespace
