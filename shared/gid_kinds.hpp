// Object kinds (TGID.GIDTyp and the ...Typ columns that hold one) that more than one
// subsystem writes or tests, each named once. A group's kind is its element's negated. The
// kinds of documents and the predicates over them are the document definitions'
// (procs/docdefs/document_kinds.hpp).
#pragma once

#include "platform/exports/types.hpp"

namespace yeb::shared::gid {

inline constexpr SHORT kGoodsCard = 16;
inline constexpr SHORT kGoodsGroup = -16;
inline constexpr SHORT kContractorCard = 32;
inline constexpr SHORT kContractorGroup = -32;
inline constexpr SHORT kOperatorCard = 128;    // OpeKarty
inline constexpr SHORT kWarehouse = 208;       // Magazyny
inline constexpr SHORT kWorkstationCard = 224;  // StaKarty

}  // namespace yeb::shared::gid
