// fiscal-emulator: the emulated printer from scripts and tests.
#include "devices/fiscal-emulator/emulator.hpp"

#include <filesystem>
#include <fstream>
#include <iostream>

namespace fe = yeb::fiscal_emulator;

namespace {

int usage() {
    std::cerr << "usage: fiscal-emulator status | reset | journal [--clear] | set-fault RULE | "
                 "set-fault --clear |"
                 " set KEY=VALUE...\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string cmd = argv[1];
    fe::Paths paths = fe::Paths::from_environment();
    try {
        if (cmd == "status" && argc == 2) {
            fe::Locked dev(paths);
            std::cout << "state=" << paths.state << '\n' << fe::describe(dev.state());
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
            if (in) std::cout << in.rdbuf();
            return 0;
        }
        if (cmd == "journal" && argc == 3 && std::string(argv[2]) == "--clear") {
            fe::Locked dev(paths);
            std::error_code ec;
            std::filesystem::remove(paths.journal, ec);
            return 0;
        }
        if (cmd == "set-fault" && argc == 3) {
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
                std::size_t eq = kv.find('=');
                if (eq == std::string::npos ||
                    !fe::apply_setting(dev.state(), kv.substr(0, eq), kv.substr(eq + 1))) {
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
    return usage();
}
