// platform/text: text as the runtime kept it, over UTF-8.
//   utf8.hpp      walking characters, counting and cutting by characters
//   fixed.hpp     STRING(n)/CSTRING(n) widths, clip/pad/cut, left/right/centre, STRINGREPLACE
//   cp1250.hpp    windows-1250 <-> UTF-8, for byte-exact formats
//   polish.hpp    the runtime's Polish upper/lower case and collating order, sort keys
//   sql_quote.hpp SQL text literals, QZQUOTE
#pragma once

#include "platform/text/cp1250.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/polish.hpp"
#include "platform/text/sql_quote.hpp"
#include "platform/text/utf8.hpp"
