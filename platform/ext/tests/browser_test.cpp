// Opening a web address: which addresses are opened, printed without a desktop, and
// handed to the desktop's opener as one argument that no shell reads.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "platform/ext/browser.hpp"
#include "platform/os/env.hpp"

namespace ext = yeb::ext;
namespace os = yeb::os;
namespace fs = std::filesystem;

namespace {

// Gives each test an empty folder of its own and an environment without a desktop, and restores
// the variables afterwards. A test that wants a desktop sets DISPLAY and YEB_URL_OPENER itself.
class Browser : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id in the name keeps test processes running at the same time out of each
        // other's folder.
        dir_ = fs::path(YEB_TEST_BUILD_DIR) / "testtmp" / ("browser_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        for (const char* n : {"DISPLAY", "WAYLAND_DISPLAY", "YEB_URL_OPENER"}) {
            // The old value is kept as an optional, so TearDown can tell a variable that was unset
            // from one that was set to an empty text.
            saved_.emplace_back(n, os::get_env(n));
            os::unset_env(n);
        }
    }
    void TearDown() override {
        for (const auto& [n, v] : saved_) {
            if (v) os::set_env(n, *v);
            else os::unset_env(n);
        }
        fs::remove_all(dir_);
    }
    // An opener that writes each argument it got on a line of its own.
    std::string opener(const fs::path& out, mode_t mode = 0700) {
        const fs::path p = dir_ / "opener";
        // The script writes to a .part file and renames it when complete, so wait_for cannot see
        // the output half written. The temporary stream closes at the end of this statement,
        // before the script can be run.
        std::ofstream(p) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " << out.string()
                         << ".part && mv " << out.string() << ".part " << out.string() << "\n";
        ::chmod(p.c_str(), mode);
        return p.string();
    }
    // The opener runs on its own, so its output may appear after WYWOLAJURL returns. Waits up to
    // 1000 x 10 ms, about 10 seconds; if the file never comes, the result is empty and the
    // comparison in the test fails.
    static std::string wait_for(const fs::path& f) {
        for (int i = 0; i < 1000 && !fs::exists(f); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(f);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(Browser, OnlyWebAddressesAreOpened) {
    // The refused cases cover a missing host, other schemes, a leading option, a blank or line
    // break inside the address, an empty text and a plain path.
    struct Case {
        const char* address;
        bool web;
    } cases[] = {
        {"https://cloud.example/app?a=1&b=2", true}, {"HTTP://cloud.example", true},
        {"https://", false},                        {"file:///etc/passwd", false},
        {"-e https://x", false},                    {"https://x y", false},
        {"https://x\n--new", false},                {"javascript:alert(1)", false},
        {"", false},                                {"/usr/bin/xterm", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ext::is_web_address(c.address), c.web) << c.address;
        // SetUp removed the display variables, so an accepted address is printed instead of
        // opened; a refused one must return 0 and print nothing.
        testing::internal::CaptureStdout();
        EXPECT_EQ(ext::WYWOLAJURL(1, 0, c.address), c.web ? 1 : 0) << c.address;
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed, c.web ? "Otwórz w przeglądarce: " + std::string(c.address) + "\n" : "") << c.address;
    }
}

TEST_F(Browser, TheDesktopsOpenerGetsTheAddressAsOneArgument) {
    const fs::path out = dir_ / "args";
    os::set_env("YEB_URL_OPENER", opener(out));
    os::set_env("DISPLAY", ":99");
    // A shell that read this address would run the touch and leave a file named pwned. ${IFS}
    // stands in for a blank, since an address with a real blank is refused before any opener runs.
    const std::string address = "https://x.example/a?q=$(touch${IFS}pwned);b=`id`&c='\"|d";
    testing::internal::CaptureStdout();
    EXPECT_EQ(ext::WYWOLAJURL(0, 7, address), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The script prints one line per argument, so exactly one line equal to the address shows that
    // it arrived whole and unsplit.
    EXPECT_EQ(wait_for(out), address + "\n");
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_EQ(ext::url_opener_program(), (dir_ / "opener").string());

    // an opener others may change is not run: the address is printed instead
    fs::remove(out);
    // Rewrites the same script, to which YEB_URL_OPENER still points, now with write permission
    // for everyone.
    opener(out, 0777);
    testing::internal::CaptureStdout();
    EXPECT_EQ(ext::WYWOLAJURL(0, 0, "https://x.example"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Otwórz w przeglądarce: https://x.example\n");
    // A relative path in the variable is ignored, and the standard opener is named instead.
    os::set_env("YEB_URL_OPENER", "relative/opener");
    EXPECT_EQ(ext::url_opener_program(), "/usr/bin/xdg-open");
}

}  // namespace
