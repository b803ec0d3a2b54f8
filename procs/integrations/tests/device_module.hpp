// Tests: a simulated component's module registered with our COM stand-in, as a user
// installs it. The module's classes are registered again each time: a fake that an
// earlier test registered under the same ProgID took the registration with it.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "platform/com/com.hpp"

namespace yeb::integrations::testing {

inline void register_device_module(const char* path) {
    com::load_module(path);
    void* h = ::dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(h, nullptr) << path;
    reinterpret_cast<com::ModuleInit*>(::dlsym(h, com::kModuleInitName))();
    ::dlclose(h);  // only the reference taken here
}

}  // namespace yeb::integrations::testing
