/*
 * Defines the state that the checker, the updater and the command line share: where it is kept,
 * its defaults, the one setting a user may change and its printed form.
 */
#include <charconv>
#include <cstdint>

#include "devices/bi-service/bi_service.hpp"

namespace yeb::bi_service {

simulator::Files files() { return simulator::Files::from_environment("YEB_BI_SERVICE", "bi-service"); }

simulator::State defaults() {
    simulator::State s;
    s.set("checker", "0");
    return s;
}

bool apply_setting(simulator::State& s, std::string_view key, std::string_view value) {
    if (key != "checker") return false;
    std::int32_t n = 0;
    auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    // The whole text must be one number in range: "3x" stops at the x and is refused, leaving the
    // state untouched.
    if (value.empty() || ec != std::errc{} || p != value.data() + value.size()) return false;
    s.set("checker", std::to_string(n));
    return true;
}

std::string describe(const simulator::State& s) {
    return "checker=" + s.get("checker", "0") + "\nupdater-runs=" + s.get("updater-runs", "0") +
           "\nlast-operation=" + s.get("last-operation", "-") + "\nlast-database=" + s.get("last-database", "-") + "\n";
}

}  // namespace yeb::bi_service
