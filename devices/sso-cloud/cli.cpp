// sso-cloud: the local sign-on cloud from scripts and tests.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "devices/sso-cloud/cloud.hpp"

namespace sc = yeb::sso_cloud;

namespace {

// Takes the stream as an argument, so that a mistake sends the text to standard error and --help
// sends the same text to standard output.
void usage(std::ostream& o) {
    o << "usage: sso-cloud add LOGIN --password-file FILE [--tenant NAME] | tokens | sessions |\n"
         "       certificate OUT --password-file FILE | set-fault RULE | set-fault --clear | reset | --help\n";
}

// Answers 2, the status for bad arguments, so that main can return this call directly; failures
// during the work give 1.
int usage() {
    usage(std::cerr);
    return 2;
}

int help() {
    usage(std::cout);
    std::cout << "\n"
                 "  add LOGIN ...       an account; its password is the first line of FILE\n"
                 "  tokens              each account's current autologon token (\"-\" when none)\n"
                 "  sessions            each session: its id, login and state (open or killed)\n"
                 "  certificate OUT ... a new application certificate (PKCS#12, DER) written to OUT\n"
                 "                      under the password in FILE, and trusted by the cloud\n"
                 "  set-fault RULE      adds \"METHOD refuse [TEXT]\", \"METHOD empty\",\n"
                 "                      \"METHOD no-token\" or \"absent\" (not installed)\n"
                 "  reset               no accounts, tokens, sessions or certificates\n"
                 "\n"
                 "  YEB_SSO_CLOUD_STATE        the state file (default\n"
                 "                             ~/.local/share/yeb/sso-cloud/state.json)\n"
                 "  YEB_SSO_CLOUD_FAULTS_FILE  the fault plan (default STATE.faults)\n"
                 "  YEB_SSO_CLOUD_FAULTS       rules of a fault plan given inline\n";
    return 0;
}

// The first line of the file, without its line end.
bool first_line(const std::string& path, std::string& out) {
    std::ifstream in(path);
    // An empty file fails here, while a file holding just a line end succeeds with an empty text.
    if (!in || !std::getline(in, out)) return false;
    // getline takes off only the line feed, so a file with CRLF line ends would leave a carriage
    // return in the password.
    if (!out.empty() && out.back() == '\r') out.pop_back();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string cmd = argv[1];
    if (cmd == "--help" || cmd == "-h") return help();
    const sc::Paths paths = sc::Paths::from_environment();
    try {
        // The counts include the program name: "add LOGIN --password-file FILE" makes 5, and
        // "--tenant NAME" brings it to 7.
        if (cmd == "add" && (argc == 5 || argc == 7) && std::string(argv[3]) == "--password-file") {
            std::string tenant;
            if (argc == 7) {
                if (std::string(argv[5]) != "--tenant") return usage();
                tenant = argv[6];
            }
            std::string password, why;
            // Read before the Cloud is made, so an unreadable file ends the command without
            // touching the state.
            if (!first_line(argv[4], password)) {
                std::cerr << "sso-cloud: cannot read " << argv[4] << '\n';
                return 1;
            }
            sc::Cloud cloud(paths);
            // The tenant is still empty when --tenant was not given. A refusal returns before
            // save, with the reason taken from why.
            if (!sc::add_account(cloud.state(), argv[2], password, tenant, &why)) {
                std::cerr << "sso-cloud: " << why << '\n';
                return 1;
            }
            cloud.save();
            return 0;
        }
        if ((cmd == "tokens" || cmd == "sessions") && argc == 2) {
            sc::Cloud cloud(paths);
            std::cout << (cmd == "tokens" ? sc::list_tokens(cloud.state()) : sc::list_sessions(cloud.state()));
            return 0;
        }
        if (cmd == "certificate" && argc == 5 && std::string(argv[3]) == "--password-file") {
            std::string password;
            if (!first_line(argv[4], password)) {
                std::cerr << "sso-cloud: cannot read " << argv[4] << '\n';
                return 1;
            }
            const std::string der = sc::make_certificate(password);
            {
                // The mask applies when the stream creates the file: the usual mode 0666 becomes
                // 0600, so a newly made file is for its owner alone. The old mask returns as soon
                // as the file is open, because it holds for the whole process.
                const mode_t old = ::umask(077);
                std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
                ::umask(old);
                // A stream that did not open fails this write too, so one test covers both.
                // Returning here leaves the certificate out of the trusted ones.
                if (!out.write(der.data(), static_cast<std::streamsize>(der.size()))) {
                    std::cerr << "sso-cloud: cannot write " << argv[2] << '\n';
                    return 1;
                }
            }
            sc::Cloud cloud(paths);
            sc::trust_certificate(cloud.state(), der);
            cloud.save();
            return 0;
        }
        if (cmd == "set-fault" && argc == 3) {
            if (std::string(argv[2]) == "--clear")
                sc::clear_faults(paths);
            else
                sc::add_fault(paths, argv[2]);
            return 0;
        }
        if (cmd == "reset" && argc == 2) {
            sc::reset(paths);
            return 0;
        }
    } catch (const std::exception& e) {
        std::cerr << "sso-cloud: " << e.what() << '\n';
        return 1;
    }
    // Reached by an unknown command and also by a known one with the wrong number of arguments.
    return usage();
}
