#include "procs/config/config_cache.hpp"

#include <atomic>
#include <memory>
#include <mutex>

namespace yeb::config::cache {
namespace detail {

void Index::build(const std::vector<std::optional<std::uint32_t>>& keys) {
    slots_.clear();
    std::size_t n = 0;
    for (const auto& k : keys) n += k.has_value();
    if (n == 0) return;
    std::size_t size = 2;
    shift_ = 63;
    while (size < 2 * n) size *= 2, --shift_;
    mask_ = size - 1;
    slots_.assign(size, Slot{});
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (!keys[i]) continue;
        const std::uint32_t k = *keys[i];
        std::size_t h = spread(k);
        while (slots_[h].at >= 0 && slots_[h].key != k) h = (h + 1) & mask_;
        if (slots_[h].at < 0) slots_[h] = Slot{k, static_cast<std::int32_t>(i)};  // the first of equal keys
    }
}

}  // namespace detail

namespace {

using detail::Snapshot;
using detail::ThreadView;

// The published snapshot and its generation. A reader compares the generation it holds
// with the published one (one atomic load) and takes the lock only when the caches were
// rebuilt or released since its last read: the lock serialises rebuilds against the
// readers' hand-over, and no reader ever sees a cache half built.
struct Caches {
    std::mutex mu;
    std::shared_ptr<const Snapshot> current;
    std::atomic<std::uint64_t> generation{1};
};

// Never destroyed: threads still running at process exit may read a variable. Made when
// the library loads, so that a read finds it without a guard.
Caches& g_caches = *new Caches;

// The thread's view, reached in one look-up: a plain pointer needs no guard of its
// first use. The view itself, which holds a snapshot, is made on the thread's first read
// and let go when the thread ends.
thread_local ThreadView* t_view = nullptr;

[[gnu::noinline]] ThreadView& first_view() {
    thread_local ThreadView owned;
    t_view = &owned;
    return owned;
}

void publish(std::shared_ptr<const Snapshot> s) {
    Caches& c = g_caches;
    std::shared_ptr<const Snapshot> old;
    {
        std::lock_guard lock(c.mu);
        old = std::move(c.current);
        c.current = std::move(s);
        c.generation.fetch_add(1, std::memory_order_release);
    }
}

}  // namespace

ThreadView& detail::thread_view() {
    Caches& c = g_caches;
    ThreadView& v = t_view != nullptr ? *t_view : first_view();
    if (v.generation != c.generation.load(std::memory_order_acquire)) {
        std::lock_guard lock(c.mu);
        v.snapshot = c.current;
        v.generation = c.generation.load(std::memory_order_relaxed);
    }
    return v;
}

void replace(std::vector<KoncEntry> konc, std::vector<SkoncEntry> skonc, const shared::TGID& workstation) {
    auto s = std::make_shared<Snapshot>();
    s->konc = std::move(konc);
    s->skonc = std::move(skonc);
    std::vector<std::optional<std::uint32_t>> keys;
    for (const auto& e : s->konc) keys.emplace_back(detail::key_of(e.NUMER, e.LP));
    s->konc_index.build(keys);
    keys.clear();
    for (const auto& e : s->skonc) {
        if (e.NUMER == static_cast<SHORT>(e.NUMER)) keys.emplace_back(detail::key_of(static_cast<SHORT>(e.NUMER), e.LP));
        else keys.emplace_back();
    }
    s->skonc_index.build(keys);
    s->workstation = workstation;
    publish(std::move(s));
}

void release() { publish(nullptr); }

std::size_t konc_size() {
    const Snapshot* s = detail::thread_view().snapshot.get();
    return s ? s->konc.size() : 0;
}

std::size_t skonc_size() {
    const Snapshot* s = detail::thread_view().snapshot.get();
    return s ? s->skonc.size() : 0;
}

}  // namespace yeb::config::cache
