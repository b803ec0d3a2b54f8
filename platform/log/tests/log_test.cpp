/*
 * Checks the three logs by what they leave on disk. Each crash runs in a forked child, since the
 * hook ends its process; the parent then inspects the exit code, the exception log and the text
 * the show callback saved. The trace and system log tests run in the test process and read their
 * files back. Each case or test writes into a fresh temporary folder, so files of one do not
 * disturb another.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/log/debug_trace.hpp"
#include "platform/log/exception_hook.hpp"
#include "platform/log/system_log.hpp"
#include "platform/os/env.hpp"
#include "platform/os/files.hpp"
#include "platform/os/folders.hpp"
#include "platform/time/time.hpp"

using namespace yeb;
using namespace yeb::log;

namespace {

std::string make_temp_dir() {
    const char* base = std::getenv("YEB_TEST_TMP");
    std::string root = base ? base : "/tmp";
    os::ensure_folder(root);
    std::string tmpl = root + "/log-XXXXXX";
    // mkdtemp() replaces the six X in the string itself, so tmpl then holds the real folder name.
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp");
    return tmpl;
}

// A missing file yields a visible text, so a failed comparison shows the cause and does not throw.
std::string slurp(const std::string& path) { return os::read_file(path).value_or("<missing>"); }

// A plain array, because the callback runs in a crashed process and should not need the heap. It
// is filled before the fork, and the child inherits it.
char g_shown_file[4096];

// The show callback of the child: records what it was given.
void record_shown(const char* caption, const char* text) {
    int fd = ::open(g_shown_file, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return;
    ssize_t a = ::write(fd, caption, std::strlen(caption));
    ssize_t b = ::write(fd, "\n", 1);
    ssize_t c = ::write(fd, text, std::strlen(text));
    (void)a, (void)b, (void)c;
    ::close(fd);
}

// The stamp of "QZEXCEPTION_2020.2.0.2044_<digits>.log"; -1 for another name.
long log_stamp(const std::string& name) {
    const std::string head = "QZEXCEPTION_2020.2.0.2044_", tail = ".log";
    // The <= also turns away a name with no digits at all, on which std::stol would throw.
    if (name.size() <= head.size() + tail.size() || name.rfind(head, 0) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return -1;
    const std::string digits = name.substr(head.size(), name.size() - head.size() - tail.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::stol(digits);
}

// Volatile, so the compiler cannot work out the division beforehand or drop its result.
volatile int g_zero = 0;
volatile int g_seven = 7;
volatile char g_sink = 0;

// With at least 1 KiB a level, 2^30 levels would need 1 TiB, so the stack ends long before the
// limit. The limit gives the recursion a formal end.
volatile int g_limit = 1 << 30;

// The trap itself is under test, not the sanitizer's report of it.
__attribute__((no_sanitize("undefined"))) int divide(int a, int b) { return a / b; }

int overflow(int depth) {
    volatile char pad[1024];
    pad[0] = static_cast<char>(depth);
    if (depth >= g_limit) return pad[0];
    // Reading pad after the inner call keeps this level's frame in use, so the recursion cannot be
    // turned into a loop.
    return overflow(depth + 1) + pad[0];
}

}  // namespace

TEST(ExceptionHook, WritesTheLogShowsAndExitsWithOne) {
    struct Case {
        const char* name;
        bool temp_set;
        std::string code;  // the caption's code
        std::string in_report;
        void (*crash)();
    };
    // The codes are signal numbers in eight hexadecimal digits: SIGSEGV is 11, hence 0000000B. The
    // exception leaving a thread reaches the terminate handler, which reports the code of SIGABRT
    // together with the exception's text.
    const Case cases[] = {
        {"raise SIGSEGV", true, "0000000B", "SIGSEGV", [] { std::raise(SIGSEGV); }},
        {"write to a protected page, TEMP unset", false, "0000000B", "SIGSEGV",
         [] {
             void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
             *static_cast<volatile char*>(page) = 1;
         }},
        {"integer division by zero", true, "00000008", "SIGFPE", [] { g_sink = static_cast<char>(divide(g_seven, g_zero)); }},
        {"abort", true, "00000006", "SIGABRT", [] { std::abort(); }},
        {"stack overflow", true, "0000000B", "SIGSEGV", [] { g_sink = static_cast<char>(overflow(0)); }},
        {"exception leaving a thread", true, "00000006", "boom",
         [] { std::thread([] { throw std::runtime_error("boom"); }).join(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = make_temp_dir();
        const std::string shown = dir + "/shown.txt";
        std::snprintf(g_shown_file, sizeof g_shown_file, "%s", shown.c_str());
        // Taken before the fork, so the child's stamp cannot be earlier. The checks allow a second
        // either way.
        const LONG before = time::TIMESTAMP();
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (c.temp_set) {
                ::setenv("TEMP", dir.c_str(), 1);
            } else {
                ::unsetenv("TEMP");
                // Without TEMP the log goes to ".", so the child moves to the folder the parent
                // searches. Exit code 5 tells a failed move from a crash that was not caught,
                // which gives 7.
                if (::chdir(dir.c_str()) != 0) ::_exit(5);
            }
            set_exception_show(&record_shown);
            install_exception_hook();
            c.crash();
            ::_exit(7);  // survived: a failure
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // A child killed by its signal fails here: the hook has to turn the crash into a normal
        // exit with code 1.
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 1);

        std::vector<std::string> logs;
        long stamp = -1;
        // The folder also holds shown.txt, for which log_stamp() gives -1, so it is not counted as
        // a log.
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (long s = log_stamp(e.path().filename().string()); s >= 0) {
                logs.push_back(e.path().filename());
                stamp = s;
            }
        ASSERT_EQ(logs.size(), 1u);
        // Seconds since 1990 local time, as the time stamps elsewhere count them.
        EXPECT_GE(stamp, before - 1);
        EXPECT_LE(stamp, time::TIMESTAMP() + 1);

        // The message names the folder as the child saw it, "." when TEMP is unset, while the
        // parent opens the same file through dir.
        const std::string folder = c.temp_set ? dir : ".";
        const std::string name = exception_log_name(folder, static_cast<LONG>(stamp));
        const std::string report = slurp(dir + "/" + logs[0]);
        // rfind() from position 0 can match only at the start, so this asks whether the report
        // begins with the caption.
        EXPECT_EQ(report.rfind("Wyjątek " + c.code + " w ", 0), 0u) << report;
        EXPECT_NE(report.find(c.in_report), std::string::npos) << report;

        const std::string got = slurp(shown);
        EXPECT_EQ(got.rfind("Wyjątek " + c.code + " w ", 0), 0u) << got;
        EXPECT_NE(got.find("\nWystąpił nieoczekiwany błąd aplikacji i zostanie ona zamknięta. |Szczegółowe "
                           "informacje zostały zapisane w pliku :|" + name),
                  std::string::npos)
            << got;
    }
    EXPECT_EQ(exception_log_name("/tmp/x", 123), "/tmp/x/QZEXCEPTION_2020.2.0.2044_123.log");
}

TEST(DebugTrace, WritesOnlyWhileRunning) {
    const std::string file = make_temp_dir() + "/trace.log";
    DebugLogClass& t = ODL();
    // The trace belongs to the whole process, so it is brought to a known state first.
    t.STOP();
    EXPECT_EQ(t.CZYAKTYWNY(), 0);
    DV("before start");
    ASSERT_TRUE(t.START(file));
    EXPECT_NE(t.CZYAKTYWNY(), 0);
    DV("first\nline");
    DVS({"PK: Błąd numeracji dokumentu", " FA", " 2024"});
    t.STOP();
    EXPECT_EQ(t.CZYAKTYWNY(), 0);
    DV("after stop");
    const std::string text = slurp(file);
    EXPECT_EQ(text.find("before start"), std::string::npos);
    EXPECT_EQ(text.find("after stop"), std::string::npos);
    EXPECT_NE(text.find("first line\n"), std::string::npos) << text;
    EXPECT_NE(text.find("PK: Błąd numeracji dokumentu FA 2024\n"), std::string::npos) << text;
    EXPECT_FALSE(t.START("/no/such/folder/trace.log"));
}

TEST(SystemLog, LevelsSwitchAndFile) {
    const std::string dir = make_temp_dir();
    os::set_env("YEB_HOME", dir);

    // Made without passing entries on, so the file read at the end holds only the direct
    // system_log() call.
    SystemLog log;
    log.append(kError, "ignored while off");
    EXPECT_TRUE(log.entries().empty());
    log.set_enabled(true);
    log.open_level("Sprawdzenie praw:");
    log.append(kInfo, "TypDokumentu:2033");
    log.close_level();
    EXPECT_FALSE(log.has_warnings());
    log.append(kError, "Brak kursu z dnia: 2024-01-02", 7);
    EXPECT_TRUE(log.has_warnings());
    auto e = log.entries();
    // The title, the nested entry and the error; closing a level adds no entry. Their depths are
    // 0, 1 and 0.
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[1].depth, 1);
    EXPECT_EQ(e[2].depth, 0);
    EXPECT_EQ(e[2].value, 7);
    log.clear();
    EXPECT_TRUE(log.entries().empty());

    system_log(kWarning, "one\nforged line");
    const std::string text = slurp(system_log_file());
    EXPECT_EQ(system_log_file(), dir + "/system.log");
    // The level 3 is followed by a backslash and an n in place of the line break, so the forged
    // part stays on the same line.
    EXPECT_NE(text.find(" 3 one\\nforged line\n"), std::string::npos) << text;
}

namespace {
// A global, because OperatorSource is a plain function pointer and cannot carry the name with it.
std::string g_operator_at_work;
std::string operator_at_work() { return g_operator_at_work; }
std::string failing_source() { throw std::runtime_error("no group"); }
}  // namespace

// Each record names who was at work, whatever the source of that answers.
TEST(SystemLog, AdministratorRecordsNameTheOperator) {
    const std::string dir = make_temp_dir();
    os::set_env("YEB_HOME", dir);
    struct Case {
        OperatorSource source;
        std::string at_work;
        std::string line;  // what follows the level
    };
    const std::vector<Case> cases = {
        {nullptr, "", "operator ?: nobody known"},
        {&operator_at_work, "ADMIN   ", "operator ADMIN: trailing blanks dropped"},
        {&operator_at_work, "", "operator ?: before the login"},
        {&failing_source, "", "operator ?: a source that throws"},
    };
    for (const auto& c : cases) {
        set_operator_source(c.source);
        g_operator_at_work = c.at_work;
        // Only the part after the first ": " is passed in; administrator_record() has to build the
        // "operator ...: " before it.
        administrator_record(c.line.substr(c.line.find(": ") + 2));
    }
    // The source is process-wide and would otherwise stay set for later tests.
    set_operator_source(nullptr);
    const std::string text = slurp(system_log_file());
    // All four records went to one file, so each is looked for with its level in front and the
    // line end behind.
    for (const auto& c : cases) EXPECT_NE(text.find(" 3 " + c.line + "\n"), std::string::npos) << text;
}
