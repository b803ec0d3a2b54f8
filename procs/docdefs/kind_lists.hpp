// Whether a kind is one of a listed few: the definition procedures choose by such lists.
#pragma once

#include <initializer_list>

#include "platform/exports/types.hpp"

namespace yeb::docdefs {

inline bool kind_in(LONG kind, std::initializer_list<int> kinds) {
    for (int k : kinds)
        if (k == kind) return true;
    return false;
}

}  // namespace yeb::docdefs
