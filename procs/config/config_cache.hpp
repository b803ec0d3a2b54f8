// KONC and SKONC: sorted in-memory images of Konfig and of one workstation's StaKonfig
// rows, shared by every thread. Both are built and published together, so a reader never
// sees a cache half built. A found entry stays valid on the calling thread until that
// thread calls into the caches again: copy what is kept.
#pragma once

#include <cstdint>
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

// Both lists must already be in ascending order of (number, line).
void replace(std::vector<KoncEntry> konc, std::vector<SkoncEntry> skonc, const shared::TGID& workstation);
void release();

const KoncEntry* find_konc(SHORT numer, SHORT lp);
// Only for the workstation SKONC was built for: another one's rows are not in it.
const SkoncEntry* find_skonc(const shared::TGID& workstation, SHORT numer, SHORT lp);

std::size_t konc_size();
std::size_t skonc_size();

}  // namespace yeb::config::cache
