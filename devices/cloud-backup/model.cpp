/*
 * Keeps the simulator's settings in one table from which defaults are seeded, changes are checked
 * and the description is printed. A row added there takes part in all three. Values recorded by
 * the component are listed apart, because they can be shown but not set through apply_setting.
 */
#include <array>

#include "devices/cloud-backup/cloud_backup.hpp"

namespace yeb::cloud_backup_sim {

namespace {

struct Setting {
    const char* key;
    const char* initial;
    std::array<const char*, 2> choices;  // {nullptr, nullptr}: any text
};

constexpr Setting kSettings[] = {
    {"installed", "1", {"0", "1"}},
    {"install-window", "accept", {"accept", "decline"}},
    {"install-login", "", {nullptr, nullptr}},
    {"api", "1", {"0", "1"}},
    {"token", "TOKEN-SIM-0001", {nullptr, nullptr}},
    {"configure", "accept", {"accept", "decline"}},
    {"schedule", "codziennie 22:00", {nullptr, nullptr}},
    {"list", "none", {"none", "disconnect"}},
};

// None of these keys is a setting, so apply_setting refuses them; describe passes "-" as the
// fallback for one not recorded yet.
constexpr const char* kRecorded[] = {"operator",        "company",       "connection", "account-login",
                                     "account-token",   "account-schedule", "lists"};

}  // namespace

simulator::Files files() { return simulator::Files::from_environment("YEB_CLOUD_BACKUP", "cloud-backup"); }

simulator::State defaults() {
    simulator::State s;
    for (const auto& k : kSettings) s.set(k.key, k.initial);
    return s;
}

bool apply_setting(simulator::State& s, std::string_view key, std::string_view value) {
    for (const auto& k : kSettings) {
        if (key != k.key) continue;
        // A null first choice marks free text, which may be empty. For install-window an empty
        // value matches neither choice and is refused.
        if (k.choices[0] != nullptr && value != k.choices[0] && value != k.choices[1]) return false;
        s.set(key, std::string(value));
        return true;
    }
    return false;
}

std::string describe(const simulator::State& s) {
    std::string out;
    for (const auto& k : kSettings) out += std::string(k.key) + "=" + s.get(k.key, k.initial) + "\n";
    for (const char* k : kRecorded) out += std::string(k) + "=" + s.get(k, "-") + "\n";
    return out;
}

}  // namespace yeb::cloud_backup_sim
