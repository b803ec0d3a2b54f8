// KONC and SKONC: in-memory images of Konfig and of one workstation's StaKonfig rows,
// shared by every thread. Both are built and published together, so a reader never sees
// a cache half built. A found entry stays valid on the calling thread until that thread
// calls into the caches again: copy what is kept.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/exports/types.hpp"
#include "shared/tgid.hpp"

namespace yeb::config::cache {

struct KoncEntry {
    SHORT NUMER = 0;
    SHORT LP = 0;
    BYTE SYSTEM = 0;
    BYTE STATUS = 0;
    std::string WARTOSC;
};

struct SkoncEntry {
    LONG NUMER = 0;
    SHORT LP = 0;
    std::string WARTOSC;
    BYTE SYSTEM = 0;
};

// In any order; a (number, line) given twice answers its first entry.
void replace(std::vector<KoncEntry> konc, std::vector<SkoncEntry> skonc, const shared::TGID& workstation);
void release();

std::size_t konc_size();
std::size_t skonc_size();

namespace detail {

// (number, line) packed into one key. Reads ask by a SHORT number: an entry whose
// number lies outside that range can never be asked for and is left out of the index.
inline std::uint32_t key_of(SHORT numer, SHORT lp) {
    return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(numer)) << 16) | static_cast<std::uint16_t>(lp);
}

// The positions of a list's entries by key: open addressing over a power of two of slots
// at most half full, eight bytes each, so a read costs one multiplication and, mostly,
// one probe.
class Index {
public:
    // keys[i] is entry i's key; an empty optional leaves the entry out.
    void build(const std::vector<std::optional<std::uint32_t>>& keys);
    // The entry's position, or -1.
    std::int32_t find(std::uint32_t key) const {
        if (slots_.empty()) return -1;
        for (std::size_t h = spread(key);; h = (h + 1) & mask_) {
            const Slot& s = slots_[h];
            if (s.at < 0 || s.key == key) return s.at;
        }
    }

private:
    struct Slot {
        std::uint32_t key = 0;
        std::int32_t at = -1;  // -1: empty
    };
    std::size_t spread(std::uint32_t key) const {
        return static_cast<std::size_t>((std::uint64_t{key} * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    unsigned shift_ = 64;
};

// One built pair of caches; never changed once published, only replaced whole.
struct Snapshot {
    std::vector<KoncEntry> konc;
    std::vector<SkoncEntry> skonc;
    Index konc_index, skonc_index;
    std::optional<shared::TGID> workstation;  // whose rows SKONC holds
};

// The calling thread's hold on the published snapshot.
struct ThreadView {
    std::uint64_t generation = 0;
    std::shared_ptr<const Snapshot> snapshot;
    std::uint64_t tables_checked = 0;
};

// The calling thread's view, brought up to date: one look-up of the thread's state and,
// while nothing was rebuilt, one atomic load.
ThreadView& thread_view();

}  // namespace detail

// What a read asks the caches, fetched once per read and passed down.
class Reader {
public:
    Reader() : view_(detail::thread_view()) {}

    const KoncEntry* konc(SHORT numer, SHORT lp) const {
        const detail::Snapshot* s = view_.snapshot.get();
        if (s == nullptr) return nullptr;
        const std::int32_t at = s->konc_index.find(detail::key_of(numer, lp));
        return at < 0 ? nullptr : &s->konc[static_cast<std::size_t>(at)];
    }
    // Only for the workstation SKONC was built for: another one's rows are not in it.
    const SkoncEntry* skonc(const shared::TGID& workstation, SHORT numer, SHORT lp) const {
        const detail::Snapshot* s = view_.snapshot.get();
        if (s == nullptr || !s->workstation || s->workstation->GIDTyp != workstation.GIDTyp ||
            s->workstation->GIDFirma != workstation.GIDFirma || s->workstation->GIDNumer != workstation.GIDNumer)
            return nullptr;
        const std::int32_t at = s->skonc_index.find(detail::key_of(numer, lp));
        return at < 0 ? nullptr : &s->skonc[static_cast<std::size_t>(at)];
    }

    // The database connections' state (db::connection_state) at which this thread last
    // found its configuration tables open; 0 when never. Kept beside the caches so that a
    // cached read looks up the thread's state once.
    std::uint64_t& tables_checked() const { return view_.tables_checked; }

private:
    detail::ThreadView& view_;
};

}  // namespace yeb::config::cache
