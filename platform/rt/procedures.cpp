/*
 * Maps numeric ids to names under one mutex; lookups return copies, so a later rename or clear
 * does not affect a caller.
 */
#include "platform/rt/procedures.hpp"

#include <map>
#include <mutex>

#include "platform/text/fixed.hpp"

namespace yeb::rt {
namespace {

std::mutex g_mu;
// Built on first use, so it is ready even for registrations during static initialisation.
std::map<LONG, std::string>& procedures() {
    static std::map<LONG, std::string> m;
    return m;
}

}  // namespace

void register_procedure(LONG id, std::string_view name) {
    std::lock_guard l(g_mu);
    procedures()[id] = text::cut(name, 100);
}

std::optional<std::string> registered_procedure(LONG id) {
    std::lock_guard l(g_mu);
    auto it = procedures().find(id);
    if (it == procedures().end()) return std::nullopt;
    return it->second;
}

void clear_registered_procedures() {
    std::lock_guard l(g_mu);
    procedures().clear();
}

}  // namespace yeb::rt
