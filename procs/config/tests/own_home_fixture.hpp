// A test with folders of its own for the current user and the machine (registry hives,
// settings store, known databases) and a scripted message presenter that records the
// messages shown by number.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/testing/company_db.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/os/env.hpp"
#include "platform/rt/globals.hpp"

namespace yeb::config::testing {

class OwnHome : public ::testing::Test {
protected:
    std::string dir;
    std::shared_ptr<msg::ScriptedPresenter> presenter = std::make_shared<msg::ScriptedPresenter>();
    void SetUp() override {
        namespace fs = std::filesystem;
        dir = db::testing::test_folder() + "/home-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir + "/home");
        fs::create_directories(dir + "/machine");
        os::set_env("YEB_HOME", dir + "/home");
        os::set_env("YEB_MACHINE_DIR", dir + "/machine");
        rt::QZAPIACTIVE = 0;
        msg::set_presenter(presenter);
    }
    void TearDown() override {
        msg::set_presenter(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::vector<ULONG> shown() {
        std::vector<ULONG> out;
        for (const auto& m : presenter->shown()) out.push_back(m.number);
        return out;
    }
};

}  // namespace yeb::config::testing
