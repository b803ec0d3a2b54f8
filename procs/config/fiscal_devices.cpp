/*
 * Connects the fiscal settings windows with two sources: functions exported by the fiscal library,
 * which is loaded once and kept for the process, and a COM driver object created anew for each
 * query. Answers arrive as a filled queue or as text separated by ";" and are turned into plain
 * structs and vectors. The remaining functions translate between the windows' choices and the
 * stored codes, and build or split the driver configuration text.
 */
#include "procs/config/fiscal_devices.hpp"

#include <dlfcn.h>

#include <charconv>
#include <filesystem>
#include <mutex>

#include "platform/com/com.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/text/fixed.hpp"
#include "platform/ui/window_hooks.hpp"
#include "procs/exports.hpp"

namespace yeb::config {

namespace {

std::vector<std::string> split(std::string_view text, char sep) {
    std::vector<std::string> parts;
    // Empty text gives no parts at all, while "COM1;" gives two, "COM1" and an empty one.
    if (text.empty()) return parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(sep, start);
        parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return parts;
}

LONG number_of(std::string_view s) {
    s = text::clip(s);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    LONG v = 0;
    // Reading stops at the first character that is not a digit, so "9600 bps" gives 9600. Text
    // without a leading number, or a number too large for LONG, leaves `v` at 0. Leading spaces
    // are removed above because from_chars does not skip them.
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

void report_com_failure() {
    msg::YEBERR(30416, std::to_string(com::CCERRNUMBER()) + " " + std::string(text::clip(com::CCERRDESCRIPTION())));
}

}  // namespace

std::optional<exports::ExportTable> fiscal_library() {
    static std::mutex mu;
    static std::optional<exports::ExportTable> table;
    // Held during the load as well, so two threads asking at once cannot both load the library.
    std::lock_guard lock(mu);
    if (table) return table;
    Dl_info info{};
    // The address of this very function leads to the file it was loaded from; resolving links then
    // gives the real folder in which the fiscal library is looked for.
    if (::dladdr(reinterpret_cast<void*>(&fiscal_library), &info) == 0 || info.dli_fname == nullptr)
        return std::nullopt;
    std::error_code ec;
    auto self = std::filesystem::canonical(info.dli_fname, ec);
    if (ec) return std::nullopt;
    std::string path = (self.parent_path() / "libyeb_fis.so").string();
    table = exports::ExportTable::load(path, "yeb_fis_exports", nullptr);
    return table;
}

std::vector<FlowControl> flow_controls() {
    auto& t = ui::translator();
    return {{t.translate_text("Ustawienia systemowe"), "System"},
            {"Xon/Xoff", "XOnXOff"},
            {"RTS", "RequestToSend"},
            {"RTS i Xon/Xoff", "RequestToSendXOnXOff"},
            {t.translate_text("Brak"), "None"}};
}

const FlowControl& flow_control_of(const std::vector<FlowControl>& list, std::string_view code) {
    for (const auto& f : list)
        if (f.code == code) return f;
    // `list` must not be empty, and the result refers into it, so the caller has to keep the list
    // alive as long as the choice is used.
    return list.front();
}

fiscal_driver::G_QTSTEROWNIKIDF fiscal_driver_list(bool with_terminals) {
    fiscal_driver::G_QTSTEROWNIKIDF queue;
    auto fis = fiscal_library();
    if (!fis) return queue;
    const yeb_export* e = fis->find("DFPOBIERZKOLEJKESTEROWNIKOW@F16G_QTSTEROWNIKIDFUC");
    if (e == nullptr) return queue;
    std::vector<exports::Arg> args;
    // The queue is handed over by address for the export to fill; the call's own result is not
    // checked, so a failed call returns whatever the queue holds.
    args.push_back(exports::Arg::object(&queue));
    args.push_back(exports::Arg(with_terminals ? 1 : 0));
    exports::call(*e, args);
    return queue;
}

std::optional<std::string> driver_of(const fiscal_driver::G_QTSTEROWNIKIDF& list, std::string_view display) {
    // When two drivers share a display name, the first in the list wins.
    for (const auto& r : list.rows)
        if (text::clip(r.NazwaWyswietlana) == text::clip(display)) return std::string(text::clip(r.Sterownik));
    return std::nullopt;
}

std::optional<ModelParameters> model_parameters(const std::string& driver, bool with_ports) {
    com::Instance o = com::CCCREATEINSTANCE(fiscal_driver::kProgId, fiscal_driver::kInterface);
    if (!o) {
        // Without a pending COM error the missing object is passed on silently as nullopt.
        if (com::CCCATCH(0)) report_com_failure();
        return std::nullopt;
    }
    ModelParameters m;
    // Set by `ask` on a COM error; from then on no further question is asked.
    bool failed = false;
    auto ask = [&](std::string_view method) -> std::string {
        com::Variant v = o.call(method, {com::Variant(driver)});
        if (com::CCCATCH(0)) {
            failed = true;
            return {};
        }
        return v.as_string();
    };
    if (with_ports) {
        for (const auto& p : split(ask("ZwrocObslugiwanePorty"), ';'))
            if (!failed) m.ports.push_back(text::cut(text::cut(p, 255), 20));
    }
    // Speeds are skipped when ports were wanted and none came, so such a model returns with both
    // lists empty.
    if (!failed && (!with_ports || !m.ports.empty()))
        for (const auto& s : split(ask("ZwrocPredkosciPortow"), ';'))
            if (!failed) m.speeds.push_back(number_of(s));
    // One message covers either question, and ports read before a failed speed query are still
    // returned.
    if (failed) report_com_failure();
    o.release();
    return m;
}

std::string driver_configuration(std::string_view port, LONG speed, std::string_view handshake) {
    std::string out;
    auto add = [&](std::string_view key, std::string_view value) {
        // Skipping before the comma is added keeps separators right: COM2, speed 0 and None give
        // "port=COM2,handshake=None".
        if (value.empty()) return;
        if (!out.empty()) out += ',';
        out += key;
        out += value;
    };
    add("port=", text::clip(port));
    add("baudrate=", speed != 0 ? std::to_string(speed) : std::string());
    add("handshake=", text::clip(handshake));
    return out;
}

std::string ROZBIJKONFIGURACJESTEROWNIKA(std::string klucz, std::string konfiguracja) {
    // An empty key would be found at position 0 and return the whole first part.
    if (klucz.empty()) return {};
    const std::size_t at = konfiguracja.find(klucz);
    if (at == std::string::npos) return {};
    // The key has to include its "=": in "port=COM2,baudrate=9600" the key "baudrate=" is found at
    // 10, so the value starts at 19 and runs to the end as "9600".
    const std::size_t from = at + klucz.size();
    const std::size_t comma = konfiguracja.find(',', from);
    return konfiguracja.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
}

}  // namespace yeb::config

YEB_PROC_EXPORT("ROZBIJKONFIGURACJESTEROWNIKA@FSBSB", yeb::config::ROZBIJKONFIGURACJESTEROWNIKA)
