// yebhost: plays the ERP's host program. It loads libyeb_proc and libyeb_fis, hands the
// module its command line, and calls exported procedures by their decorated names.
//
//   yebhost --list
//   yebhost [--db SOURCE] [--app ID] [--hold] [--hidden] [START PARAMETERS] [call NAME [ARG...]]...
//
// With any of the start parameters baza=, operator=, haslo= it plays a module's life:
// INICJALIZACJA_SYSTEMU, INICJUJSESJE, a poll of SPRAWDZSESJE, the calls, (with --hold,
// a poll every second until its standard input ends), and ZAMKNIECIE_SYSTEMU.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/db/session.hpp"
#include "platform/exports/call.hpp"
#include "platform/rt/command_line.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "platform/ui/backend.hpp"
#include "platform/ui/terminal/terminal_backend.hpp"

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

int usage() {
    std::cerr << "usage: yebhost --list\n"
                 "       yebhost [--db SOURCE] [--app ID] [--hold] [--hidden] [baza=... operator=... haslo=...] "
                 "[call NAME [ARG...]]...\n"
                 "  with start parameters: the module is started, its session opened and polled,\n"
                 "  the calls made and the system closed; --hold keeps the session (polled every\n"
                 "  second) until standard input ends; --app sets the application id (yebhost).\n"
                 "  Windows (login, database choice) are drawn on the terminal when standard input\n"
                 "  and output are terminals; --hidden runs them hidden (they close as cancelled).\n"
                 "  ARG is text converted by the parameter codes of NAME; ~ omits an optional\n"
                 "  argument and '' is an empty text.\n";
    return 2;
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

// Calls an export of the module by name with text arguments; prints "NAME -> RESULT".
struct Module {
    const std::vector<Library>* libs;
    bool call(const std::string& name, const std::vector<std::string>& args, std::string* result) {
        const yeb_export* e = nullptr;
        for (const auto& l : *libs)
            if ((e = l.table.find(name)) != nullptr) break;
        if (e == nullptr) {
            std::cerr << "yebhost: no export named \"" << name << "\"\n";
            return false;
        }
        auto r = yeb::exports::call_with_text(*e, args);
        if (!r.made) {
            std::cerr << "yebhost: " << r.error << "\n";
            return false;
        }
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

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> start_params;
    std::vector<Call> calls;
    std::string db_source;
    std::string app = "yebhost";
    bool list = false;
    bool hold = false;
    bool hidden = false;
    bool road = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (!calls.empty() && a != "call") {
            calls.back().args.push_back(a);
        } else if (a == "call") {
            if (i + 1 >= argc) return usage();
            calls.push_back(Call{argv[++i], {}});
        } else if (a == "--list") {
            list = true;
        } else if (a == "--db") {
            if (i + 1 >= argc) return usage();
            db_source = argv[++i];
        } else if (a == "--app") {
            if (i + 1 >= argc) return usage();
            app = argv[++i];
        } else if (a == "--hold") {
            hold = true;
        } else if (a == "--hidden") {
            hidden = true;
        } else if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else if (a.find('=') != std::string::npos || a.rfind('/', 0) == 0) {
            road = road || is_start_parameter(a);
            start_params.push_back(a);
        } else {
            std::cerr << "yebhost: unknown argument \"" << a << "\"\n";
            return usage();
        }
    }

    Library libs[] = {{"YEB_PROC", "libyeb_proc.so", "yeb_proc_exports", {}},
                      {"YEB_FIS", "libyeb_fis.so", "yeb_fis_exports", {}}};
    const fs::path dir = library_dir();
    for (auto& l : libs) {
        std::string err;
        auto t = ExportTable::load((dir / l.file).string(), l.symbol, &err);
        if (!t) {
            std::cerr << "yebhost: " << err << "\n";
            return 1;
        }
        l.table = *t;
    }

    if (list) {
        for (const auto& l : libs)
            for (const auto& e : l.table.entries()) std::cout << l.name << '\t' << e.name << '\n';
        return 0;
    }

    // Every call is checked before the first is made: a typo must not leave half a run.
    std::vector<const yeb_export*> bound;
    for (const auto& c : calls) {
        const yeb_export* e = nullptr;
        for (const auto& l : libs)
            if ((e = l.table.find(c.name)) != nullptr) break;
        if (e == nullptr) {
            std::cerr << "yebhost: no export named \"" << c.name << "\"\n";
            return 2;
        }
        std::string err;
        auto specs = yeb::exports::parse_codes(e->params, &err);
        if (!specs || specs->size() != c.args.size()) {
            std::cerr << "yebhost: " << c.name << " takes " << (specs ? specs->size() : 0)
                      << " argument(s), " << c.args.size() << " given\n";
            return 2;
        }
        bound.push_back(e);
    }

    yeb::rt::thread_number();  // the host's thread is thread 1
    yeb::rt::LQZMAINTHREAD = yeb::rt::thread_number();
    yeb::rt::APPLICATIONID.set(app);
    yeb::rt::set_command_line(start_params);
    if (!hidden && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))
        yeb::ui::set_backend(std::make_shared<yeb::ui::TerminalBackend>());
    if (!db_source.empty() && !yeb::db::open_main(db_source)) {
        std::cerr << "yebhost: cannot open " << db_source << ": " << yeb::db::FILEERROR() << "\n";
        return 1;
    }

    const std::vector<Library> lib_list(std::begin(libs), std::end(libs));
    Module module{&lib_list};
    if (road) {
        std::string r;
        if (!module.call("INICJALIZACJA_SYSTEMU@FOL", {"~"}, &r)) return 1;
        if (r != "0") return 1;
        if (!module.call("INICJUJSESJE@FL", {"0"}, &r) || r != "0") {
            module.call("ZAMKNIECIE_SYSTEMU@F", {}, nullptr);
            return 1;
        }
        module.call("SPRAWDZSESJE@F", {}, nullptr);
        if (forced_logout()) {
            std::cerr << "yebhost: the session was closed elsewhere\n";
            return 1;
        }
    }

    int rc = 0;
    for (std::size_t k = 0; k < calls.size(); ++k) {
        auto r = yeb::exports::call_with_text(*bound[k], calls[k].args);
        if (!r.made) {
            std::cerr << "yebhost: " << r.error << "\n";
            return 2;
        }
        std::cout << calls[k].name << " -> " << r.result << '\n';
        for (const auto& [idx, v] : r.refs) std::cout << "  [" << idx << "] = " << v << '\n';
        if (r.status != YEB_CALL_OK) rc = 1;
    }
    std::cout.flush();
    if (road) {
        bool ended_elsewhere = false;
        while (hold) {
            pollfd p{0, POLLIN, 0};
            int n = ::poll(&p, 1, 1000);
            if (n > 0) {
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
            return 1;
        }
        module.call("ZAMKNIECIE_SYSTEMU@F", {}, nullptr);
        std::cout << "ZAMKNIECIE_SYSTEMU\n" << std::flush;
    }
    return rc;
}
