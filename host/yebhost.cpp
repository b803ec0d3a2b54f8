// yebhost: plays the ERP's host program. It loads libyeb_proc and libyeb_fis, hands the
// module its command line, and calls exported procedures by name.
//
//   yebhost --list | --help | --version
//   yebhost [--db SOURCE] [--app ID] [--hold] [--ui qt|terminal|hidden] [--password-file FILE]
//           [START PARAMETERS] [call NAME [ARG...]]...
//
// With any of the start parameters baza=, operator=, haslo= it plays a module's life:
// INICJALIZACJA_SYSTEMU, INICJUJSESJE, a poll of SPRAWDZSESJE, KONFIG_CACHE_INIT (as a
// host builds the configuration caches once its module runs), the calls, (with --hold,
// a poll every second until its standard input ends), and ZAMKNIECIE_SYSTEMU. A start that
// fails says why in one line on stderr and ends with its own exit status (see usage()).
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <strings.h>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "host/registry_command.hpp"
#include "platform/db/error.hpp"
#include "platform/db/session.hpp"
#include "platform/ext/database_collection.hpp"
#include "platform/log/debug_trace.hpp"
#include "platform/log/system_log.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/exports/call.hpp"
#include "platform/rt/command_line.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "platform/ui/backend.hpp"
#include "platform/ui/window_hooks.hpp"
#include "host/ui_choice.hpp"

