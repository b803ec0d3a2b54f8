// The known databases of a user are one file that every process of that user changes:
// registrations, removals and imports made at once by several processes must all be kept.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ext/database_collection.hpp"
#include "platform/os/env.hpp"

namespace ext = yeb::ext;
namespace os = yeb::os;
namespace fs = std::filesystem;

namespace {

// Each test gets a home folder of its own for the collection. The import files lie beside that
// folder, not in it, so the scan for temporary files at the end sees only what the collection code
// leaves there.
class KnownDatabases : public ::testing::Test {
  protected:
    void SetUp() override {
        home_ = fs::path(YEB_TEST_BUILD_DIR) / "testtmp" / ("known_databases_" + std::to_string(getpid()));
        imports_ = home_.string() + "_imports";
        // Leftovers of an earlier run that had the same process id would add names to the result.
        // home_ is removed but not created again, so the first registration starts without a
        // folder.
        fs::remove_all(home_);
        fs::remove_all(imports_);
        fs::create_directories(imports_);
        saved_ = os::get_env("YEB_HOME");
        os::set_env("YEB_HOME", home_.string());
    }
    void TearDown() override {
        // An empty optional means the variable was not set before, which differs from set but
        // empty, so it is unset again.
        if (saved_) os::set_env("YEB_HOME", *saved_);
        else os::unset_env("YEB_HOME");
        fs::remove_all(home_);
        fs::remove_all(imports_);
    }
    // The set makes the comparison independent of the order in which the processes got their turn.
    // A name stored twice would count once.
    static std::set<std::string> names() {
        std::set<std::string> out;
        for (const auto& d : ext::load_collection().databases) out.insert(d.name);
        return out;
    }

    fs::path home_;
    fs::path imports_;
    std::optional<std::string> saved_;
};

TEST_F(KnownDatabases, ChangesOfProcessesRunningAtOnceAreAllKept) {
    // The children make 8 * 25 = 200 registrations, 8 removals and 8 imports. With KEEP, 1 + 8 +
    // 200 = 209 names must remain.
    constexpr int kProcesses = 8, kEach = 25;
    ASSERT_TRUE(ext::register_database("KEEP", "NET:keep,sqlite"));
    for (int p = 0; p < kProcesses; ++p) {
        ASSERT_TRUE(ext::register_database("GONE" + std::to_string(p), "NET:gone,sqlite"));
        std::ofstream(imports_ / std::to_string(p)) << "[Bazy]\nIMP" << p << "=NET:imp,sqlite\n";
    }
    // Every child waits at the gate until all are made, so that their changes overlap.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = ::fork();
        // The loop is left rather than the test, because the children already waiting need the
        // gate opened and must be reaped. The count of children is checked after that.
        if (pid < 0) break;
        if (pid == 0) {
            ::close(gate[1]);
            char c;
            // Nothing is ever written to the pipe: read() returns 0 once the last write end is
            // closed. That is why the child closes its own copy first, or it would wait for
            // itself.
            while (::read(gate[0], &c, 1) > 0) {
            }
            bool ok = true;
            try {
                for (int i = 0; i < kEach; ++i) {
                    const std::string n = "P" + std::to_string(p) + "_" + std::to_string(i);
                    // The call stands left of &&, so it still runs after an earlier failure.
                    ok = ext::register_database(n, "NET:" + n + ",sqlite") && ok;
                    // The removal comes at i = 12 and the import at i = 8, both amid the
                    // registrations, so the three kinds of change meet each other.
                    if (i == kEach / 2) ok = ext::unregister_database("GONE" + std::to_string(p)) && ok;
                    if (i == kEach / 3) ok = ext::KolekcjaBaz_Import((imports_ / std::to_string(p)).string()) == 1 && ok;
                }
            } catch (...) {
                ok = false;
            }
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);  // opens the gate
    EXPECT_EQ(children.size(), std::size_t{kProcesses});
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a child's change failed";
    }
    std::set<std::string> want{"KEEP"};
    for (int p = 0; p < kProcesses; ++p) {
        want.insert("IMP" + std::to_string(p));
        for (int i = 0; i < kEach; ++i) want.insert("P" + std::to_string(p) + "_" + std::to_string(i));
    }
    EXPECT_EQ(names(), want);
    EXPECT_EQ(ext::KOLEKCJABAZ_POBIERZ("P3_7"), "NET:P3_7,sqlite");
    // No temporary file of a writer is left beside the collection.
    for (const auto& e : fs::directory_iterator(home_))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

}  // namespace
