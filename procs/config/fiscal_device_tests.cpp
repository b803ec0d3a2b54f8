/*
 * Tests fiscal printers by two routes: a legacy driver library loaded separately for each call,
 * and a check exported by the fiscal library. Both printer tests first put settings into the
 * registry through TemporaryValues, then call the driver, so that object has to live until the
 * call has returned. The originals are kept in the registry under one marker key, not in memory,
 * which lets the same restore routine serve a normal end and a start after a killed process.
 * Because that marker is shared, creating a second TemporaryValues while a test runs would undo
 * the first one's settings.
 */
#include "procs/config/fiscal_device_tests.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/msg/message_service.hpp"
#include "platform/os/dynlib.hpp"
#include "platform/store/registry.hpp"
#include "platform/text/cp1250.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/utf8.hpp"
#include "platform/ui/window_hooks.hpp"
#include "shared/fiscal_driver.hpp"

namespace yeb::config {

namespace {

using store::Hive;
constexpr const char* kUnavailable =
    "Wybrana drukarka nie jest dostępna. Zapisanie danych do kanału wirtualnego nie powiodło się. Jeśli został "
    "wybrany sterownik terminalowy, korzystaj z oprogramowania przez pulpit zdalny.";
constexpr const char* kUnavailableCause = "Wybrana drukarka nie jest dostępna w systemie Windows.";
constexpr const char* kUnavailableRemedy = "Sprawdź czy wybrana drukarka jest obecna na liście drukarek systemu Windows.";

// Guards g_hook, which is set and read through separate functions.
std::mutex g_hook_mu;
std::function<void()> g_hook;

std::string tr(const char* t) { return ui::translator().translate_text(t); }

// A text for the driver: windows-1250 in a zeroed buffer of `width` bytes, NUL-ended.
std::vector<char> driver_text(std::string_view utf8, std::size_t width) {
    // One byte more than `width`, all zero. The loop stops at width - 1 characters, so with a
    // width of 20 at most 19 are written and bytes 19 and 20 stay NUL.
    std::vector<char> buf(width + 1, '\0');
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < utf8.size() && n + 1 < width; ++n) {
        const int b = text::cp1250_byte(text::next_char(utf8, pos));
        // A negative code means windows-1250 has no such character; "?" keeps one byte per
        // character, so positions on the display do not shift.
        buf[n] = static_cast<char>(b < 0 ? '?' : b);
    }
    return buf;
}
std::string from_driver(const char* buf, std::size_t width) {
    // The search for the NUL is bounded, so a field the driver filled to its last byte is still
    // read correctly.
    return text::cp1250_to_utf8(std::string_view(buf, ::strnlen(buf, width)));
}

// One entry point of the driver at `path`, the library loaded for the call and freed after.
template <class F, class Call>
bool with_entry(const std::string& path, const char* name, Call call) {
    // The same shortened path is used for loading and in both messages.
    const std::string p = text::cut(text::clip(path), 256);
    auto lib = os::Library::open_trusted(p);
    if (!lib) {
        msg::YEBERR(1021, p);
        return false;
    }
    F* fn = lib->bind<F>(name);
    if (fn == nullptr) {
        msg::YEBERR(1022, name, p);
        return false;
    }
    // `fn` points into the library, which is unloaded when `lib` goes out of scope here, so `call`
    // must finish its work with it and not keep it.
    return call(fn);
}

// A value that is missing and one that cannot be read both give nullopt, so callers have a single
// case to handle.
std::optional<std::string> read(const std::string& key, const std::string& name) {
    try {
        auto v = store::get_value(Hive::CurrentUser, key, name);
        if (!v) return std::nullopt;
        return v->text();
    } catch (const store::StoreError&) {
        return std::nullopt;
    }
}

// The values a test changes, each first kept in the marker, all put back when it ends.
class TemporaryValues {
public:
    // Leftovers go back before the first set(); otherwise set() would record a killed test's
    // temporary value as the original.
    TemporaryValues() { restore_interrupted_tests(); }
    ~TemporaryValues() { restore_interrupted_tests(); }
    // A copy would put the values back when it was destroyed, while the first object's test might
    // still be running.
    TemporaryValues(const TemporaryValues&) = delete;
    TemporaryValues& operator=(const TemporaryValues&) = delete;

