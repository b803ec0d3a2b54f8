/*
 * Builds quoted SQL literals in one pass over the bytes; no byte of a multi-byte UTF-8 character
 * is below 0x80, so none is mistaken for a quote.
 */
#include "platform/text/sql_quote.hpp"

namespace yeb::text {

std::string quote_sql_literal(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('\'');
    for (char c : text) {
        if (c == '\0') continue;
        if (c == '\'') out.push_back('\'');
        out.push_back(c);
    }
    out.push_back('\'');
    return out;
}

std::string QZQUOTE(std::string_view text, LONG, LONG, LONG) { return quote_sql_literal(text); }

}  // namespace yeb::text