namespace {

namespace fs = std::filesystem;
using yeb::exports::ExportTable;

struct Library {
    const char* name;
    const char* file;
    const char* symbol;
    ExportTable table;
};

fs::path library_dir() {
    if (const char* d = std::getenv("YEB_LIB_DIR"); d != nullptr && *d != '\0') return d;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "lib";
    return exe.parent_path().parent_path() / "lib";
}

// The exit statuses of a run, for scripts to tell the failures apart.
enum Exit : int {
    kDone = 0,
    kFailed = 1,      // a call answered a failure, or another cause (said on stderr)
    kUsage = 2,       // wrong arguments, an unknown export: nothing was called
    kCancelled = 3,   // the user cancelled a window of the start (the login, the database choice)
    kRefused = 4,     // the login was refused: unknown or blocked operator, wrong password
    kNoDatabase = 5,  // the database is unknown or cannot be reached, or a call needs one
};

void usage(std::ostream& o, bool full) {
    o << "usage: yebhost [--db SOURCE] [--app ID] [--hold] [--ui qt|terminal|hidden] [--password-file FILE]\n"
         "               [baza=NAME operator=IDENT haslo=PASSWORD|-] [call NAME [ARG...]]...\n"
         "       yebhost --list | --help | --version\n"
         "       yebhost reg list|get|set|delete HIVE\\KEY ...   yebhost setting get|set ...\n";
    if (!full) return;
    o << "\n"
         "  With start parameters the module is started, its session opened and polled, the\n"
         "  calls made and the system closed. --hold keeps the session (polled every second)\n"
         "  until standard input ends; --app sets the application id (yebhost). Without them,\n"
         "  --db SOURCE (sqlite:PATH or postgresql://...) connects the calls to a database.\n"
         "  Windows (login, database choice) are shown on the desktop (--ui qt) when DISPLAY or\n"
         "  WAYLAND_DISPLAY is set, else on the terminal (--ui terminal) when standard input and\n"
         "  output are terminals; --ui hidden (or --hidden) runs them hidden (they close as\n"
         "  cancelled).\n"
         "\n"
         "  The password: --password-file FILE (its first line) or haslo=- (a line of standard\n"
         "  input) keep it out of the process list; haslo=PASSWORD is blanked as soon as read.\n"
         "\n"
         "  NAME is an export's name as --list shows it, in any case, or its name without the\n"
         "  library and the parameter codes when that is unique (sesjaaktywna). ARG is text\n"
         "  converted by the parameter codes; ~ omits an optional argument, '' is an empty text,\n"
         "  x: followed by pairs of hex digits a text of those bytes (a zero byte among them);\n"
         "  a packed decimal (6Number) is a decimal text (-1234.50). A text holding a zero byte\n"
         "  is shown in the x: form.\n"
         "\n"
         "  Exit status: 0 done; 1 a call failed or another failure; 2 wrong arguments (nothing\n"
         "  called); 3 cancelled by the user; 4 login refused; 5 database unknown, unreachable\n"
         "  or missing for a call. A failed start says its cause on stderr, one line.\n"
         "\n"
         "  Environment: YEB_HOME (this user's data: settings, known databases, system.log),\n"
         "  YEB_MACHINE_DIR (machine-wide data), YEB_LIB_DIR (where the libraries are),\n"
         "  YEB_TRACE=1 (the debug trace into debug.log in this user's data) or YEB_TRACE=FILE.\n"
         "\n";
    yeb::host::registry_usage(o);
}

int usage_error(const std::string& why) {
    std::cerr << "yebhost: " << why << "\n";
    usage(std::cerr, false);
    return kUsage;
}

struct Call {
    std::string name;
    std::vector<std::string> args;
};

bool is_start_parameter(const std::string& a) {
    for (const char* p : {"baza=", "operator=", "haslo="})
        if (a.size() >= std::strlen(p) && strncasecmp(a.c_str(), p, std::strlen(p)) == 0) return true;
    return false;
}

std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

// An export's name without its library prefix and its parameter codes.
std::string bare(std::string_view name) {
    if (auto colon = name.find(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
    return upper(name.substr(0, name.find('@')));
}

std::size_t distance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diag = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}

// Binds a name as a user types it: exactly, then in any case, then by its bare name when
// one export has it. A name that binds nothing is answered with the closest names.
const yeb_export* bind_export(const std::vector<Library>& libs, const std::string& name, std::string* why) {
    for (const auto& l : libs)
        if (const yeb_export* e = l.table.find(name)) return e;
    const std::string want = upper(name);
    const bool coded = name.find('@') != std::string::npos;
    const bool prefixed = name.find(':') != std::string::npos;
    std::vector<const yeb_export*> same_bare;
    for (const auto& l : libs)
        for (const auto& e : l.table.entries()) {
            const std::string full = upper(e.name);
            if (full == want) return &e;
            const std::string uncoded = full.substr(0, full.find('@'));
            if (!coded && (prefixed ? uncoded == want : bare(e.name) == want)) same_bare.push_back(&e);
        }
    if (same_bare.size() == 1) return same_bare.front();
    if (same_bare.size() > 1) {
        *why = "\"" + name + "\" names " + std::to_string(same_bare.size()) + " exports:";
        for (const auto* e : same_bare) *why += std::string(" ") + e->name;
        return nullptr;
    }
    std::vector<std::pair<std::size_t, std::string>> near;
    for (const auto& l : libs)
        for (const auto& e : l.table.entries()) near.emplace_back(distance(bare(name), bare(e.name)), e.name);
    std::sort(near.begin(), near.end());
    *why = "no export named \"" + name + "\"";
    for (std::size_t k = 0; k < near.size() && k < 3 && near[k].first <= std::max<std::size_t>(3, bare(name).size() / 3); ++k)
        *why += (k == 0 ? "; did you mean " : ", ") + near[k].second;
    if (near.empty() || near[0].first > std::max<std::size_t>(3, bare(name).size() / 3)) *why += " (yebhost --list shows them)";
    return nullptr;
}

// Calls an export of the module by name with text arguments; prints "NAME -> RESULT".
struct Module {
    const std::vector<Library>* libs;
    bool call(const std::string& name, const std::vector<std::string>& args, std::string* result) {
        std::string why;
        const yeb_export* e = bind_export(*libs, name, &why);
        if (e == nullptr) {
            std::cerr << "yebhost: " << why << "\n";
            return false;
        }
        auto r = yeb::exports::call_with_text(*e, args);
        if (!r.made) {
            std::cerr << "yebhost: " << r.error << "\n";
            return false;
        }
        yeb::log::DVS({"yebhost: ", e->name, " -> ", r.result});
        const std::string shown = name.substr(0, name.find('@'));
        if (result) std::cout << shown << " -> " << r.result << '\n' << std::flush;
        if (result) *result = r.result;
        return r.status == YEB_CALL_OK;
    }
};

// True when the forced log-out (notification 280) has reached the host's thread.
bool forced_logout() {
    while (auto ev = yeb::rt::take_event())
        if (ev->kind == yeb::rt::EventKind::notification && ev->code == 280) return true;
    return false;
}

// What the start went through, for the one line that says why it failed.
struct StartWatch {
    std::mutex mu;
    std::string last_message;          // the last message shown or collected, one line
    std::vector<std::string> windows;  // the procedures whose windows were opened
};
StartWatch& watch() {
    static StartWatch w;
    return w;
}

std::string one_line(std::string s) {
    for (char& c : s)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

void message_shown(const yeb::msg::Message& m) {
    std::string text = (m.standard_warning ? "W" : "") + std::to_string(m.number) + ": " + m.entry.text;
    std::lock_guard l(watch().mu);
    watch().last_message = one_line(text);
}

struct WindowWatch : yeb::ui::WindowHooks {
    int after_window_opening(yeb::ui::HookContext& ctx) override {
        std::lock_guard l(watch().mu);
        watch().windows.push_back(ctx.procedure);
        return 1;
    }
};

bool window_opened(std::string_view procedure_part) {
    std::lock_guard l(watch().mu);
    for (const auto& w : watch().windows)
        if (w.find(procedure_part) != std::string::npos) return true;
    return false;
}

// The cause of a failed start, said in one line, and its exit status.
int start_failed(const std::string& stage, const std::string& result, const std::string& baza,
                 const std::string& op, bool interactive) {
    const std::string failed_connection = yeb::db::last_failed_connection();
    std::string last;
    {
        std::lock_guard l(watch().mu);
        last = watch().last_message;
    }
    auto say = [&](int rc, const std::string& why) {
        std::cerr << "yebhost: " << stage << " -> " << result << ": " << why << "\n";
        yeb::log::DVS({"yebhost: the start failed: ", why});
        // For the administrator: who could not start where, and why.
        yeb::log::system_log(yeb::log::kWarning, "yebhost: start of operator " + (op.empty() ? std::string("?") : op) +
                                                     " on " + (baza.empty() ? std::string("?") : baza) + " failed (" +
                                                     std::to_string(rc) + "): " + why);
        return rc;
    };
    if (!failed_connection.empty())
        return say(kNoDatabase, "cannot connect to the database" + (baza.empty() ? "" : " " + baza) + ": " + failed_connection);
    if (window_opened("Logowanie_UstalBaze") || result == "-7" || result == "-8") {
        if (interactive) return say(kCancelled, "the database choice was cancelled");
        if (!baza.empty() && yeb::ext::KOLEKCJABAZ_POBIERZ(baza).empty())
            return say(kNoDatabase, "no known database named \"" + baza + "\" (yebdb list shows them, yebdb register adds one)");
        return say(kNoDatabase, "no database chosen: give baza=NAME (yebdb list shows the known ones)");
    }
    const bool login_window = window_opened("Logowanie_UstalUsera");
    if (interactive && login_window)
        return say(kCancelled, "the login was cancelled" + (last.empty() ? "" : " (last message " + last + ")"));
    if (result == "-4") return say(kRefused, "the operator " + op + " is blocked");
    if (result == "-5" || result == "-6" || login_window)
        return say(kRefused, op.empty() ? "no operator given (operator=IDENT) and no terminal for the login window"
                                        : "the operator " + op + " with this password is not let in" +
                                              (interactive ? "" : " (no terminal for the login window)"));
    return say(kFailed, last.empty() ? "the module said nothing more; see the system log (" +
                                           std::string(std::getenv("YEB_HOME") ? "$YEB_HOME" : "~/.local/share/yeb") + "/system.log)"
                                     : "the last message was " + last);
}

// The start parameters' password kept out of the process list: blanked in the argument
// memory as soon as it is read (ps reads that memory).
void blank_password(char* arg) {
    char* value = std::strchr(arg, '=');
    if (value != nullptr) std::memset(value + 1, 0, std::strlen(value + 1));
}

bool read_line(std::istream& in, std::string& out) {
    if (!std::getline(in, out)) return false;
    if (!out.empty() && out.back() == '\r') out.pop_back();
    return true;
}

// Ctrl-C, SIGTERM and a closed terminal end the host as its end of input does: the system
// is closed on the host's thread, between calls. They are blocked before any thread is
// made (threads inherit the mask) and read from a descriptor.
class EndSignals {
public:
    EndSignals() {
        sigemptyset(&set_);
        for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set_, s);
        pthread_sigmask(SIG_BLOCK, &set_, nullptr);
        fd_ = ::signalfd(-1, &set_, SFD_NONBLOCK | SFD_CLOEXEC);
    }
    int fd() const { return fd_; }
    // The signal that arrived, or 0.
    int take() {
        if (got_ != 0 || fd_ < 0) return got_;
        signalfd_siginfo info{};
        if (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) got_ = static_cast<int>(info.ssi_signo);
        return got_;
    }
    // Ends the process by the signal taken, as it would have ended unblocked.
    [[noreturn]] void die() {
        std::cout.flush();
        std::signal(got_, SIG_DFL);
        pthread_sigmask(SIG_UNBLOCK, &set_, nullptr);
        ::raise(got_);
        std::_Exit(128 + got_);
    }

private:
    sigset_t set_{};
    int fd_ = -1;
    int got_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    // Windows the calls left open on threads of their own end before the process does.
    struct EndThreads {
        ~EndThreads() { yeb::rt::end_started_threads(); }
    } end_threads;
    std::vector<std::string> start_params;
    std::vector<Call> calls;
    std::string db_source;
    std::string app = "yebhost";
    std::string password_file;
    bool list = false;
    bool hold = false;
    std::optional<yeb::host::Ui> ui_choice;
    bool road = false;
    bool password_from_stdin = false;
    if (argc < 2) {
        usage(std::cerr, false);
        return kUsage;
    }
    if (std::string_view(argv[1]) == "reg" || std::string_view(argv[1]) == "setting") {
        const std::vector<std::string> rest(argv + 2, argv + argc);
        return std::string_view(argv[1]) == "reg" ? yeb::host::registry_command(rest) : yeb::host::setting_command(rest);
    }
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (!calls.empty() && a != "call") {
            calls.back().args.push_back(a);
        } else if (a == "call") {
            if (i + 1 >= argc) return usage_error("call needs an export's name");
            calls.push_back(Call{argv[++i], {}});
        } else if (a == "--list") {
            list = true;
        } else if (a == "--db" || a == "--app" || a == "--password-file") {
            if (i + 1 >= argc) return usage_error(a + " needs a value");
            (a == "--db" ? db_source : a == "--app" ? app : password_file) = argv[++i];
        } else if (a == "--hold") {
            hold = true;
        } else if (a == "--hidden") {
            ui_choice = yeb::host::Ui::Hidden;
        } else if (a == "--ui") {
            if (i + 1 >= argc) return usage_error("--ui needs qt, terminal or hidden");
            ui_choice = yeb::host::parse_ui(argv[++i]);
            if (!ui_choice) return usage_error(std::string("--ui takes qt, terminal or hidden, not ") + argv[i]);
        } else if (a == "--help" || a == "-h") {
            usage(std::cout, true);
            return kDone;
        } else if (a == "--version") {
            std::cout << "yebhost " << YEB_VERSION << "\n";
            return kDone;
        } else if (a.find('=') != std::string::npos || a.rfind('/', 0) == 0) {
            road = road || is_start_parameter(a);
            if (strncasecmp(a.c_str(), "haslo=", 6) == 0) {
                blank_password(argv[i]);
                if (a.substr(6) == "-") {
                    password_from_stdin = true;
                    continue;
                }
            }
            start_params.push_back(a);
            std::fill(a.begin(), a.end(), '\0');
        } else {
            return usage_error("unknown argument \"" + a + "\"" +
                               (a.rfind("--", 0) == 0 ? "" : " (an export is called with: call " + a + " ...)"));
        }
    }
    if (!password_file.empty() || password_from_stdin) {
        if (!password_file.empty() && password_from_stdin) return usage_error("--password-file and haslo=- both give the password");
        std::string pw;
        bool ok = false;
        if (password_from_stdin) {
            ok = read_line(std::cin, pw);
            if (!ok) std::cerr << "yebhost: haslo=-: standard input ended before the password\n";
        } else {
            std::ifstream in(password_file);
            const bool opened = static_cast<bool>(in);
            ok = opened && read_line(in, pw) && !pw.empty();
            if (!ok) std::cerr << "yebhost: cannot read the password from " << password_file << (opened ? ": it is empty" : "") << "\n";
        }
        if (!ok) return kUsage;
        std::erase_if(start_params, [](const std::string& p) { return strncasecmp(p.c_str(), "haslo=", 6) == 0; });
        start_params.push_back("haslo=" + pw);
        std::fill(pw.begin(), pw.end(), '\0');
        road = true;
    }
    std::string baza, op;
    for (const auto& p : start_params) {
        if (strncasecmp(p.c_str(), "baza=", 5) == 0) baza = p.substr(5);
        if (strncasecmp(p.c_str(), "operator=", 9) == 0) op = p.substr(9);
    }

    Library libs[] = {{"YEB_PROC", "libyeb_proc.so", "yeb_proc_exports", {}},
                      {"YEB_FIS", "libyeb_fis.so", "yeb_fis_exports", {}}};
    const fs::path dir = library_dir();
    for (auto& l : libs) {
        std::string err;
        auto t = ExportTable::load((dir / l.file).string(), l.symbol, &err);
        if (!t) {
            std::cerr << "yebhost: " << err << " (YEB_LIB_DIR names the folder of the libraries)\n";
            return kFailed;
        }
        l.table = *t;
    }

    if (list) {
        for (const auto& l : libs)
            for (const auto& e : l.table.entries()) std::cout << l.name << '\t' << e.name << '\n';
        return kDone;
    }
    if (!road && calls.empty() && db_source.empty()) return usage_error("nothing to do: no start parameters and no call");

    const std::vector<Library> lib_list(std::begin(libs), std::end(libs));
    // Every call is checked before the first is made: a typo must not leave half a run.
    std::vector<const yeb_export*> bound;
    for (auto& c : calls) {
        std::string why;
        const yeb_export* e = bind_export(lib_list, c.name, &why);
        if (e == nullptr) return usage_error(why);
        c.name = e->name;
        std::string err;
        auto specs = yeb::exports::parse_codes(e->params, &err);
        if (!specs || specs->size() != c.args.size())
            return usage_error(c.name + " takes " + std::to_string(specs ? specs->size() : 0) + " argument(s), " +
                               std::to_string(c.args.size()) + " given");
        bound.push_back(e);
    }

    EndSignals signals;
    yeb::rt::thread_number();  // the host's thread is thread 1
    yeb::rt::LQZMAINTHREAD = yeb::rt::thread_number();
    yeb::rt::APPLICATIONID.set(app);
    yeb::rt::set_command_line(start_params);
    for (auto& p : start_params) std::fill(p.begin(), p.end(), '\0');
    yeb::host::UiSession ui_session;
    if (std::string why; !ui_session.install(ui_choice.value_or(yeb::host::default_ui()), dir, &why)) {
        std::cerr << "yebhost: no desktop for the windows: " << why << "\n";
        if (ui_choice) return kFailed;
        // Asked for by the environment only: the terminal, or nowhere, as without a display.
        ui_session.install(isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) ? yeb::host::Ui::Terminal : yeb::host::Ui::Hidden,
                           dir, nullptr);
    }
    const bool interactive = ui_session.interactive();
    yeb::msg::set_shown_hook(&message_shown);
    // YEB_TRACE=1 traces into the user data folder's debug.log, YEB_TRACE=FILE into FILE.
    if (const char* t = std::getenv("YEB_TRACE"); t != nullptr && *t != '\0' && std::string_view(t) != "0") {
        const std::string_view file = std::string_view(t) == "1" ? std::string_view{} : std::string_view(t);
        if (!yeb::log::ODL().START(file))
            std::cerr << "yebhost: YEB_TRACE: cannot write " << (file.empty() ? yeb::log::debug_trace_file() : std::string(file)) << "\n";
    }
    yeb::ui::attach_hooks(std::make_shared<WindowWatch>());
    if (!db_source.empty() && !yeb::db::open_main(db_source)) {
        std::cerr << "yebhost: cannot open " << db_source << ": " << one_line(yeb::db::FILEERROR()) << "\n";
        return kNoDatabase;
    }

