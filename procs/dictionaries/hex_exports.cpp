// Exports of the hexadecimal conversions (no procedure frame).
#include "procs/exports.hpp"
#include "procs/dictionaries/hex.hpp"

YEB_PROC_EXPORT("QZBHEX@FUC", yeb::dictionaries::QZBHEX)
YEB_PROC_EXPORT("QZHEX@FL", yeb::dictionaries::QZHEX)
