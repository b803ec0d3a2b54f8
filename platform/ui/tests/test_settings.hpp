// Tests keep the per-user settings store in a folder of their own process.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace yeb::ui::testing {

inline void fresh_settings() {
    const char* tmp = std::getenv("YEB_TEST_TMP");
    std::filesystem::path home = std::filesystem::path(tmp ? tmp : "/tmp") / ("ui-home-" + std::to_string(::getpid()));
    std::filesystem::remove_all(home);
    ::setenv("YEB_HOME", home.c_str(), 1);
}

}  // namespace yeb::ui::testing
