#include <gtest/gtest.h>

#include "platform/msg/message_service.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "procs/dictionaries/lookups.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::dictionaries {
namespace {

class SmallLookups : public ::testing::Test {
protected:
    void SetUp() override {
        rt::QZAPIACTIVE = 1;
        msg::clear_api_messages();
    }
    void TearDown() override {
        set_workstations({});
        set_periods({});
        shared::Grupa_konfiguracji::reset();
        msg::clear_api_messages();
        rt::QZAPIACTIVE = 0;
    }
};

TEST_F(SmallLookups, WorkstationNameOfTheFirstEntryWithTheCode) {
    set_workstations({{"KASA1", "Kasa pierwsza"}, {"KASA1   ", "Kasa druga"}, {"MAG", "Magazyn"}});
    EXPECT_EQ(PODAJSTANAZWA("KASA1  "), "Kasa pierwsza");
    EXPECT_EQ(PODAJSTANAZWA("MAG"), "Magazyn");
    EXPECT_EQ(PODAJSTANAZWA("BIURO"), "");
}

TEST_F(SmallLookups, AccountingPeriodOfADate) {
    set_periods({{100, 199, 1}, {210, 299, 2}});
    EXPECT_EQ(POBIERZPOCZATEKOO(199), 100);
    EXPECT_EQ(POBIERZKONIECOO(199), 199);
    EXPECT_EQ(POBIERZPOCZATEKOO(210), 210);
    EXPECT_EQ(POBIERZKONIECOO(250), 299);
    EXPECT_TRUE(msg::api_messages().empty());

    EXPECT_EQ(POBIERZKONIECOO(205), 0);  // between two periods
    auto m = msg::api_messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].number, 8006u);
    EXPECT_FALSE(m[0].args[0].empty());

    msg::clear_api_messages();
    EXPECT_EQ(PobierzOO(150, 3), 0);
    m = msg::api_messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].number, 1002u);
    EXPECT_EQ(m[0].args[0], "funkcja PobierzOO");
    EXPECT_EQ(m[0].args[1], "3");
}

TEST_F(SmallLookups, CustomerSwitchOnlyForItsCompany) {
    for (LONG firma : {0, 1, kFirmaTalvo - 1, kFirmaTalvo + 1}) {
        shared::Grupa_konfiguracji::update([&](auto& g) { g.FirmaId = firma; });
        EXPECT_EQ(CZYFIRMATALVO(), 0) << firma;
    }
    shared::Grupa_konfiguracji::update([](auto& g) { g.FirmaId = kFirmaTalvo; });
    EXPECT_EQ(CZYFIRMATALVO(), 1);
}

}  // namespace
}  // namespace yeb::dictionaries
