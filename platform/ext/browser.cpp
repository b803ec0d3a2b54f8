/*
 * Checks the address first, then tries the desktop's opener and falls back to printing, so an
 * accepted address yields 1 whichever way it went.
 */
#include "platform/ext/browser.hpp"

#include <cctype>
#include <cstdio>
#include <iostream>

#include "platform/os/env.hpp"
#include "platform/os/process.hpp"

namespace yeb::ext {

namespace {

// Only s is folded to lower case, so the prefix must be given in lower case.
bool starts_with_nocase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

bool has_desktop() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (auto v = os::get_env(name); v && !v->empty()) return true;
    return false;
}

}  // namespace

bool is_web_address(std::string_view a) {
    std::size_t rest = 0;
    if (starts_with_nocase(a, "https://")) rest = 8;
    else if (starts_with_nocase(a, "http://")) rest = 7;
    else return false;
    if (a.size() == rest) return false;
    for (char c : a) {
        const auto u = static_cast<unsigned char>(c);
        // Refuses blanks, control characters and DEL; bytes above 0x7F pass.
        if (u <= 0x20 || u == 0x7F) return false;
    }
    return true;
}

std::string url_opener_program() {
    if (auto v = os::get_env("YEB_URL_OPENER"); v && !v->empty() && v->front() == '/') return *v;
    return "/usr/bin/xdg-open";
}

BYTE WYWOLAJURL(BYTE, LONG, std::string_view address) {
    if (!is_web_address(address)) return 0;
    const std::string a(address);
    // Without a desktop the && stops before any process is started.
    if (has_desktop() && os::start_detached(url_opener_program(), {a}) == os::StartResult::started) return 1;
    std::cout << "Otwórz w przeglądarce: " << a << std::endl;
    return 1;
}

}  // namespace yeb::ext
