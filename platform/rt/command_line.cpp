/*
 * Keeps the process's parameters in one list behind a mutex. Setting replaces the whole list, and
 * readers get copies, so nothing they hold points into it after the lock is released. Lookups go
 * from the front and the first match wins.
 */
#include "platform/rt/command_line.hpp"

#include <mutex>

namespace yeb::rt {
namespace {

std::mutex g_mu;
std::vector<std::string> g_args;

// Folds only a to z; other bytes, such as those of accented UTF-8 letters, must be equal.
bool iequal_ascii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace

void set_command_line(std::vector<std::string> args) {
    std::lock_guard lock(g_mu);
    g_args = std::move(args);
}

std::vector<std::string> command_line() {
    std::lock_guard lock(g_mu);
    return g_args;
}

std::string command_parameter(std::string_view name) {
    std::lock_guard lock(g_mu);
    for (const auto& a : g_args) {
        std::string_view v(a);
        // The name asked for decides the mode: "/ver" finds "/VER" but not "/VER=1".
        if (!name.empty() && (name[0] == '/' || name[0] == '-')) {
            if (iequal_ascii(v, name)) return a;
            continue;
        }
        auto eq = v.find('=');
        if (eq == std::string_view::npos || !iequal_ascii(v.substr(0, eq), name)) continue;
        std::string_view val = v.substr(eq + 1);
        // The length check keeps a lone quote from counting as both ends.
        if (val.size() >= 2 && ((val.front() == '"' && val.back() == '"') ||
                                (val.front() == '\'' && val.back() == '\'')))
            val = val.substr(1, val.size() - 2);
        return std::string(val);
    }
    return {};
}

}  // namespace yeb::rt
