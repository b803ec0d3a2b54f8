/*
 * Turns numbers into fixed-width hexadecimal text by looking up each group of four bits in one
 * digit string.
 */
#include "procs/dictionaries/hex.hpp"
#include "procs/exports.hpp"

namespace yeb::dictionaries {

namespace {
constexpr char kDigits[] = "0123456789ABCDEF";
}

std::string QZBHEX(BYTE value) { return {kDigits[value >> 4], kDigits[value & 0x0F]}; }

std::string QZHEX(LONG value) {
    // Unsigned, so shifting brings in zeros: -1 gives FFFFFFFF and 26 gives 0000001A.
    const auto v = static_cast<ULONG>(value);
    std::string out(8, '0');
    for (int i = 0; i < 8; ++i) out[7 - i] = kDigits[(v >> (4 * i)) & 0x0F];
    return out;
}

}  // namespace yeb::dictionaries

YEB_PROC_EXPORT("QZBHEX@FUC", yeb::dictionaries::QZBHEX)
YEB_PROC_EXPORT("QZHEX@FL", yeb::dictionaries::QZHEX)
