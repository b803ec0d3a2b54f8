// A workstation for the fiscal tests: its own registry hives, our emulated printer (state,
// journal, fault plan), the driver object's component module, a scripted message
// presenter, a fixed today, and the fiscal library freshly loaded.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "devices/fiscal-emulator/emulator.hpp"
#include "fiscal/fiscal.hpp"
#include "platform/com/com.hpp"
#include "platform/exports/call.hpp"
#include "platform/exports/registry.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/store/registry.hpp"
#include "platform/time/time.hpp"
#include "shared/configuration_group.hpp"

extern "C" const yeb_export* yeb_proc_exports(size_t* count);
extern "C" const yeb_export* yeb_fis_exports(size_t* count);

namespace fistest {

namespace fs = std::filesystem;
namespace fe = yeb::fiscal_emulator;
using yeb::LONG;

inline constexpr LONG kToday = 80000;
inline constexpr const char* kObjectKey = "Software\\YEB\\DFiskalne";
inline constexpr const char* kLegacyKey = "Software\\YEB\\Fiskalne";
inline constexpr const char* kConfigReader = "POBIERZ_ZMIENNA_KONFIG@FSBSSSBSB";

// Variable 995 while libyeb_proc has no reader of its own: a stand-in reader of this
// one variable, registered only when the table lacks the name.
inline std::string& date_variable() {
    static std::string v;
    return v;
}
inline std::string stand_in_reader(std::string, yeb::SHORT number, yeb::SHORT, std::string def, std::string) {
    return number == 995 ? date_variable() : def;
}
inline constexpr char kReaderName[] = "POBIERZ_ZMIENNA_KONFIG@FSBSSSBSB";

inline const yeb_export* find_export(const yeb_export* (*table)(size_t*), std::string_view name) {
    std::size_t n = 0;
    const yeb_export* t = table(&n);
    return yeb::exports::ExportTable(t, t ? n : 0).find(name);
}

// True when variable 995 can be set by the tests.
inline bool date_settable() {
    static const bool ours = [] {
        if (find_export(yeb_proc_exports, kConfigReader)) return false;
        using R = yeb::exports::signature<decltype(stand_in_reader)>;
        yeb::exports::register_export(
            "YEB_PROC", kReaderName, "SBSSSBSB", yeb::exports::result_code<R::result>().data(),
            &yeb::exports::Thunk<&stand_in_reader, kReaderName>::call);
        return true;
    }();
    return ours;
}

class Workstation : public ::testing::Test {
public:
    fs::path dir;
    fe::Paths paths;
    std::shared_ptr<yeb::msg::ScriptedPresenter> presenter = std::make_shared<yeb::msg::ScriptedPresenter>();

    void SetUp() override {
        const char* tmp = std::getenv("YEB_TEST_TMP");
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(tmp ? tmp : "/tmp") / "fislib" / (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "home");
        fs::create_directories(dir / "machine");
        ::setenv("YEB_HOME", (dir / "home").c_str(), 1);
        ::setenv("YEB_MACHINE_DIR", (dir / "machine").c_str(), 1);
        ::setenv("YEB_FISCAL_EMULATOR_STATE", (dir / "state").c_str(), 1);
        ::unsetenv("YEB_FISCAL_EMULATOR_JOURNAL");
        ::unsetenv("YEB_FISCAL_EMULATOR_FAULTS_FILE");
        ::unsetenv("YEB_FISCAL_EMULATOR_FAULTS");
        paths = fe::Paths::from_environment();
        fe::reset(paths);
        static bool module_loaded = [] {
            yeb::com::load_module(YEB_FISCAL_EMULATOR_LIB);
            return true;
        }();
        (void)module_loaded;
        yeb::msg::set_presenter(presenter);
        yeb::time::set_fixed_now(kToday, 1);
        yeb::shared::Grupa_konfiguracji::reset();
        date_settable();
        date_variable().clear();
        yeb::fis::reset_library_state();
        // Every printer finds its VAT table.
        yeb::fis::set_vat_table_source([](yeb::BYTE, std::string_view) {
            return yeb::fis::VatTableLookup{true, std::string(" A B C D E F G")};
        });
    }

    void TearDown() override {
        yeb::fis::reset_library_state();
        yeb::fis::set_vat_table_source({});
        yeb::msg::set_presenter(nullptr);
        yeb::time::use_system_clock();
    }

    static void set_hkcu(const char* key, const char* name, const std::string& value) {
        yeb::store::set_text(yeb::store::Hive::CurrentUser, key, name, value);
    }
    static void set_hklm(const char* key, const char* name, const std::string& value) {
        yeb::store::set_text(yeb::store::Hive::LocalMachine, key, name, value);
    }

    // The legacy driver is our emulator's library; the type names the VAT table.
    void legacy_printer(const std::string& driver = YEB_FISCAL_EMULATOR_LIB) {
        set_hkcu(kObjectKey, "Posnet", "0");
        set_hkcu(kLegacyKey, "Driver", driver);
        set_hkcu(kLegacyKey, "Type", "emulator");
    }
    void object_printer(int demo = 0) {
        set_hkcu(kObjectKey, "Posnet", "1");
        set_hkcu(kObjectKey, "Nazwa", "Emulator");
        set_hkcu(kObjectKey, "Demo", std::to_string(demo));
    }

    void printer(const char* key, const std::string& value) {
        fe::Locked dev(paths);
        ASSERT_TRUE(fe::apply_setting(dev.state(), key, value)) << key;
        dev.save();
    }
    void fault(const char* rule) { fe::add_fault(paths, rule); }
    fe::State device() { return fe::Locked(paths).state(); }
    std::vector<fe::Entry> journal() { return fe::read_journal(paths); }
    std::vector<std::string> journal_names() {
        std::vector<std::string> out;
        for (const auto& e : journal()) out.push_back(e.name);
        return out;
    }
    std::vector<yeb::ULONG> shown() {
        std::vector<yeb::ULONG> out;
        for (const auto& m : presenter->shown()) out.push_back(m.number);
        return out;
    }

    // A call through the library's export table.
    static yeb::exports::CallResult fis(std::string_view name, std::vector<yeb::exports::Arg> args = {}) {
        const yeb_export* e = find_export(yeb_fis_exports, name);
        EXPECT_NE(e, nullptr) << name;
        if (e == nullptr) return {};
        auto r = yeb::exports::call(*e, args);
        EXPECT_TRUE(r.ok()) << name;
        return r;
    }
    static int fiskalny() {
        std::vector<yeb::exports::Arg> a;
        a.push_back(yeb::exports::Arg::omitted());
        return static_cast<int>(fis("DF_FISKALNY@FPSC", std::move(a)).i);
    }
};

}  // namespace fistest
