// Tests of and with a simulated component: its files in a folder of their own for each
// test (its <PREFIX>_STATE there, no inline fault plan), and its CLI run with arguments.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace yeb::simulator::testing {

class ComponentFolder {
public:
    ComponentFolder(const std::string& prefix, const std::string& folder) : prefix_(prefix) {
        const char* tmp = std::getenv("YEB_TEST_TMP");
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        // The process too: the same test may run in two processes at once.
        path_ = std::filesystem::path(tmp ? tmp : "/tmp") / folder / (name + "." + std::to_string(::getpid()));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        ::setenv((prefix_ + "_STATE").c_str(), (path_ / "state").c_str(), 1);
        for (const char* v : {"_JOURNAL", "_FAULTS_FILE", "_FAULTS"}) ::unsetenv((prefix_ + v).c_str());
    }
    ~ComponentFolder() {
        ::unsetenv((prefix_ + "_FAULTS").c_str());
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ComponentFolder(const ComponentFolder&) = delete;
    ComponentFolder& operator=(const ComponentFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The fault plan given inline; "" = none.
    void faults(const std::string& plan) const { ::setenv((prefix_ + "_FAULTS").c_str(), plan.c_str(), 1); }

private:
    std::string prefix_;
    std::filesystem::path path_;
};

// `program args` through the shell; its exit status (-1 when it did not end normally),
// and what it wrote to standard output and error.
inline int run(const std::string& program, const std::string& args, std::string* output = nullptr) {
    FILE* p = ::popen((program + " " + args + " 2>&1").c_str(), "r");
    if (p == nullptr) return -1;
    std::string text;
    char buf[512];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) text.append(buf, n);
    const int rc = ::pclose(p);
    if (output != nullptr) *output = text;
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

}  // namespace yeb::simulator::testing
