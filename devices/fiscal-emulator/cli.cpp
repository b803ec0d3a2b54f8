// fiscal-emulator: the emulated printer from scripts and tests.
#include "devices/fiscal-emulator/emulator.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace fe = yeb::fiscal_emulator;

namespace {

// The stream is a parameter because help goes to standard output, while a misuse goes to standard
// error.
void usage(std::ostream& o) {
    o << "usage: fiscal-emulator status | reset | journal [--clear] | set-fault RULE | "
         "set-fault --clear |"
         " set KEY=VALUE... | --help\n";
}

// Exit status 2 stands for a command line that was not understood, and 1 for an operation that
// threw.
int usage() {
    usage(std::cerr);
    return 2;
}

int help() {
    usage(std::cout);
    std::cout << "\n"
                 "  status            the printer's state and fault plan (a printer never used shows\n"
                 "                    its defaults; nothing is written)\n"
                 "  reset             the printer back to its defaults, the journal emptied\n"
                 "  journal [--clear] what the fiscal library sent the printer, or empty it\n"
                 "  set-fault RULE    adds a rule \"TARGET refuse|com-error|missing|none [CODE [TEXT]]\"\n"
                 "  set KEY=VALUE     online, fiscal, ready, paper-low, text-display, display-kind,\n"
                 "                    display-width, vat-letters, printer-type, unique-number,\n"
                 "                    payment-forms, invoices, reports, drivers, driver-list\n"
                 "\n"
                 "  YEB_FISCAL_EMULATOR_STATE        the state file (default\n"
                 "                                   ~/.local/share/yeb/fiscal-emulator/state)\n"
                 "  YEB_FISCAL_EMULATOR_JOURNAL      the journal (default STATE.journal)\n"
                 "  YEB_FISCAL_EMULATOR_FAULTS_FILE  the fault plan (default STATE.faults)\n"
                 "  YEB_FISCAL_EMULATOR_FAULTS       rules of a fault plan given inline\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string cmd = argv[1];
    if (cmd == "--help" || cmd == "-h") return help();
    fe::Paths paths = fe::Paths::from_environment();
    try {
        std::error_code ec;
        // Must come before the general status branch, which opens the device. Any sign of use
        // skips it: a state file, a fault file, or the inline variable being set, even to an empty
        // text. The error_code overload makes a failed lookup count as "not there" instead of
        // throwing.
        if (cmd == "status" && argc == 2 && !std::filesystem::exists(paths.state, ec) &&
            !std::filesystem::exists(paths.faults_file, ec) && std::getenv("YEB_FISCAL_EMULATOR_FAULTS") == nullptr) {
            // A printer never used: its defaults, read without making its files.
            std::cout << "state=" << paths.state << " (not made yet: the defaults)\n" << fe::describe(fe::State{});
            return 0;
        }
        if (cmd == "status" && argc == 2) {
            fe::Locked dev(paths);
            std::cout << "state=" << paths.state << '\n' << fe::describe(dev.state());
            // Indexed by the numeric value of the action, so the order here has to follow that
            // enum.
            static const char* actions[] = {"refuse", "com-error", "missing", "none"};
            for (const auto& f : dev.faults())
                std::cout << "fault=" << f.target << ' ' << actions[static_cast<int>(f.action)]
                          << ' ' << f.code << ' ' << f.description << '\n';
            return 0;
        }
        if (cmd == "reset" && argc == 2) {
            fe::reset(paths);
            return 0;
        }
        if (cmd == "journal" && argc == 2) {
            std::ifstream in(paths.journal, std::ios::binary);
            // A journal that does not exist yet prints nothing and still exits with 0.
            if (in) std::cout << in.rdbuf();
            return 0;
        }
        if (cmd == "journal" && argc == 3 && std::string(argv[2]) == "--clear") {
            // Not used by name: it keeps the device open through Locked while the journal is
            // removed.
            fe::Locked dev(paths);
            std::error_code ec;
            std::filesystem::remove(paths.journal, ec);
            return 0;
        }
        if (cmd == "set-fault" && argc == 3) {
            // The rule has to arrive as one quoted argument. Unquoted, "TARGET refuse" makes argc
            // 4 and ends in the usage text.
            if (std::string(argv[2]) == "--clear")
                fe::clear_faults(paths);
            else
                fe::add_fault(paths, argv[2]);
            return 0;
        }
        if (cmd == "set" && argc >= 3) {
            fe::Locked dev(paths);
            for (int i = 2; i < argc; ++i) {
                std::string kv = argv[i];
                // The first "=" splits the pair, so a value may contain more of them:
                // "driver-list=a=b" gives the key "driver-list" and the value "a=b". A bare "KEY="
                // passes an empty value on.
                std::size_t eq = kv.find('=');
                if (eq == std::string::npos ||
                    !fe::apply_setting(dev.state(), kv.substr(0, eq), kv.substr(eq + 1))) {
                    // Leaves before dev.save(), so the pairs accepted earlier on the same command
                    // line are not saved by this branch either.
                    std::cerr << "fiscal-emulator: bad setting " << kv << '\n';
                    return 2;
                }
            }
            dev.save();
            return 0;
        }
    } catch (const std::exception& e) {
        std::cerr << "fiscal-emulator: " << e.what() << '\n';
        return 1;
    }
    // Reached by an unknown command and also by a known one with the wrong number of arguments,
    // such as "reset now".
    return usage();
}
