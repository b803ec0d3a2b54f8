#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include "fiscal/state.hpp"
#include "fiscal/tests/fiscal_fixture.hpp"

namespace {

using namespace fistest;
using yeb::exports::Arg;
namespace fis = yeb::fis;

enum class Proc { Fiskalny, BezRaportow, UstawParametry0 };

struct StatusCase {
    const char* name;
    bool object;
    Proc proc;
    const char* settings;  // printer settings "key=value,..."
    const char* fault;     // a fault rule, or nullptr
    bool date_reached;
    int demo;
    int word;
    yeb::ULONG first_message;  // shown at the first call (0 = none)
};

// The status word: back-end x status bits x fiscalisation date x demo x readiness.
TEST_F(Workstation, StatusWordTable) {
    const StatusCase cases[] = {
        // legacy: fiscal mode, the date, the readiness bits (BEZRAPORTOW), the answer
        {"fiscal, no date", false, Proc::Fiskalny, "", nullptr, false, 0, 0, 5501},
        {"fiscal, date reached", false, Proc::Fiskalny, "", nullptr, true, 0, 1, 0},
        {"not fiscal, no date", false, Proc::Fiskalny, "fiscal=0", nullptr, false, 0, 4, 0},
        {"not fiscal, date reached", false, Proc::Fiskalny, "fiscal=0", nullptr, true, 0, 5, 5502},
        {"demo counts only on the object", false, Proc::Fiskalny, "", nullptr, true, 1, 1, 0},
        {"bez: ready bit set", false, Proc::BezRaportow, "fiscal=0", nullptr, false, 0, 4, 0},
        {"bez: paper-low bit alone", false, Proc::BezRaportow, "fiscal=0,ready=0,paper-low=1", nullptr, false, 0, 4, 0},
        {"bez: neither bit", false, Proc::BezRaportow, "fiscal=0,ready=0", nullptr, false, 0, 12, 0},
        {"bez: neither bit, fiscal, date", false, Proc::BezRaportow, "ready=0", nullptr, true, 0, 9, 0},
        {"fiskalny ignores the readiness bits", false, Proc::Fiskalny, "fiscal=0,ready=0", nullptr, false, 0, 4, 0},
        {"status refused", false, Proc::Fiskalny, "", "FP_GETSTATUS refuse 3", false, 0, 2, 0},
        {"status refused, date", false, Proc::Fiskalny, "", "FP_GETSTATUS refuse 3", true, 0, 3, 0},
        {"bez: status refused", false, Proc::BezRaportow, "", "FP_GETSTATUS refuse 3", false, 0, 10, 0},
        {"printer offline", false, Proc::Fiskalny, "online=0", nullptr, true, 0, 3, 0},
        {"entry point missing: not active", false, Proc::Fiskalny, "", "FP_GETSTATUS missing", false, 0, 2, 1022},
        {"bez: entry point missing", false, Proc::BezRaportow, "", "FP_GETSTATUS missing", true, 0, 3, 1022},
        // driver object: demo, the date, the readiness answer
        {"object ready", true, Proc::Fiskalny, "", nullptr, false, 0, 0, 0},
        {"object ready, date", true, Proc::Fiskalny, "", nullptr, true, 0, 1, 0},
        {"object demo", true, Proc::Fiskalny, "", nullptr, false, 1, 4, 0},
        {"object demo, date", true, Proc::BezRaportow, "", nullptr, true, 1, 5, 0},
        {"object status bits do not count", true, Proc::Fiskalny, "fiscal=0,ready=1", nullptr, false, 0, 0, 0},
        {"object not ready", true, Proc::Fiskalny, "ready=0", nullptr, false, 1, 2, 0},
        {"object not ready, date", true, Proc::Fiskalny, "ready=0", nullptr, true, 0, 3, 0},
        {"object readiness refused with 7", true, Proc::Fiskalny, "", "TestReady refuse 7", false, 0, 2, 0},
        {"object COM error", true, Proc::Fiskalny, "", "TestReady com-error 0x80004005 Awaria", false, 0, 2, 30416},
        {"object cannot be created", true, Proc::Fiskalny, "", "create missing", true, 0, 3, 30416},
        {"object: no object", true, Proc::Fiskalny, "", "create none", false, 0, 2, 0},
        {"ustaw(0): readiness x 8", true, Proc::UstawParametry0, "ready=0", nullptr, false, 0, 10, 0},
        {"ustaw(0): ready, demo, date", true, Proc::UstawParametry0, "", nullptr, true, 1, 5, 0},
        {"ustaw(0): refused 7", true, Proc::UstawParametry0, "", "TestReady refuse 7", true, 0, 59, 0},
        {"ustaw(0): COM error, BYTE arithmetic", true, Proc::UstawParametry0, "", "TestReady com-error 5", false, 0, 50, 30416},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fe::reset(paths);
        fe::clear_faults(paths);
        fis::reset_library_state();
        presenter->clear();
        std::string settings = c.settings;
        for (std::size_t p = 0; p < settings.size();) {
            std::size_t e = settings.find(',', p);
            if (e == std::string::npos) e = settings.size();
            std::string kv = settings.substr(p, e - p);
            std::size_t eq = kv.find('=');
            printer(kv.substr(0, eq).c_str(), kv.substr(eq + 1));
            p = e + 1;
        }
        if (c.fault) fault(c.fault);
        set_fiscalisation_date(c.date_reached ? std::to_string(kToday - (c.demo ? 0 : 1))
                                              : (c.demo ? "" : std::to_string(kToday + 1)));
        if (c.object) object_printer(c.demo);
        else {
            legacy_printer();
            set_hkcu(kObjectKey, "Demo", std::to_string(c.demo));
        }
        auto run = [&] {
            std::vector<Arg> a;
            switch (c.proc) {
                case Proc::Fiskalny: return fiskalny();
                case Proc::BezRaportow:
                    a.push_back(Arg::omitted());
                    return static_cast<int>(fis("DF_FISKALNY_BEZRAPORTOW@FPSC", std::move(a)).i);
                case Proc::UstawParametry0:
                    a.push_back(Arg(0));
                    a.push_back(Arg::omitted());
                    return static_cast<int>(fis("DFUSTAWPARAMETRY@FUCPSC", std::move(a)).i);
            }
            return -1;
        };
        EXPECT_EQ(run(), c.word);
        std::vector<yeb::ULONG> first = shown();
        EXPECT_EQ(first.empty() ? 0u : first.front(), c.first_message);
        // The second call answers the same word; the state messages come only once.
        presenter->clear();
        EXPECT_EQ(run(), c.word);
        for (yeb::ULONG m : shown()) EXPECT_TRUE(m != 5501 && m != 5502) << m;
    }
}

TEST_F(Workstation, StateMessageGoesIntoTheCallersBuffer) {
    legacy_printer();
    std::string buffer;
    std::vector<Arg> a;
    a.push_back(Arg::ref(buffer));
    EXPECT_EQ(fis("DF_FISKALNY@FPSC", std::move(a)).i, 0);
    EXPECT_NE(buffer.find("trybie fiskalnym"), std::string::npos) << buffer;
    EXPECT_TRUE(shown().empty());
}

TEST_F(Workstation, LegacyParametersFromTheMachineWhenTheUsersDriverIsEmpty) {
    std::vector<std::string> looked_up;
    fis::set_vat_table_source([&](yeb::BYTE kind, std::string_view name) {
        looked_up.push_back(std::to_string(kind) + ":" + std::string(name));
        return fis::VatTableLookup{true, std::nullopt};
    });
    set_hkcu(kLegacyKey, "Driver", "  ");
    set_hkcu(kLegacyKey, "Type", "user-type");
    set_hklm(kLegacyKey, "Driver", YEB_FISCAL_EMULATOR_LIB);
    set_hklm(kLegacyKey, "Type", "Drukarka");
    // The row is missing: 5013 names the type in upper case, and the printer still counts
    // as configured.
    EXPECT_EQ(fiskalny(), 0);
    EXPECT_EQ(looked_up, std::vector<std::string>{"0:DRUKARKA"});
    ASSERT_FALSE(presenter->shown().empty());
    EXPECT_EQ(presenter->shown().front().number, 5013u);
    EXPECT_NE(presenter->shown().front().entry.text.find("DRUKARKA"), std::string::npos);
}

TEST_F(Workstation, UnreadableVatTableLeavesThePrinterInactive) {
    fis::set_vat_table_source([](yeb::BYTE, std::string_view) { return fis::VatTableLookup{}; });
    legacy_printer();
    EXPECT_EQ(fiskalny(), 2);
    EXPECT_TRUE(journal().empty());
}

// The driver library is loaded only from an absolute path to a regular file that group
// and others cannot write; anything else is a printer that is not active.
TEST_F(Workstation, UnsafeDriverPathsAreNotLoaded) {
    fs::path writable = dir / "writable.so";
    fs::copy_file(YEB_FISCAL_EMULATOR_LIB, writable);
    ::chmod(writable.c_str(), 0775);
    fs::path folder = dir / "folder.so";
    fs::create_directories(folder);
    const std::string paths_refused[] = {"lib/libyeb_fiscal_emulator.so", writable.string(), folder.string(),
                                         (dir / "missing.so").string()};
    for (const auto& p : paths_refused) {
        SCOPED_TRACE(p);
        fis::reset_library_state();
        presenter->clear();
        legacy_printer(p);
        EXPECT_EQ(fiskalny(), 2);
        EXPECT_EQ(shown(), std::vector<yeb::ULONG>{1021});
        EXPECT_TRUE(journal().empty());
    }
    // A safe copy of the same library is used.
    fs::path safe = dir / "safe.so";
    fs::copy_file(YEB_FISCAL_EMULATOR_LIB, safe);
    ::chmod(safe.c_str(), 0755);
    fis::reset_library_state();
    legacy_printer(safe.string());
    EXPECT_EQ(fiskalny(), 0);
}

// A driver that disappears after the initialisation: the log-in answers "not active",
// never "done".
TEST_F(Workstation, UnreachableDriverIsNeverAnAcceptedCall) {
    fs::path copy = dir / "driver.so";
    fs::copy_file(YEB_FISCAL_EMULATOR_LIB, copy);
    ::chmod(copy.c_str(), 0755);
    legacy_printer(copy.string());
    ASSERT_EQ(fiskalny(), 0);
    fs::remove(copy);
    presenter->clear();
    std::string station = "K1", op = "OP";
    std::vector<Arg> a;
    a.push_back(Arg::ref(station));
    a.push_back(Arg::ref(op));
    EXPECT_EQ(fis("DF_ZALOGUJ@FRSCRSC", std::move(a)).i, 1);
    EXPECT_EQ(shown(), std::vector<yeb::ULONG>{1021});

    fs::copy_file(YEB_FISCAL_EMULATOR_LIB, copy);
    ::chmod(copy.c_str(), 0755);
    fault("FP_LOGIN missing");
    presenter->clear();
    std::vector<Arg> b;
    b.push_back(Arg::ref(station));
    b.push_back(Arg::ref(op));
    EXPECT_EQ(fis("DF_ZALOGUJ@FRSCRSC", std::move(b)).i, 1);
    EXPECT_EQ(shown(), std::vector<yeb::ULONG>{1022});
    EXPECT_FALSE(device().logged_in);
}

// Texts reach the driver at the entry point's width, cut, NUL-ended, in windows-1250.
TEST_F(Workstation, LegacyLoginSendsFixedWidths) {
    legacy_printer();
    ASSERT_EQ(fiskalny(), 0);
    std::string station = "Stanowisko-ŻÓŁW", op = std::string(50, 'x') + "ę";
    std::vector<Arg> a;
    a.push_back(Arg::ref(station));
    a.push_back(Arg::ref(op));
    EXPECT_EQ(fis("DF_ZALOGUJ@FRSCRSC", std::move(a)).i, 0);
    auto j = journal();
    ASSERT_FALSE(j.empty());
    const fe::Entry& login = j.back();
    ASSERT_EQ(login.name, "FP_LOGIN");
    ASSERT_EQ(login.args.size(), 2u);
    EXPECT_EQ(login.args[0].width, 9);
    EXPECT_TRUE(login.args[0].terminated);
    EXPECT_EQ(login.args[0].value, "Stanowis");
    EXPECT_EQ(login.args[1].width, 34);
    EXPECT_TRUE(login.args[1].terminated);
    EXPECT_EQ(login.args[1].value, std::string(33, 'x'));
    EXPECT_TRUE(device().logged_in);
    // Polish letters travel in the code page.
    std::string s2 = "ŻÓŁW", o2 = "Łukasz";
    std::vector<Arg> b;
    b.push_back(Arg::ref(s2));
    b.push_back(Arg::ref(o2));
    EXPECT_EQ(fis("DF_ZALOGUJ@FRSCRSC", std::move(b)).i, 0);
    EXPECT_EQ(device().station, "ŻÓŁW");
    EXPECT_EQ(device().cashier, "Łukasz");
}

TEST_F(Workstation, LoginGates) {
    std::string station = "K1", op = "OP";
    auto login = [&] {
        std::vector<Arg> a;
        a.push_back(Arg::ref(station));
        a.push_back(Arg::ref(op));
        return fis("DF_ZALOGUJ@FRSCRSC", std::move(a)).i;
    };
    EXPECT_EQ(login(), 1);  // before any initialisation
    object_printer();
    ASSERT_EQ(fiskalny(), 0);
    {
        auto lock = fis::lock_state();
        fis::OtworzSterownik();
    }
    EXPECT_EQ(login(), 2);  // a receipt is open
    {
        auto names = journal_names();
        EXPECT_EQ(std::count(names.begin(), names.end(), "ZalogujKasjera"), 0);
    }
    {
        auto lock = fis::lock_state();
        fis::ZwolnijSterownik();
    }
    EXPECT_EQ(login(), 0);
    EXPECT_EQ(device().station, "K1");
    EXPECT_EQ(device().cashier, "OP");
}

// Posnet decides at every initialisation; only its low byte counts.
TEST_F(Workstation, BackEndSwitchesBetweenCalls) {
    legacy_printer();
    ASSERT_EQ(fiskalny(), 0);
    EXPECT_EQ(journal().front().name, "FP_GETSTATUS");
    set_hkcu(kObjectKey, "Posnet", "1");
    EXPECT_EQ(fiskalny(), 0);
    EXPECT_EQ(journal_names().back(), "release");
    auto has = [&](const char* name) {
        auto names = journal_names();
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    EXPECT_TRUE(has("TestReady"));
    std::string station = "K2", op = "OB";
    std::vector<Arg> a;
    a.push_back(Arg::ref(station));
    a.push_back(Arg::ref(op));
    EXPECT_EQ(fis("DF_ZALOGUJ@FRSCRSC", std::move(a)).i, 0);
    EXPECT_TRUE(has("ZalogujKasjera"));
    set_hkcu(kObjectKey, "Posnet", "256");
    fe::reset(paths);
    EXPECT_EQ(fiskalny(), 0);
    EXPECT_EQ(journal_names().front(), "FP_GETSTATUS");
    EXPECT_FALSE(has("TestReady"));
    std::vector<Arg> b;
    b.push_back(Arg::ref(station));
    b.push_back(Arg::ref(op));
    EXPECT_EQ(fis("DF_ZALOGUJ@FRSCRSC", std::move(b)).i, 0);
    EXPECT_EQ(journal_names().back(), "FP_LOGIN");
}

// The back-end is chosen when the driver is opened: a changed set-up counts from the
// next initialisation on, never in the middle of the procedures that follow one.
TEST_F(Workstation, BackEndStaysChosenUntilTheNextInitialisation) {
    auto log_in = [&] {
        std::string station = "K3", op = "OP";
        std::vector<Arg> a;
        a.push_back(Arg::ref(station));
        a.push_back(Arg::ref(op));
        EXPECT_EQ(fis("DF_ZALOGUJ@FRSCRSC", std::move(a)).i, 0);
        return journal_names().back();
    };
    legacy_printer();
    object_printer();
    set_hkcu(kObjectKey, "Posnet", "0");
    ASSERT_EQ(fiskalny(), 0);
    set_hkcu(kObjectKey, "Posnet", "1");
    EXPECT_EQ(log_in(), "FP_LOGIN");
    EXPECT_EQ(fis("DFPOBIERZNUMEROSTATNIEGOPARAGONU@F").i, 0);  // the object is not asked
    EXPECT_NE(journal_names().back(), "release");
    ASSERT_EQ(fiskalny(), 0);
    set_hkcu(kObjectKey, "Posnet", "0");
    EXPECT_EQ(log_in(), "release");  // the object logged in and was let go
    const auto names = journal_names();
    EXPECT_NE(std::find(names.begin(), names.end(), "ZalogujKasjera"), names.end());
}

TEST_F(Workstation, LegacyReportListAndDisplay) {
    legacy_printer();
    printer("display-kind", "2");
    printer("display-width", "40");
    ASSERT_EQ(fiskalny(), 0);
    auto lock = fis::lock_state();
    const auto& s = fis::state();
    EXPECT_EQ(s.StanSterownika, fis::kReady);
    ASSERT_EQ(s.ListaRaportow.size(), device().reports.size());
    EXPECT_EQ(s.ListaRaportow[0].NR, 1);
    EXPECT_EQ(s.ListaRaportow[0].NAZWA, device().reports[0].name);
    EXPECT_EQ(s.WyswietlaczTekstowy, 1);
    EXPECT_EQ(s.RodzajWyswietlacza, 2);
    EXPECT_EQ(s.SzerokoscWyswietlacza, 40);
}

// Inside a receipt the initialisation marks the object printer inactive; the session can
// still be cancelled and ended, and the printer is active again afterwards.
TEST_F(Workstation, SessionOpenedDuringInitialisationCanBeEnded) {
    object_printer();
    ASSERT_EQ(fiskalny(), 0);
    {
        auto lock = fis::lock_state();
        fis::OtworzSterownik();
        EXPECT_TRUE(fis::state().ObiektSesji);
    }
    EXPECT_EQ(fis("DFNOWYPARAGON@FSBOSB", [] {
                  std::vector<Arg> a;
                  a.push_back(Arg("Nr 1"));
                  a.push_back(Arg::omitted());
                  return a;
              }()).i,
              0);
    EXPECT_TRUE(device().receipt_open);
    EXPECT_EQ(fiskalny(), 2);
    {
        auto lock = fis::lock_state();
        EXPECT_EQ(fis::gate(fis::StateTest::InsideReceipt), fis::kNotActive);
        ASSERT_TRUE(fis::may_cancel());
        fis::DFANULUJPARAGON();
        fis::ZwolnijSterownik();
        EXPECT_EQ(fis::state().StanSterownika, fis::kReady);
        EXPECT_FALSE(fis::state().ObiektSesji);
    }
    EXPECT_FALSE(device().receipt_open);
    EXPECT_EQ(fiskalny(), 0);
}

// The driver-object family: its codes for a missing object, a COM failure and the
// method's own answer.
TEST_F(Workstation, DriverObjectCodes) {
    object_printer();
    auto login = [&] {
        std::string station = "K1", op = "OP";
        std::vector<Arg> a;
        a.push_back(Arg::ref(station));
        a.push_back(Arg::ref(op));
        return fis("DFZALOGUJ@FRSCRSC", std::move(a)).i;
    };
    struct Case {
        const char* fault;
        int answer;
        bool login_called;
        yeb::ULONG message;
    } cases[] = {
        {nullptr, 0, true, 0},
        {"create missing", 100, false, 30416},
        {"create com-error 0x80070005 Odmowa", 100, false, 30416},
        {"create none", 101, false, 0},
        {"PUT_Stanowisko com-error 7 Zle", 102, false, 30416},
        {"PUT_Operator com-error 7 Zle", 103, false, 30416},
        {"ZalogujKasjera com-error 7 Zle", 104, true, 30416},
        {"ZalogujKasjera refuse 17", 17, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault ? c.fault : "none");
        fe::reset(paths);
        fe::clear_faults(paths);
        presenter->clear();
        if (c.fault) fault(c.fault);
        EXPECT_EQ(login(), c.answer);
        auto names = journal_names();
        EXPECT_EQ(std::find(names.begin(), names.end(), "ZalogujKasjera") != names.end(), c.login_called);
        EXPECT_EQ(device().objects_created, device().objects_released);
        std::vector<yeb::ULONG> m = shown();
        EXPECT_EQ(m.empty() ? 0u : m.front(), c.message);
    }
    // The 30416 text: the number, a blank and the description.
    fe::reset(paths);
    fe::clear_faults(paths);
    presenter->clear();
    fault("TestReady com-error 0x80004005 Awaria drukarki");
    EXPECT_EQ(fis("DFSPRAWDZDRUKARKE@F").i, 102);
    ASSERT_EQ(presenter->shown().size(), 1u);
    EXPECT_EQ(presenter->shown()[0].args[0], "-2147467259 Awaria drukarki");
}

TEST_F(Workstation, SessionProceduresNeedTheSessionObject) {
    object_printer();
    ASSERT_EQ(fiskalny(), 0);
    fe::reset(paths);
    auto seven = [] {
        std::vector<Arg> a;
        for (const char* t : {"Chleb", "1", "szt", "3.49", "A", "3.49"}) a.push_back(Arg(t));
        a.push_back(Arg::omitted());
        return a;
    };
    EXPECT_EQ(fis("DFDODAJPOZYCJE@FSBSBSBSBSBSBOSB", seven()).i, 111);
    auto three = [] {
        std::vector<Arg> a;
        for (const char* t : {"1", "2", "3.00"}) a.push_back(Arg(t));
        return a;
    };
    EXPECT_EQ(fis("DFDODAJPLATNOSC@FSBSBSB", three()).i, 143);
    EXPECT_EQ(fis("DFZWROCKAUCJE@FSBSBSB", three()).i, 131);
    EXPECT_EQ(fis("DFDODAJKAUCJE@FSBSBSB", three()).i, 141);
    std::vector<Arg> total;
    total.push_back(Arg("3.49"));
    EXPECT_EQ(fis("DFZAMKNIJPARAGON@FSB", std::move(total)).i, 121);
    EXPECT_TRUE(journal().empty());  // nothing was created

    // Inside a receipt: lines with the discount rule, the identifier at 21 characters.
    yeb::shared::Grupa_konfiguracji::update([](auto& g) {
        g.OperatorNaDrukarce = "KASJER1";
        g.TekstNaParagonie = 1;
        g.IdentyfikatorNaParagonie = 1;
    });
    {
        auto lock = fis::lock_state();
        fis::OtworzSterownik();
    }
    fault("PUT_Operator com-error 9 Operator");
    std::vector<Arg> open;
    open.push_back(Arg("Paragon nr 7"));
    open.push_back(Arg("ID-1"));
    EXPECT_EQ(fis("DFNOWYPARAGON@FSBOSB", std::move(open)).i, 0);  // a refused operator does not stop it
    EXPECT_EQ(shown(), std::vector<yeb::ULONG>{30416});
    fe::State d = device();
    EXPECT_TRUE(d.receipt_open);
    EXPECT_EQ(d.receipt_text, "Paragon nr 7");
    for (const auto& e : journal()) {
        if (e.name == "NowyParagon") {
            EXPECT_EQ(e.args.at(1).value, "ID-1" + std::string(17, ' '));
        }
    }
    EXPECT_EQ(fis("DFDODAJPOZYCJE@FSBSBSBSBSBSBOSB", seven()).i, 0);
    EXPECT_EQ(journal().back().args.at(6).value, "0" + std::string(29, ' '));

    // The last receipt's number inside a receipt keeps the session's object.
    EXPECT_EQ(fis("DFPOBIERZNUMEROSTATNIEGOPARAGONU@F").i, 0);
    std::vector<Arg> close;
    close.push_back(Arg("3.49"));
    EXPECT_EQ(fis("DFZAMKNIJPARAGON@FSB", std::move(close)).i, 0);
    EXPECT_EQ(device().receipts, 1);
    EXPECT_EQ(fis("DFPOBIERZNUMEROSTATNIEGOPARAGONU@F").i, 1);

    // A payment that raises a COM error is never answered as accepted.
    fault("DodajPlatnosc com-error 5 Platnosc");
    EXPECT_EQ(fis("DFDODAJPLATNOSC@FSBSBSB", three()).i, 144);
    {
        auto lock = fis::lock_state();
        fis::ZwolnijSterownik();
    }
    // A COM error of a number gives -1, not a number.
    fault("PobierzNumerOstatniejFaktury com-error 5 Brak");
    EXPECT_EQ(fis("DFPOBIERZNUMEROSTATNIEJFAKTURY@F").i, -1);
    EXPECT_EQ(device().objects_created, device().objects_released);
}

TEST_F(Workstation, NumbersAndUniqueNumberOnTheLegacyBackEnd) {
    legacy_printer();
    ASSERT_EQ(fiskalny(), 0);
    EXPECT_EQ(fis("DFPOBIERZNUMEROSTATNIEGORAPORTUDOBOWEGO@F").i, 0);
    EXPECT_EQ(fis("DFZWROCNRUNIKATOWYDRUKARKI@F").text, "");
    set_hkcu(kObjectKey, "Posnet", "1");
    ASSERT_EQ(fiskalny(), 0);
    printer("unique-number", std::string(40, '9'));
    EXPECT_EQ(fis("DFZWROCNRUNIKATOWYDRUKARKI@F").text, std::string(30, '9'));
}

TEST_F(Workstation, DriverQueue) {
    object_printer();
    fis::G_QTSTEROWNIKIDF queue;
    queue.rows.push_back({"stary", "wpis"});
    auto fill = [&](int with_terminals) {
        std::vector<Arg> a;
        a.push_back(Arg::object(&queue));
        a.push_back(Arg(with_terminals));
        return fis("DFPOBIERZKOLEJKESTEROWNIKOW@F16G_QTSTEROWNIKIDFUC", std::move(a)).i;
    };
    printer("drivers", "A~Pierwszy~COM1~9600;TerminalX~Drugi~COM2~9600");
    EXPECT_EQ(fill(0), 0);
    ASSERT_EQ(queue.rows.size(), 1u);
    EXPECT_EQ(queue.rows[0].NazwaWyswietlana, "Pierwszy");
    EXPECT_EQ(queue.rows[0].Sterownik, "A");
    EXPECT_EQ(fill(1), 0);
    ASSERT_EQ(queue.rows.size(), 2u);
    EXPECT_EQ(queue.rows[1].Sterownik, "TerminalX");
    // Pieces without "~" are skipped; terminals only when asked for.
    printer("driver-list", "A~Pierwszy;TERMINAL1~T;bez tyldy");
    EXPECT_EQ(fill(0), 0);
    ASSERT_EQ(queue.rows.size(), 1u);
    EXPECT_EQ(queue.rows[0].NazwaWyswietlana, "Pierwszy");
    EXPECT_EQ(queue.rows[0].Sterownik, "A");
    EXPECT_EQ(fill(1), 0);
    EXPECT_EQ(queue.rows.size(), 2u);
    fault("create none");
    EXPECT_EQ(fill(1), 101);
    EXPECT_TRUE(queue.rows.empty());
}

}  // namespace
