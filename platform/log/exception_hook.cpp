#include "platform/log/exception_hook.hpp"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include "platform/text/utf8.hpp"

namespace yeb::log {
namespace {

// Everything below runs in a crashed process, mostly inside a signal handler: no heap,
// no locks, only async-signal-safe calls until the show callback.

constexpr char kPrefix[] = "/QZEXCEPTION_2020.2.0.2044_";
constexpr std::int64_t kUnix1990 = 631152000;  // 1990-01-01 00:00 UTC
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

std::atomic<ExceptionShow> g_show{nullptr};
std::atomic<long> g_utc_offset{0};  // local time minus UTC, seconds, taken at install
std::atomic<long> g_owner{0};       // the thread that handles the crash

struct Buf {
    char data[4096];
    std::size_t len = 0;
    void add(const char* s, std::size_t n) {
        for (std::size_t i = 0; i < n && len + 1 < sizeof data; ++i) data[len++] = s[i];
        data[len] = '\0';
    }
    void add(const char* s) { add(s, std::strlen(s)); }
    void dec(std::int64_t v) {
        char t[24];
        int i = 0;
        bool neg = v < 0;
        std::uint64_t u = neg ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
        do t[i++] = static_cast<char>('0' + u % 10); while ((u /= 10) != 0);
        if (neg) t[i++] = '-';
        while (i > 0) add(&t[--i], 1);
    }
    // At least 8 upper-case digits; more when the value needs them.
    void hex(std::uint64_t v) {
        char t[16];
        int i = 0;
        do {
            t[i++] = "0123456789ABCDEF"[v & 15];
            v >>= 4;
        } while (v != 0 || i < 8);
        while (i > 0) add(&t[--i], 1);
    }
};

void write_buf(int fd, const Buf& b) {
    std::size_t done = 0;
    while (done < b.len) {
        ssize_t n = ::write(fd, b.data + done, b.len - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

std::int64_t stamp_now() {
    return static_cast<std::int64_t>(::time(nullptr)) + g_utc_offset.load() - kUnix1990;
}

// The folder as given, cut to 255 bytes without splitting a UTF-8 character.
void add_folder(Buf& b) {
    const char* temp = ::getenv("TEMP");
    if (temp == nullptr || *temp == '\0') {
        b.add(".");
        return;
    }
    b.add(temp, text::boundary_before(temp, 255));
}

const char* signal_name(int sig) {
    switch (sig) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        case SIGABRT: return "SIGABRT";
        default: return "signal";
    }
}

std::uintptr_t instruction_address(void* context) {
    if (context == nullptr) return 0;
    auto* uc = static_cast<ucontext_t*>(context);
#if defined(__x86_64__)
    return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<std::uintptr_t>(uc->uc_mcontext.pc);
#else
    (void)uc;
    return 0;
#endif
}

// Only the first crashing thread reports; the others wait for it to end the process, and
// a crash inside the report (or the show callback) ends it at once.
void claim_or_wait() {
    const long me = ::syscall(SYS_gettid);
    long expected = 0;
    if (g_owner.compare_exchange_strong(expected, me)) return;
    if (expected == me) ::_exit(1);
    for (;;) ::pause();
}

[[noreturn]] void report_and_exit(std::uint32_t code, std::uintptr_t address, const char* detail,
                                  const siginfo_t* info) {
    Buf name;
    add_folder(name);
    name.add(kPrefix);
    name.dec(stamp_now());
    name.add(".log");

    Buf caption;
    caption.add("Wyjątek ");
    caption.hex(code);
    caption.add(" w ");
    caption.hex(address);

    Buf report;
    report.add(caption.data);
    report.add("\n");
    report.add(detail);
    report.add("\n");
    if (info != nullptr) {
        report.add("si_code: ");
        report.dec(info->si_code);
        report.add("\nfault address: ");
        report.hex(reinterpret_cast<std::uintptr_t>(info->si_addr));
        report.add("\n");
    }
    report.add("process: ");
    report.dec(::getpid());
    report.add(", thread: ");
    report.dec(::syscall(SYS_gettid));
    report.add("\ntime stamp: ");
    report.dec(stamp_now());
    report.add("\nstack:\n");

    int fd = ::open(name.data, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        write_buf(fd, report);
        void* frames[64];
        int n = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, n, fd);
        ::fsync(fd);
        ::close(fd);
    }

    // The message: at most 1023 characters.
    Buf text;
    text.add("Wystąpił nieoczekiwany błąd aplikacji i zostanie ona zamknięta. |Szczegółowe "
             "informacje zostały zapisane w pliku :|");
    text.add(name.data);
    text.data[text::byte_offset(std::string_view(text.data, text.len), 1023)] = '\0';

    if (ExceptionShow show = g_show.load()) show(caption.data, text.data);
    ::_exit(1);
}

void on_signal(int sig, siginfo_t* info, void* context) {
    claim_or_wait();
    std::uintptr_t address = instruction_address(context);
    Buf detail;
    detail.add(signal_name(sig));
    detail.add(" (");
    detail.dec(sig);
    detail.add(")");
    report_and_exit(static_cast<std::uint32_t>(sig), address, detail.data, info);
}

void on_terminate() {
    claim_or_wait();
    Buf detail;
    detail.add("std::terminate");
    if (std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            detail.add(": ");
            detail.add(ex.what());
        } catch (...) {
            detail.add(": unknown exception");
        }
    }
    report_and_exit(static_cast<std::uint32_t>(SIGABRT), 0, detail.data, nullptr);
}

thread_local void* t_alt_stack = nullptr;

}  // namespace

std::string exception_log_name(std::string_view folder, LONG stamp) {
    std::string s(folder);
    s += kPrefix;
    s += std::to_string(stamp);
    s += ".log";
    return s;
}

void set_exception_show(ExceptionShow show) { g_show.store(show); }

void prepare_thread_for_exception_hook() {
    if (t_alt_stack != nullptr) return;
    const std::size_t size = 64 * 1024;
    t_alt_stack = std::malloc(size);  // lives as long as the thread; never freed while in use
    if (t_alt_stack == nullptr) return;
    stack_t ss{};
    ss.ss_sp = t_alt_stack;
    ss.ss_size = size;
    ss.ss_flags = 0;
    if (::sigaltstack(&ss, nullptr) != 0) {
        std::free(t_alt_stack);
        t_alt_stack = nullptr;
    }
}

void install_exception_hook() {
    ::tzset();
    std::time_t now = ::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) != nullptr) g_utc_offset.store(local.tm_gmtoff);
    // The first backtrace() loads its unwinder; do it now, not in the handler.
    void* frames[2];
    ::backtrace(frames, 2);

    prepare_thread_for_exception_hook();
    struct sigaction sa{};
    sa.sa_sigaction = &on_signal;
    // SA_NODEFER: a crash inside the report reaches claim_or_wait() instead of the
    // default action.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    for (int sig : kSignals) ::sigaction(sig, &sa, nullptr);
    std::set_terminate(&on_terminate);
}

}  // namespace yeb::log