    void set(const std::string& key, const std::string& name, const std::string& value) {
        // Entries are numbered from 1 in the order of the changes, which is what the restore later
        // sorts by.
        const std::string entry = std::string(kInterruptedTestKey) + "\\" + std::to_string(++count_);
        const auto was = read(key, name);
        // The backup is written in full before the value itself changes, so a process killed at
        // any point between leaves the original either untouched or recorded.
        store::SAVEINREGISTRY(entry, "Klucz", key, store::HKEY_CURRENT_USER);
        store::SAVEINREGISTRY(entry, "Nazwa", name, store::HKEY_CURRENT_USER);
        // A missing value is stored as empty text here; "Byla" is what tells it apart from a value
        // that existed and was empty.
        store::SAVEINREGISTRY(entry, "Dane", was.value_or(""), store::HKEY_CURRENT_USER);
        // Written last: an entry without it was never acted on.
        store::SAVEINREGISTRY(entry, "Byla", was ? "1" : "0", store::HKEY_CURRENT_USER);
        store::SAVEINREGISTRY(key, name, value, store::HKEY_CURRENT_USER);
    }
    // While the temporary values are in place.
    static void in_place() {
        // The hook is copied under the lock and run outside it, so it may itself call
        // set_device_test_hook without a deadlock.
        std::function<void()> hook;
        {
            std::lock_guard lock(g_hook_mu);
            hook = g_hook;
        }
        if (hook) hook();
    }

private:
    int count_ = 0;
};

}  // namespace

void set_device_test_hook(std::function<void()> hook) {
    std::lock_guard lock(g_hook_mu);
    g_hook = std::move(hook);
}

void restore_interrupted_tests() {
    std::vector<std::string> entries;
    try {
        if (!store::key_exists(Hive::CurrentUser, kInterruptedTestKey)) return;
        entries = store::sub_keys(Hive::CurrentUser, kInterruptedTestKey);
    } catch (const store::StoreError&) {
        return;
    }
    // The last change first, so that a value changed twice ends as it first was.
    std::sort(entries.begin(), entries.end(), [](const std::string& a, const std::string& b) {
        // Compared as numbers: as text, "9" would come before "10" in descending order and undo
        // the changes in the wrong sequence.
        return std::strtol(a.c_str(), nullptr, 10) > std::strtol(b.c_str(), nullptr, 10);
    });
    for (const auto& e : entries) {
        const std::string entry = std::string(kInterruptedTestKey) + "\\" + e;
        const auto existed = read(entry, "Byla");
        if (!existed) continue;
        const std::string key = read(entry, "Klucz").value_or(""), name = read(entry, "Nazwa").value_or("");
        if (key.empty()) continue;
        try {
            // "1" writes the saved text back; anything else means the test created the value, so
            // it is removed.
            if (*existed == "1") store::set_text(Hive::CurrentUser, key, name, read(entry, "Dane").value_or(""));
            else store::delete_value(Hive::CurrentUser, key, name);
        } catch (const store::StoreError&) {
            return;  // the marker stays for the next start
        }
    }
    try {
        // The marker goes only after the loop has passed every entry, since it holds the only copy
        // of the originals.
        store::delete_key(Hive::CurrentUser, kInterruptedTestKey);
    } catch (const store::StoreError&) {
    }
}

std::optional<workstation::DriverInfo> SterownikFP_PobierzInfo(const std::string& path) {
    using namespace fiscal_driver;
    // The extra zero byte in each buffer lies beyond the width told to the driver, so the texts
    // stay terminated.
    char name[kWInfoName + 1] = {}, version[kWInfoVersion + 1] = {}, type[kWInfoType + 1] = {};
    const bool ok = with_entry<FP_DRIVERINFO_t>(path, "FP_DRIVERINFO", [&](FP_DRIVERINFO_t* f) {
        // The driver's own result is not looked at; nullopt comes only from a failed load or a
        // missing entry point.
        f(kWInfoName, name, kWInfoVersion, version, kWInfoType, type);
        return true;
    });
    if (!ok) return std::nullopt;
    return workstation::DriverInfo{from_driver(name, kWInfoName), from_driver(version, kWInfoVersion),
                                   from_driver(type, kWInfoType)};
}

