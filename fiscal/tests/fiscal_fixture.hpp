// A workstation for the fiscal tests: its own registry hives, our emulated printer (state,
// journal, fault plan), the driver object's component module, a scripted message
// presenter, a fixed today, a company database, and the fiscal library freshly loaded.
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
#include "platform/db/schema.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/dictionary/dictionaries_tables.hpp"
#include "platform/dictionary/tables.hpp"
#include "platform/exports/call.hpp"
#include "platform/exports/registry.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/store/registry.hpp"
#include "platform/time/time.hpp"
#include "procs/config/config_variables.hpp"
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
// The printers of the fixture and their VAT-letter text (letters at the even positions).
inline constexpr const char* kLegacyType = "EMULATOR";
inline constexpr const char* kObjectPrinter = "Emulator OB";
inline constexpr const char* kVatLetters = " A B C D E F G";
// Variable 995 lives in the company database's Konfig, read by libyeb_proc.
inline void set_fiscalisation_date(const std::string& value) {
    yeb::config::NAGRAJZMIENNA(995, yeb::Untyped(value), std::nullopt);
}

inline const yeb_export* find_export(const yeb_export* (*table)(size_t*), std::string_view name) {
    std::size_t n = 0;
    const yeb_export* t = table(&n);
    return yeb::exports::ExportTable(t, t ? n : 0).find(name);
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
        yeb::db::OpenOptions o;
        o.create = true;
        ASSERT_TRUE(yeb::db::open_main("sqlite:" + (dir / "company.yeb").string(), o)) << yeb::db::FILEERROR();
        yeb::db::DriverError e;
        ASSERT_TRUE(yeb::db::upgrade_schema(*yeb::db::thread_connection(), yeb::dict::all_tables(), nullptr, &e))
            << e.message;
        yeb::fis::reset_library_state();
        // Both printers of the fixture find their VAT tables.
        add_vat_table(0, kLegacyType, kVatLetters);
        add_vat_table(1, kObjectPrinter, kVatLetters);
    }

    void TearDown() override {
        yeb::fis::reset_library_state();
        yeb::fis::set_vat_table_source({});
        yeb::msg::set_presenter(nullptr);
        yeb::time::use_system_clock();
        yeb::db::close_main();
    }

    // A VAT table row of kind 2672 (Naz_GIDNumer 1 for a driver-object printer); its number.
    static yeb::SHORT add_vat_table(int kind, const std::string& printer, const std::string& letters) {
        auto& t = yeb::db::thread_table<yeb::dict::NazwyRec>();
        EXPECT_TRUE(t.open()) << yeb::db::FILEERROR();
        yeb::LONG highest = 0;
        yeb::db::EXECSQL_LONG("SELECT MAX(Naz_GIDLp) FROM YEB.Nazwy WHERE Naz_GIDTyp = 2672", highest);
        const auto next_lp = static_cast<yeb::SHORT>(highest + 1);
        t.clear();
        t.rec.Naz_GIDTyp = 2672;
        t.rec.Naz_GIDNumer = kind;
        t.rec.Naz_GIDLp = next_lp;
        t.rec.Naz_Nazwa = printer;
        t.rec.Naz_Opis = letters;
        EXPECT_TRUE(t.add()) << yeb::db::FILEERROR();
        return next_lp;
    }
    // The printer's name of a payment form, hung on its VAT table row.
    static void add_payment_form(yeb::SHORT vat_table, int form, const std::string& name) {
        auto& t = yeb::db::thread_table<yeb::dict::NazRelacjeRec>();
        EXPECT_TRUE(t.open()) << yeb::db::FILEERROR();
        t.clear();
        t.rec.NaR_NazTyp = 2672;
        t.rec.NaR_NazLp = vat_table;
        t.rec.NaR_ObiTyp = 736;
        t.rec.NaR_ObiNumer = form;
        t.rec.NaR_WartoscS = name;
        EXPECT_TRUE(t.add()) << yeb::db::FILEERROR();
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
        set_hkcu(kObjectKey, "Nazwa", kObjectPrinter);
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
