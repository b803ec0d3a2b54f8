#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "devices/offer-control/offer_control.hpp"
#include "platform/com/com.hpp"
#include "shared/offer_control.hpp"

namespace fs = std::filesystem;
namespace sim = yeb::simulator;
namespace com = yeb::com;
namespace oc = yeb::offer_control;
namespace ocs = yeb::offer_control_sim;

namespace {

class OfferControlDevice : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("YEB_TEST_TMP");
        dir_ = fs::path(tmp ? tmp : "/tmp") / "offer_control" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ::setenv("YEB_OFFER_CONTROL_STATE", (dir_ / "state").c_str(), 1);
        ::unsetenv("YEB_OFFER_CONTROL_FAULTS");
        com::load_module(YEB_OFFER_CONTROL_MODULE);
    }
    void TearDown() override {
        ::unsetenv("YEB_OFFER_CONTROL_FAULTS");
        fs::remove_all(dir_);
    }
    static std::string status() {
        std::string text;
        FILE* p = ::popen((std::string(YEB_OFFER_CONTROL_CLI) + " status 2>&1").c_str(), "r");
        char buf[512];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) text.append(buf, n);
        ::pclose(p);
        return text;
    }
    fs::path dir_;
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
    for (const auto& e : sim::read_journal(ocs::files())) calls.push_back(e.method + " " + (e.args.empty() ? "" : e.args[0]));
    EXPECT_EQ(calls, (std::vector<std::string>{"create ", "UstawAngielski 1", "UstawFragment 4", "UstawFragment 6"}));
}

TEST_F(OfferControlDevice, AnOlderControlIsRefusedAndAFailingCallChangesNothing) {
    ::setenv("YEB_OFFER_CONTROL_FAULTS", "create other-version", 1);
    EXPECT_FALSE(com::CCCREATEINSTANCE(oc::kProgId, oc::kInterface));
    EXPECT_EQ(com::CCERRNUMBER(), com::kNoInterface);
    ::setenv("YEB_OFFER_CONTROL_FAULTS", "UstawFragment com-error 0x80131509 Brak danych", 1);
    com::Instance c = com::CCCREATEINSTANCE(oc::kProgId, oc::kInterface);
    ASSERT_TRUE(c);
    c.call("USTAWFRAGMENT", {2});
    EXPECT_TRUE(com::CCFAILED());
    EXPECT_EQ(com::CCERRDESCRIPTION(), "Brak danych");
    EXPECT_NE(status().find("fragment=-"), std::string::npos) << status();
}

}  // namespace