std::optional<ULONG> SterownikFP_PobierzStatus(const std::string& path) {
    std::uint32_t status = 0;
    // `ok` says that the entry point was reached, `answered` that the driver returned 0; the
    // status counts only when both hold.
    bool answered = false;
    const bool ok = with_entry<FP_GETSTATUS_t>(path, "FP_GETSTATUS", [&](FP_GETSTATUS_t* f) {
        answered = f(&status) == 0;
        return true;
    });
    if (!ok || !answered) return std::nullopt;
    return status;
}

bool SterownikFP_PokazWyswietlacz(const std::string& path, const std::string& line1) {
    using namespace fiscal_driver;
    // The buffers are built before the library is loaded and outlive the call; lines two and three
    // are blank.
    const auto l1 = driver_text(line1, kWDisplay), l2 = driver_text("", kWDisplay), l3 = driver_text("", kWDisplay);
    bool answered = false;
    const bool ok = with_entry<FP_SHOWDISPLAY_t>(path, "FP_SHOWDISPLAY", [&](FP_SHOWDISPLAY_t* f) {
        answered = f(kWDisplay, l1.data(), kWDisplay, l2.data(), kWDisplay, l3.data()) == 0;
        return true;
    });
    return ok && answered;
}

TestResult TestujDrukarkeFP(const std::string& path, LONG port, const std::string& version) {
    TestResult r{tr(kNoConnection), false};
    TemporaryValues temp;
    temp.set(kLegacyFiscalKey, "Port", "COM" + std::to_string(port));
    TemporaryValues::in_place();
    // The display is tried only after the status was answered, so (1) in the text points to the
    // status call and (2) to the display call.
    if (!SterownikFP_PobierzStatus(path)) {
        r.text = tr("Błąd przesyłania danych (1)");
    } else if (!SterownikFP_PokazWyswietlacz(path, tr("YEB QZ wer. ") + text::cut(version, 10))) {
        r.text = tr("Błąd przesyłania danych (2)");
    } else {
        r = {tr(kConnected), true};
    }
    return r;
}

TestResult TestujDrukarkeDF(const workstation::DriverObject& tab) {
    TemporaryValues temp;
    // With no model chosen the registry is left alone, and the printer is tested with the settings
    // already stored there.
    if (!text::clip(tab.model).empty()) {
        temp.set(kDriverObjectKey, "Nazwa", std::string(text::clip(tab.driver)));
        temp.set(kDriverObjectKey, "NazwaWyswietlana", std::string(text::clip(tab.model)));
        // A speed text that is not a number converts to 0, which leaves the baudrate part out of
        // the configuration.
        temp.set(kDriverObjectKey, "Konfiguracja",
                 driver_configuration(tab.port, std::strtol(tab.speed.c_str(), nullptr, 10), tab.handshake));
    }
    TemporaryValues::in_place();
    // Any value but 0 would do: a missing library, a missing export or a failed call leaves it
    // unchanged and ends in the "no connection" branch.
    BYTE answer = 100;
    if (auto fis = fiscal_library()) {
        if (const yeb_export* e = fis->find("DFSPRAWDZDRUKARKE@F")) {
            std::vector<exports::Arg> none;
            auto c = exports::call(*e, none);
            if (c.ok()) answer = static_cast<BYTE>(c.i);
        }
    }
    if (answer == 0) return {tr(kConnected), true};
    msg::YEBERR(30414, tr("Brak połączenia z drukarką.") + " \r\n" + tr(kUnavailable), tr(kUnavailableCause),
                tr(kUnavailableRemedy));
    return {tr(kNoConnection), false};
}

std::optional<ModelParameters> PobierzParametrySterownikaDF(const std::string& driver) {
    auto p = model_parameters(driver, true);
    // A failed port query also leaves `ports` empty, so message 30416 can be followed by this one.
    // The result is returned even then, with an empty list.
    if (p && p->ports.empty()) msg::YEBERR(30414, tr(kUnavailable), tr(kUnavailableCause), tr(kUnavailableRemedy));
    return p;
}

bool SprawdzDrukarkeSieciowa() {
    auto get = [](const char* name, std::size_t width) {
        return std::string(text::clip(text::cut(read(kDriverObjectKey, name).value_or(""), width)));
    };
    // The expected driver name is exactly 25 characters long, so the width of 25 just holds it; a
    // smaller one would make the comparison fail every time.
    return !get("AdresSerwera", 50).empty() && !get("PortTCP", 50).empty() &&
           get("NazwaSterownikaSieciowego", 25) == kNetworkDriverName;
}

}  // namespace yeb::config
