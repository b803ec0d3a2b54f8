// The number text of a trade document read back into a number block under the company's
// scheme: FORMATUJNRDOKSTR_DOTRN("(A)FS-12/24") gives the 17-byte block (kind, year,
// month, series, number, line 127) in which a search for the document can be made.
#pragma once

#include <string>

#include "platform/exports/types.hpp"

namespace yeb::numbering {

struct ParsedNumber {
    SHORT LTYP = 0;
    SHORT LROK = 0;
    BYTE LMIESIAC = 0;
    std::string CSERIA;
    LONG LNUMER = 0;
    SHORT LLP = 0;

    std::string to_block() const;  // 17 bytes
    static ParsedNumber from_block(const std::string& b);
};

ParsedNumber parse_document_number(std::string_view text, std::string_view scheme);
std::string FORMATUJNRDOKSTR_DOTRN(std::string tekst);

}  // namespace yeb::numbering
