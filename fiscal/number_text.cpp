/*
 * Turns REAL values into the text or SHORT that driver calls take.
 */
#include "fiscal/number_text.hpp"

#include <cmath>

#include "platform/num/decimal.hpp"
#include "platform/text/fixed.hpp"

namespace yeb::fis {

std::string number_text(REAL v) {
    auto d = num::Decimal::from_double(v);
    if (!d) return {};
    return text::cut(d->to_string(), 20);
}

SHORT whole_short(REAL v) {
    if (!std::isfinite(v)) return 0;
    double t = std::trunc(v);
    // Compared as doubles, since casting a value outside the SHORT range is undefined.
    if (t > 32767.0) return 32767;
    if (t < -32768.0) return -32768;
    return static_cast<SHORT>(t);
}

}  // namespace yeb::fis
