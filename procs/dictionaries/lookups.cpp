#include "procs/dictionaries/lookups.hpp"

#include <mutex>

#include "platform/msg/message_service.hpp"
#include "platform/num/date_picture.hpp"
#include "platform/text/fixed.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::dictionaries {

namespace {

std::mutex& queues_mutex() {
    static std::mutex m;
    return m;
}
std::vector<StanowiskoEntry>& workstations() {
    static std::vector<StanowiskoEntry> q;
    return q;
}
std::vector<OkresEntry>& periods() {
    static std::vector<OkresEntry> q;
    return q;
}

template <class T>
std::vector<T> copy_of(std::vector<T>& q) {
    std::lock_guard l(queues_mutex());
    return q;
}

// The period by its id, as the periods object fetches it into its buffer.
bool fetch_period(LONG id, OkresEntry& out) {
    for (const auto& p : copy_of(periods()))
        if (p.Id == id) return out = p, true;
    return false;
}

}  // namespace

void set_workstations(std::vector<StanowiskoEntry> q) {
    std::lock_guard l(queues_mutex());
    workstations() = std::move(q);
}

void set_periods(std::vector<OkresEntry> q) {
    std::lock_guard l(queues_mutex());
    periods() = std::move(q);
}

std::string PODAJSTANAZWA(std::string code) {
    const std::string_view wanted = text::clip(code);
    for (const auto& w : copy_of(workstations()))
        if (text::clip(w.Kod) == wanted) return w.Nazwa;
    return {};
}

LONG PobierzOO(LONG date, LONG mode) {
    if (mode != 1 && mode != 2) {
        msg::YEBERR(1002, "funkcja PobierzOO", std::to_string(mode));
        return 0;
    }
    for (const auto& p : copy_of(periods())) {
        if (p.Od > date || p.Do < date) continue;
        OkresEntry buffer;
        if (fetch_period(p.Id, buffer)) return mode == 1 ? buffer.Od : buffer.Do;
    }
    msg::YEBERR(8006, num::format_date(date, "@D17"));
    return 0;
}

LONG POBIERZPOCZATEKOO(LONG date) { return PobierzOO(date, 1); }
LONG POBIERZKONIECOO(LONG date) { return PobierzOO(date, 2); }

BYTE CZYFIRMATALVO() {
    return shared::Grupa_konfiguracji::read([](const auto& g) { return g.FirmaId; }) == kFirmaTalvo ? 1 : 0;
}

}  // namespace yeb::dictionaries
