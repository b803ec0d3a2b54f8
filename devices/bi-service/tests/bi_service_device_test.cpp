/*
 * Drives the simulator from outside, as its users do: the command line and the updater run as
 * separate programs, while the component is loaded into the test process. They meet only in the
 * state, journal and fault files, so a setting made by one program is checked through another.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/bi-service/bi_service.hpp"
#include "devices/simulator-kit/testing.hpp"
#include "platform/com/com.hpp"
#include "shared/addons.hpp"

namespace sim = yeb::simulator;
namespace com = yeb::com;
namespace bs = yeb::bi_service;

namespace {

class BiServiceDevice : public ::testing::Test {
protected:
    void SetUp() override { com::load_module(YEB_BI_SERVICE_MODULE); }
    static int run(const std::string& program, const std::string& args) { return sim::testing::run(program, args); }
    // Opens the files anew at each call, so that it sees what a program run just before has saved.
    static sim::State state() { return sim::Locked(bs::files(), bs::defaults()).state(); }
    sim::testing::ComponentFolder dir_{"YEB_BI_SERVICE", "bi_service"};
};

TEST_F(BiServiceDevice, TheCheckerAnswersWhatWasSetAndTheOtherMethodsAreRefused) {
    ASSERT_EQ(run(YEB_BI_SERVICE_CLI, "set checker=3"), 0);
    // A refused value must leave the earlier 3 in place, which the checker's answer below
    // confirms.
    EXPECT_EQ(run(YEB_BI_SERVICE_CLI, "set checker=3x"), 2);
    com::Instance o = com::CCCREATEINSTANCE(yeb::addons::kProgId, yeb::addons::kInterface);
    ASSERT_TRUE(o) << com::CCERRDESCRIPTION();
    EXPECT_EQ(o.call("RUNVELMORAPALVIOCHECKER", {"KADRY"}).as_integer(), 3);
    EXPECT_FALSE(com::CCFAILED());
    o.call("KONWERTUJPLIKBMPNAPNG", {"a.bmp", true});
    EXPECT_TRUE(com::CCFAILED());
    dir_.faults("create other-version");
    EXPECT_FALSE(com::CCCREATEINSTANCE(yeb::addons::kProgId, yeb::addons::kInterface));
    EXPECT_EQ(com::CCERRNUMBER(), com::kNoInterface);
}

TEST_F(BiServiceDevice, TheUpdaterRecordsItsArgumentsOrRefusesWithTheStatusItWasGiven) {
    EXPECT_EQ(run(YEB_BI_UPDATER, "OPERATION=UPGRADE DbHost=SRV01 DbName=KADRY 'InstallationPath=../Palvio_KADRY'"), 0);
    EXPECT_EQ(state().get("last-operation"), "UPGRADE");
    EXPECT_EQ(state().get("last-database"), "KADRY");
    dir_.faults("updater refuse 5");
    EXPECT_EQ(run(YEB_BI_UPDATER, "OPERATION=RUN"), 5);
    const auto journal = sim::read_journal(bs::files());
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0].args, (std::vector<std::string>{"OPERATION=UPGRADE", "DbHost=SRV01", "DbName=KADRY",
                                                         "InstallationPath=../Palvio_KADRY"}));
    EXPECT_TRUE(journal[1].fault);
    // The refused run is journalled but not counted, so two journal entries go with one counted
    // run.
    EXPECT_EQ(state().get("updater-runs"), "1");
}

}  // namespace
