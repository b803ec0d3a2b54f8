/*
 * Calls the exported procedure that logs the cashier in to a fiscal printer at the start, and
 * checks the outcome on an emulated device. A test sets up a legacy or an object printer and its
 * registry settings, runs the hand-off, then reads the emulator's journal and device state. The
 * two kinds of printer log in by different calls, FP_LOGIN and ZalogujKasjera. An unusable printer
 * or a suppressed log-in must leave no trace beyond status queries.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "fiscal/tests/fiscal_fixture.hpp"

namespace {

using namespace fistest;

struct Handoff : Workstation {
    static void handoff() {
        // Looked up by name in the export table and called without arguments, so the export itself
        // is tested too.
        const yeb_export* e = find_export(yeb_proc_exports, "OBSLUGADRUKARKIFISKALNEJ@F");
        ASSERT_NE(e, nullptr);
        std::vector<yeb::exports::Arg> none;
        EXPECT_TRUE(yeb::exports::call(*e, none).ok());
    }
    // Returns the first log-in of either kind, or null. The pointer leads into entries, which the
    // next call refills, so it must not be kept across calls.
    const fe::Entry* login_entry() {
        entries = journal();
        for (const auto& e : entries)
            if (e.name == "FP_LOGIN" || e.name == "ZalogujKasjera") return &e;
        return nullptr;
    }
    // Status queries and the making and releasing of the object print nothing and are passed over;
    // any other call counts as printing.
    bool printed_anything() {
        for (const auto& e : journal())
            if (e.name != "FP_GETSTATUS" && e.name != "FP_REPORTASK" && e.name != "TestReady" &&
                e.name != "create" && e.name != "release")
                return true;
        return false;
    }
    std::vector<fe::Entry> entries;
};

TEST_F(Handoff, LegacyPrinterLogsTheCashierIn) {
    legacy_printer();
    set_hkcu(kLegacyKey, "NumerKasy", "KASA-0001-ZAPAS");
    yeb::shared::Grupa_konfiguracji::update([](auto& g) { g.sOpeNrKasjera = "Nowak"; });
    handoff();
    const fe::Entry* login = login_entry();
    ASSERT_NE(login, nullptr);
    ASSERT_EQ(login->name, "FP_LOGIN");
    EXPECT_EQ(login->args[0].width, 9);
    // "KASA-0001-ZAPAS" is first cut to "KASA-0001-" and then to "KASA-000".
    EXPECT_EQ(login->args[0].value, "KASA-000");  // ten characters kept, eight fit the driver
    EXPECT_EQ(login->args[1].width, 34);
    EXPECT_EQ(login->args[1].value, "Nowak");
    EXPECT_TRUE(device().logged_in);
}

TEST_F(Handoff, ObjectPrinterLogsTheCashierIn) {
    object_printer();
    set_hkcu(kObjectKey, "Stanowisko", "Stanowisko nr 12");
    yeb::shared::Grupa_konfiguracji::update([](auto& g) { g.sOpeNrKasjera = "Kowalski"; });
    handoff();
    ASSERT_NE(login_entry(), nullptr);
    EXPECT_EQ(login_entry()->name, "ZalogujKasjera");
    // The same cut to ten characters, with no further one: "Stanowisko nr 12" becomes
    // "Stanowisko".
    EXPECT_EQ(device().station, "Stanowisko");
    EXPECT_EQ(device().cashier, "Kowalski");
}

TEST_F(Handoff, LegacySettingsFromTheMachineWhenTheUsersDriverIsEmpty) {
    // 256 is 0x100. The user has no driver here, so the settings come from the machine as a set:
    // the station is M1 although the user has U1.
    set_hkcu(kObjectKey, "Posnet", "256");  // the low byte is 0: legacy
    set_hklm(kLegacyKey, "Driver", YEB_FISCAL_EMULATOR_LIB);
    set_hklm(kLegacyKey, "Type", "emulator");
    set_hklm(kLegacyKey, "NumerKasy", "M1");
    set_hkcu(kLegacyKey, "NumerKasy", "U1");
    handoff();
    EXPECT_EQ(device().station, "M1");
}

// The start goes on and nothing is printed: printer absent, refusing, not active or
// the log-in suppressed.
TEST_F(Handoff, NothingPrintedWhenThePrinterIsAbsentRefusingOrSuppressed) {
    struct Case {
        const char* name;
        std::function<void(Handoff&)> setup;
    } cases[] = {
        {"nothing configured", [](Handoff&) {}},
        {"legacy driver missing", [](Handoff& t) { t.legacy_printer((t.dir / "none.so").string()); }},
        {"legacy status refused",
         [](Handoff& t) {
             t.legacy_printer();
             t.fault("FP_GETSTATUS refuse 10");
         }},
        {"legacy printer offline",
         [](Handoff& t) {
             t.legacy_printer();
             t.printer("online", "0");
         }},
        {"legacy log-in suppressed",
         [](Handoff& t) {
             t.legacy_printer();
             t.set_hkcu(kLegacyKey, "NieDrukujInformacjiNaStarcie", "1");
         }},
        {"object cannot be created",
         [](Handoff& t) {
             t.object_printer();
             t.fault("create missing");
         }},
        {"object not ready",
         [](Handoff& t) {
             t.object_printer();
             t.printer("ready", "0");
         }},
        {"object log-in suppressed",
         [](Handoff& t) {
             t.object_printer();
             // 257 is 0x101, whose low byte is 1, so the log-in is suppressed.
             t.set_hkcu(kObjectKey, "NieDrukujInformacjiNaStarcie", "257");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one test, so settings, device, faults and the library's state are
        // cleared before each setup; otherwise a fault such as the refused status would carry
        // over.
        fs::remove_all(dir / "home");
        fs::create_directories(dir / "home");
        fe::reset(paths);
        fe::clear_faults(paths);
        yeb::fis::reset_library_state();
        c.setup(*this);
        handoff();
        EXPECT_EQ(login_entry(), nullptr);
        EXPECT_FALSE(printed_anything());
        EXPECT_FALSE(device().logged_in);
    }
}

}  // namespace
