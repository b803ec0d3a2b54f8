// The main of every test binary: tests never touch the real user's files, so the
// per-user, machine and temporary folders (screenshots of shown messages land in the
// latter) default to the build folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    const std::string tmp = std::string(YEB_TEST_BUILD_DIR) + "/testtmp";
    setenv("YEB_TEST_TMP", tmp.c_str(), 0);
    setenv("YEB_BUILD_DIR", YEB_TEST_BUILD_DIR, 0);
    setenv("YEB_HOME", (tmp + "/home").c_str(), 0);
    setenv("YEB_MACHINE_DIR", (tmp + "/machine").c_str(), 0);
    setenv("TEMP", (tmp + "/temp").c_str(), 0);
    std::error_code ec;
    std::filesystem::create_directories(std::getenv("TEMP"), ec);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
