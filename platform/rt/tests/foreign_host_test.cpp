// The platform library's thread state uses the initial-exec TLS model, which needs room in
// the static TLS block when a host that does not link the library loads it (as the ERP's
// own host loads the product libraries, and they bring the platform with them). This
// binary does not link it: it loads it and uses its thread state, on the main thread and
// on a thread that was running before the load.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <future>
#include <thread>

namespace {

TEST(ForeignHost, LoadsThePlatformLibraryAndReachesItsThreadState) {
    std::promise<void> loaded;
    std::promise<std::int32_t> number_there;
    std::thread earlier([&] {
        loaded.get_future().wait();
        auto* fn = reinterpret_cast<std::int32_t (*)()>(dlsym(RTLD_DEFAULT, "_ZN3yeb2rt13thread_numberEv"));
        number_there.set_value(fn ? fn() : -1);
    });
    void* h = dlopen(YEB_PLATFORM_LIB, RTLD_NOW | RTLD_GLOBAL);
    loaded.set_value();
    auto there = number_there.get_future();
    earlier.join();
    ASSERT_NE(h, nullptr) << dlerror();
    auto* thread_number = reinterpret_cast<std::int32_t (*)()>(dlsym(h, "_ZN3yeb2rt13thread_numberEv"));
    ASSERT_NE(thread_number, nullptr);
    const std::int32_t here = thread_number();
    EXPECT_GT(here, 0);
    EXPECT_EQ(thread_number(), here);
    const std::int32_t other = there.get();
    EXPECT_GT(other, 0);
    EXPECT_NE(other, here);
}

}  // namespace
