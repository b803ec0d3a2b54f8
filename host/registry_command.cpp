/*
 * Carries out the reg and setting commands of yebhost on the registry hives and the settings
 * store. Each command is recognised by its word together with its exact number of arguments; what
 * matches nothing falls through to wrong(), which prints the usage and gives status 2. Results go
 * to standard output and complaints to standard error. A missing item or an exception from the
 * store gives status 1.
 */
#include "host/registry_command.hpp"

#include <iostream>
#include <optional>
#include <string_view>

#include "platform/store/registry.hpp"
#include "platform/store/settings.hpp"

namespace yeb::host {

namespace {

namespace st = yeb::store;

// Changes only a to z, which is enough for the hive names it is compared with and does not depend
// on the locale.
std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

// "HKCU\Software\YEB" or "HKEY_LOCAL_MACHINE\Software\YEB": the hive and the key in it.
std::optional<std::pair<st::Hive, std::string>> split_key(std::string_view path) {
    // Both slashes separate, so hkcu/Software/YEB gives the current user's hive and the key
    // Software\YEB. Without a separator the whole text is the hive and the key is empty.
    const std::size_t sep = path.find_first_of("\\/");
    const std::string root = upper(path.substr(0, sep));
    std::string key(sep == std::string_view::npos ? std::string_view{} : path.substr(sep + 1));
    for (char& c : key)
        if (c == '/') c = '\\';
    if (root == "HKCU" || root == "HKEY_CURRENT_USER") return std::pair{st::Hive::CurrentUser, key};
    if (root == "HKLM" || root == "HKEY_LOCAL_MACHINE") return std::pair{st::Hive::LocalMachine, key};
    return std::nullopt;
}

// Returns the status so that callers can report and leave in one statement.
int wrong(const std::string& why) {
    std::cerr << "yebhost: " << why << "\n";
    registry_usage(std::cerr);
    return 2;
}

}  // namespace

void registry_usage(std::ostream& o) {
    o << "usage: yebhost reg list HIVE\\KEY\n"
         "       yebhost reg get HIVE\\KEY NAME\n"
         "       yebhost reg set HIVE\\KEY NAME VALUE [--number]\n"
         "       yebhost reg delete HIVE\\KEY [NAME]\n"
         "       yebhost setting get APPLICATION SECTION KEY\n"
         "       yebhost setting set APPLICATION SECTION KEY VALUE\n"
         "  HIVE is HKCU (HKEY_CURRENT_USER) or HKLM (HKEY_LOCAL_MACHINE); '' is the default value.\n";
}

int registry_command(const std::vector<std::string>& a) {
    // Must come first, since a[0] and a[1] are read right after it.
    if (a.size() < 2) return wrong("reg needs a command and a key");
    const std::string& cmd = a[0];
    auto where = split_key(a[1]);
    if (!where) return wrong("\"" + a[1] + "\" does not start with HKCU\\ or HKLM\\");
    const auto& [hive, key] = *where;
    try {
        if (cmd == "list" && a.size() == 2) {
            for (const auto& k : st::sub_keys(hive, key)) std::cout << k << "\\\n";
            for (const auto& v : st::values(hive, key)) std::cout << v.name << '=' << v.text() << '\n';
            return 0;
        }
        if (cmd == "get" && a.size() == 3) {
            auto v = st::get_value(hive, key, a[2]);
            if (!v) {
                // Goes to standard error, so a script that captures the output gets no text for a
                // missing value.
                std::cerr << "yebhost: no value \"" << a[2] << "\" in " << a[1] << "\n";
                return 1;
            }
            std::cout << v->text() << '\n';
            return 0;
        }
        if (cmd == "set" && (a.size() == 4 || (a.size() == 5 && a[4] == "--number"))) {
            if (a.size() == 5) {
                std::size_t used = 0;
                long long n = 0;
                try {
                    n = std::stoll(a[3], &used);
                } catch (const std::exception&) {
                    // stoll throws for text without a number and for one out of range. Zero marks
                    // both cases for the test below.
                    used = 0;
                }
                // For 12x stoll stops after 2 of 3 characters, so the text is refused. The test
                // for zero is needed as well: with an empty text both used and the size are 0.
                if (used == 0 || used != a[3].size()) return wrong("\"" + a[3] + "\" is not a number");
                st::set_number(hive, key, a[2], n);
            } else {
                st::set_text(hive, key, a[2], a[3]);
            }
            return 0;
        }
        if (cmd == "delete" && (a.size() == 2 || a.size() == 3)) {
            // With a name only that value is deleted; without one the key itself is.
            const bool done = a.size() == 3 ? st::delete_value(hive, key, a[2]) : st::delete_key(hive, key);
            if (!done) {
                std::cerr << "yebhost: nothing to delete at " << a[1] << (a.size() == 3 ? " " + a[2] : "") << "\n";
                return 1;
            }
            return 0;
        }
    } catch (const std::exception& e) {
        std::cerr << "yebhost: " << e.what() << "\n";
        return 1;
    }
    return wrong("reg " + cmd + ": wrong command or number of arguments");
}

int setting_command(const std::vector<std::string>& a) {
    try {
        // The size is tested before a[0], so an empty list reaches the usage message.
        if (a.size() == 4 && a[0] == "get") {
            auto v = st::get_setting(a[1], a[2], a[3]);
            if (!v) {
                std::cerr << "yebhost: no setting " << a[1] << " / " << a[2] << " / " << a[3] << "\n";
                return 1;
            }
            std::cout << *v << '\n';
            return 0;
        }
        if (a.size() == 5 && a[0] == "set") {
            st::put_setting(a[1], a[2], a[3], a[4]);
            return 0;
        }
    } catch (const std::exception& e) {
        std::cerr << "yebhost: " << e.what() << "\n";
        return 1;
    }
    return wrong("setting: wrong command or number of arguments");
}

}  // namespace yeb::host
