// Exports of the hexadecimal conversions (no procedure frame).
#include "platform/exports/registry.hpp"
#include "procs/dictionaries/hex.hpp"

YEB_EXPORT("YEB_PROC", "QZBHEX@FUC", yeb::dictionaries::QZBHEX)
YEB_EXPORT("YEB_PROC", "QZHEX@FL", yeb::dictionaries::QZHEX)
