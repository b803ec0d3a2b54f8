#include "procs/config/config_cache.hpp"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

namespace yeb::config::cache {
namespace {

// One built pair of caches; never changed once published, only replaced whole.
struct Snapshot {
    std::vector<KoncEntry> konc;
    std::vector<SkoncEntry> skonc;
    // The (number, line) pairs of each, packed in the same order: the search runs over
    // these, not over the entries and their texts.
    std::vector<std::int64_t> konc_keys, skonc_keys;
    std::optional<shared::TGID> workstation;  // whose rows SKONC holds
};

std::int64_t key_of(LONG numer, SHORT lp) {
    return (static_cast<std::int64_t>(numer) << 16) + (static_cast<std::int64_t>(lp) + 32768);
}

// The published snapshot and its generation. A reader compares the generation it holds
// with the published one (one atomic load) and takes the lock only when the caches were
// rebuilt or released since its last read: the lock serialises rebuilds against the
// readers' hand-over, and no reader ever sees a cache half built.
struct Caches {
    std::mutex mu;
    std::shared_ptr<const Snapshot> current;
    std::atomic<std::uint64_t> generation{1};
};

Caches& caches() {
    // Never destroyed: threads still running at process exit may read a variable.
    static Caches* c = new Caches;
    return *c;
}

struct ThreadView {
    std::uint64_t generation = 0;
    std::shared_ptr<const Snapshot> snapshot;
};
thread_local ThreadView t_view;

const Snapshot* view() {
    Caches& c = caches();
    if (t_view.generation != c.generation.load(std::memory_order_acquire)) {
        std::lock_guard lock(c.mu);
        t_view.snapshot = c.current;
        t_view.generation = c.generation.load(std::memory_order_relaxed);
    }
    return t_view.snapshot.get();
}

void publish(std::shared_ptr<const Snapshot> s) {
    Caches& c = caches();
    std::shared_ptr<const Snapshot> old;
    {
        std::lock_guard lock(c.mu);
        old = std::move(c.current);
        c.current = std::move(s);
        c.generation.fetch_add(1, std::memory_order_release);
    }
}

bool same_workstation(const shared::TGID& a, const shared::TGID& b) {
    return a.GIDTyp == b.GIDTyp && a.GIDFirma == b.GIDFirma && a.GIDNumer == b.GIDNumer;
}

template <class E>
const E* lookup(const std::vector<E>& v, const std::vector<std::int64_t>& keys, LONG numer, SHORT lp) {
    // Keys are looked up at random: a search without branches on the comparison.
    const std::int64_t k = key_of(numer, lp);
    std::size_t len = keys.size();
    if (len == 0) return nullptr;
    const std::int64_t* base = keys.data();
    while (len > 1) {
        const std::size_t half = len / 2;
        base += base[half - 1] < k ? half : 0;
        len -= half;
    }
    if (*base != k) return nullptr;
    return &v[static_cast<std::size_t>(base - keys.data())];
}

}  // namespace

void replace(std::vector<KoncEntry> konc, std::vector<SkoncEntry> skonc, const shared::TGID& workstation) {
    auto s = std::make_shared<Snapshot>();
    s->konc = std::move(konc);
    s->skonc = std::move(skonc);
    for (const auto& e : s->konc) s->konc_keys.push_back(key_of(e.NUMER, e.LP));
    for (const auto& e : s->skonc) s->skonc_keys.push_back(key_of(e.NUMER, e.LP));
    s->workstation = workstation;
    publish(std::move(s));
}

void release() { publish(nullptr); }

const KoncEntry* find_konc(SHORT numer, SHORT lp) {
    const Snapshot* s = view();
    return s ? lookup(s->konc, s->konc_keys, numer, lp) : nullptr;
}

const SkoncEntry* find_skonc(const shared::TGID& workstation, SHORT numer, SHORT lp) {
    const Snapshot* s = view();
    if (s == nullptr || !s->workstation || !same_workstation(*s->workstation, workstation)) return nullptr;
    return lookup(s->skonc, s->skonc_keys, numer, lp);
}

std::size_t konc_size() {
    const Snapshot* s = view();
    return s ? s->konc.size() : 0;
}

std::size_t skonc_size() {
    const Snapshot* s = view();
    return s ? s->skonc.size() : 0;
}

}  // namespace yeb::config::cache
