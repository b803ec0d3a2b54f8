// SQL text literals for the statements that are still built as text. Both engines take
// standard literals, where a quote inside is written twice and nothing else is special.
#pragma once

#include <string>
#include <string_view>

#include "platform/exports/types.hpp"

namespace yeb::text {

// 'text' with every ' doubled. A NUL character cannot travel in a literal: it is left out.
std::string quote_sql_literal(std::string_view text);

// The common library's entry point. The three numbers are accepted for the callers'
// sake and do not change the literal.
std::string QZQUOTE(std::string_view text, LONG = 0, LONG = 0, LONG = 0);

}  // namespace yeb::text
