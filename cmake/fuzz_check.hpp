// For libFuzzer targets: a broken promise ends the run as a finding.
#pragma once

#include <cstdlib>

namespace yeb::fuzz {

inline void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace yeb::fuzz