    Module module{&lib_list};
    bool started = false;  // the system was started: it is closed on the way out
    const auto close_system = [&] {
        module.call("ZAMKNIECIE_SYSTEMU@F", {}, nullptr);
        std::cout << "ZAMKNIECIE_SYSTEMU\n" << std::flush;
    };
    const auto end_if_signalled = [&] {
        if (signals.take() == 0) return;
        if (started) close_system();
        signals.die();
    };
    if (road) {
        std::string r;
        yeb::db::clear_failed_connection();
        if (!module.call("INICJALIZACJA_SYSTEMU@FOL", {"~"}, &r) || r != "0")
            return start_failed("INICJALIZACJA_SYSTEMU", r, baza, op, interactive);
        started = true;
        end_if_signalled();
        if (!module.call("INICJUJSESJE@FL", {"0"}, &r) || r != "0") {
            const int rc = start_failed("INICJUJSESJE", r, {}, op, false);
            module.call("ZAMKNIECIE_SYSTEMU@F", {}, nullptr);
            return rc;
        }
        end_if_signalled();
        module.call("SPRAWDZSESJE@F", {}, nullptr);
        if (forced_logout()) {
            std::cerr << "yebhost: the session was closed elsewhere\n";
            return kFailed;
        }
        module.call("KONFIG_CACHE_INIT@F", {}, nullptr);
    }

