#include "procs/config/config_cache.hpp"

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <tuple>

namespace yeb::config::cache {
namespace {

struct Caches {
    std::shared_mutex mu;
    std::vector<KoncEntry> konc;
    std::vector<SkoncEntry> skonc;
    std::optional<shared::TGID> workstation;  // whose rows SKONC holds
};

Caches& caches() {
    static Caches c;
    return c;
}

bool same_workstation(const shared::TGID& a, const shared::TGID& b) {
    return a.GIDTyp == b.GIDTyp && a.GIDFirma == b.GIDFirma && a.GIDNumer == b.GIDNumer;
}

template <class E>
const E* lookup(const std::vector<E>& v, LONG numer, SHORT lp) {
    auto it = std::lower_bound(v.begin(), v.end(), std::make_tuple(numer, lp), [](const E& e, const auto& k) {
        return std::make_tuple(static_cast<LONG>(e.NUMER), e.LP) < k;
    });
    if (it == v.end() || it->NUMER != numer || it->LP != lp) return nullptr;
    return &*it;
}

}  // namespace

void replace(std::vector<KoncEntry> konc, std::vector<SkoncEntry> skonc, const shared::TGID& workstation) {
    auto& c = caches();
    std::unique_lock lock(c.mu);
    c.konc = std::move(konc);
    c.skonc = std::move(skonc);
    c.workstation = workstation;
}

void release() {
    auto& c = caches();
    std::vector<KoncEntry> k;
    std::vector<SkoncEntry> s;
    {
        std::unique_lock lock(c.mu);
        k.swap(c.konc);
        s.swap(c.skonc);
        c.workstation.reset();
    }
}

std::optional<KoncEntry> find_konc(SHORT numer, SHORT lp) {
    auto& c = caches();
    std::shared_lock lock(c.mu);
    if (const KoncEntry* e = lookup(c.konc, numer, lp)) return *e;
    return std::nullopt;
}

std::optional<SkoncEntry> find_skonc(const shared::TGID& workstation, SHORT numer, SHORT lp) {
    auto& c = caches();
    std::shared_lock lock(c.mu);
    if (!c.workstation || !same_workstation(*c.workstation, workstation)) return std::nullopt;
    if (const SkoncEntry* e = lookup(c.skonc, numer, lp)) return *e;
    return std::nullopt;
}

std::size_t konc_size() {
    auto& c = caches();
    std::shared_lock lock(c.mu);
    return c.konc.size();
}

std::size_t skonc_size() {
    auto& c = caches();
    std::shared_lock lock(c.mu);
    return c.skonc.size();
}

}  // namespace yeb::config::cache
