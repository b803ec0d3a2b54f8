// The fiscal device tests of the workstation window: the three probes of the legacy driver
// library (status, display, driver information), the legacy printer test built on them,
// the driver-object printer test, a model's ports and speeds, and the check of the network
// printer settings before a save.
//
// A legacy driver is loaded only from an absolute path to a regular file that neither
// group nor others may write, anew for every call (1021 when it cannot be loaded, 1022 when
// it lacks the entry point). A test that changes registry values for its duration puts
// them back on every way out; while they are out a marker under the current user keeps the
// originals, and restore_interrupted_tests() (run when the window opens and before every
// test) puts back what a test killed midway left.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/exports/types.hpp"
#include "procs/config/fiscal_devices.hpp"
#include "procs/config/workstation_settings.hpp"

namespace yeb::config {

inline constexpr const char* kInterruptedTestKey = "Software\\YEB\\YEBQZ\\PrzerwanyTestDrukarki";
inline constexpr const char* kNoConnection = "Brak połączenia z drukarką";
inline constexpr const char* kConnected = "Drukarka podłączona";

// SterownikFP_PobierzInfo, SterownikFP_PobierzStatus, SterownikFP_PokazWyswietlacz;
// nullopt / false when the call failed (already reported).
std::optional<workstation::DriverInfo> SterownikFP_PobierzInfo(const std::string& path);
std::optional<ULONG> SterownikFP_PobierzStatus(const std::string& path);
bool SterownikFP_PokazWyswietlacz(const std::string& path, const std::string& line1);

struct TestResult {
    std::string text;  // translated, as the result field shows it
    bool ok = false;
};

// TestujDrukarkeFP: Port of Fiskalne is COM<port> while the printer is asked for its
// status and shown "YEB QZ wer. <version>".
TestResult TestujDrukarkeFP(const std::string& path, LONG port, const std::string& version);
// TestujDrukarkeDF: the tab's model and port settings are in DFiskalne while the fiscal
// library tests the printer (30414 when it does not answer ready).
TestResult TestujDrukarkeDF(const workstation::DriverObject& tab);
// PobierzParametrySterownikaDF: 30414 when the model offers no port; nullopt when the
// driver object gave none (the lists keep what they held).
std::optional<ModelParameters> PobierzParametrySterownikaDF(const std::string& driver);
// SprawdzDrukarkeSieciowa: the network printer window's values are complete.
bool SprawdzDrukarkeSieciowa();

void restore_interrupted_tests();
// Tests: runs while a test's temporary values are in place.
void set_device_test_hook(std::function<void()> hook);

}  // namespace yeb::config
