// A whole yebhost run on the embedded engine (start, session, close) against the sqlite3
// command line opening the same company file and reading one row, in alternating blocks
// of one run ("ratio" = yebhost / sqlite3). Needs the sqlite3 program; the company is made
// by yebdb in a folder of the benchmark's own.
//   /1: the command line opens the file read-only: it reads, and neither side pays for the
//       other's writes (the journal yebhost leaves is copied back by yebhost when it grows).
//   /0: the command line opens it for writing, as it does unless told: its close copies
//       back and removes the journal yebhost keeps between starts.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/paired.hpp"

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string g_dir, g_build;

int run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool setup(benchmark::State& st) {
    if (!g_dir.empty()) return true;
    const char* b = std::getenv("YEB_BUILD_DIR");
    g_build = b ? b : YEB_BENCH_BUILD_DIR;
    g_dir = (fs::temp_directory_path() / ("yeb_process_bench_" + std::to_string(getpid()))).string();
    fs::create_directories(g_dir);
    setenv("HOME", g_dir.c_str(), 1);
    setenv("YEB_HOME", (g_dir + "/user").c_str(), 1);
    std::ofstream(g_dir + "/pw") << "Tajne#Haslo2020\n";
    if (run({g_build + "/tools/yebdb", "create", "sqlite:" + g_dir + "/firma.yeb", "--name", "BENCH",
             "--admin-password-file", g_dir + "/pw"}) != 0) {
        st.SkipWithError("yebdb create failed");
        return false;
    }
    if (run({"sqlite3", "-version"}) != 0) {
        st.SkipWithError("the sqlite3 program is not installed");
        return false;
    }
    return true;
}

void BM_HostRunOverSqlite3(benchmark::State& st) {
    if (!setup(st)) return;
    const std::vector<std::string> host = {g_build + "/host/yebhost", "--hidden", "baza=BENCH", "operator=ADMIN",
                                           "--password-file", g_dir + "/pw"};
    std::vector<std::string> cli = {"sqlite3", g_dir + "/firma.yeb", "SELECT SYS_Wartosc FROM SYSTEMYEB WHERE SYS_Numer = 2"};
    if (st.range(0) == 1) cli.insert(cli.begin() + 1, "-readonly");
    bool ok = true;
    yeb::bench::paired(st, 5, [&](int) { ok = run(host) == 0 && ok; }, [&](int) { run(cli); });
    if (!ok) st.SkipWithError("a yebhost run failed");
}

struct Cleanup {
    ~Cleanup() {
        std::error_code ec;
        if (!g_dir.empty()) fs::remove_all(g_dir, ec);
    }
} g_cleanup;

}  // namespace

BENCHMARK(BM_HostRunOverSqlite3)->Arg(1)->Arg(0)->Iterations(20)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
