/*
 * Reads and changes environment variables under one process-wide lock. Readers share it and
 * writers hold it alone, but it covers only callers of these functions. Names are checked before
 * the lock is taken.
 */
#include "platform/os/env.hpp"

#include <cstdlib>
#include <mutex>
#include <shared_mutex>

namespace yeb::os {
namespace {

std::shared_mutex& env_mutex() {
    // A local static is ready even when another file's static initialiser calls in early.
    static std::shared_mutex m;
    return m;
}

bool valid_name(std::string_view name) {
    return !name.empty() && name.find('=') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

}  // namespace

std::optional<std::string> get_env(std::string_view name) {
    if (!valid_name(name)) return std::nullopt;
    std::shared_lock lock(env_mutex());
    const char* v = std::getenv(std::string(name).c_str());
    if (v == nullptr) return std::nullopt;
    // Copied while the lock is still held, since a later setenv may replace the storage v points
    // to.
    return std::string(v);
}

bool set_env(std::string_view name, std::string_view value) {
    if (!valid_name(name) || value.find('\0') != std::string_view::npos) return false;
    std::unique_lock lock(env_mutex());
    return ::setenv(std::string(name).c_str(), std::string(value).c_str(), 1) == 0;
}

bool unset_env(std::string_view name) {
    if (!valid_name(name)) return false;
    std::unique_lock lock(env_mutex());
    return ::unsetenv(std::string(name).c_str()) == 0;
}

}  // namespace yeb::os