    int rc = kDone;
    for (std::size_t k = 0; k < calls.size(); ++k) {
        yeb::db::clear_error();
        auto r = yeb::exports::call_with_text(*bound[k], calls[k].args);
        if (!r.made) {
            std::cerr << "yebhost: " << r.error << "\n";
            return kUsage;
        }
        std::cout << calls[k].name << " -> " << r.result << '\n';
        yeb::log::DVS({"yebhost: ", calls[k].name, " -> ", r.result});
        for (const auto& [idx, v] : r.refs) std::cout << "  [" << idx << "] = " << v << '\n';
        if (r.status != YEB_CALL_OK && rc == kDone) rc = kFailed;
        // A call that forced the log-out (the poll found the row closed, an operator change
        // could not bring anyone back) ends the module: no further call runs. Whoever forced
        // it has closed what there was to close.
        if (road && forced_logout()) {
            std::cout.flush();
            std::cerr << "yebhost: the module was forced to log out\n";
            return kFailed;
        }
        if (!road && db_source.empty() && yeb::db::ERRORCODE() == yeb::db::kErrNotOpen) {
            std::cout.flush();
            std::cerr << "yebhost: " << calls[k].name
                      << " needs a database: give --db SOURCE, or start the module with baza=NAME operator=IDENT\n";
            rc = kNoDatabase;
        }
        end_if_signalled();
    }
    std::cout.flush();
    if (road) {
        bool ended_elsewhere = false;
        while (hold) {
            pollfd p[2] = {{0, POLLIN, 0}, {signals.fd(), POLLIN, 0}};
            int n = ::poll(p, 2, 1000);
            end_if_signalled();
            if (n > 0 && p[0].revents != 0) {
                char buf[256];
                if (::read(0, buf, sizeof buf) <= 0) break;  // standard input ended
            }
            module.call("SPRAWDZSESJE@F", {}, nullptr);
            if (forced_logout()) {
                ended_elsewhere = true;  // the poll has closed the system already
                break;
            }
        }
        if (ended_elsewhere) {
            std::cerr << "yebhost: the session was closed elsewhere\n";
            return kFailed;
        }
        close_system();
    }
    return rc;
}
