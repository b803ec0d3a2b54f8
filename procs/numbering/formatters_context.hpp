// What the formatters take from other modules, behind narrow hooks:
// - the calling thread's copy of QueueDoc (document definitions by kind), kept here until
//   the definition family owns it; the start-up or a test fills it;
// - the calling thread's three trade-header buffers (TraNag, TraNagAlias, TraNagAlias1), for
//   the (Z) and (K) markers, given by the module that owns the trade header;
// - the number kind of a document kind, given by the document kinds' module;
// - whether the company shares its database with the HR product, and the company number
//   of the HR product's main database (an installation setting).
// A hook left unset answers "nothing": an empty queue, no header, false.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/exports/types.hpp"

namespace yeb::numbering {

struct QueueDocEntry {
    std::string skrot;  // abbreviation, up to 4 characters
    SHORT gidTyp = 0;
    std::string nazwa;
};
// The calling thread's copy, in queue order.
std::vector<QueueDocEntry>& thread_queue_doc();
// The abbreviation of the first entry of the kind, clipped; nullopt when none has it.
std::optional<std::string> queue_doc_abbreviation(SHORT kind);

// What the markers read of a trade header in a buffer.
struct TradeHeaderMarks {
    SHORT gidTyp = 0;       // the header's own kind
    SHORT link1Typ = 0;     // the first linked identifier
    LONG link1Numer = 0;
    SHORT marker = 0;       // the column of the (K) marker
};
// [0] TraNag, [1] TraNagAlias, [2] TraNagAlias1; nullopt for an empty buffer.
using TradeHeaderBuffers = std::array<std::optional<TradeHeaderMarks>, 3>;
using TradeHeaderSource = TradeHeaderBuffers (*)();
void set_trade_header_source(TradeHeaderSource s);
TradeHeaderBuffers trade_header_buffers();

// The number kind (1..36, 0 none) of a document kind, given by the document kinds' module.
using NumberKindOf = SHORT (*)(SHORT kind);
void set_number_kind_source(NumberKindOf f);
SHORT number_kind_of(SHORT kind);

using HrCompanyTest = bool (*)();
void set_hr_company_test(HrCompanyTest f);
bool hr_company();
using CompanyNumber = LONG (*)();
void set_hr_main_company(CompanyNumber f);
// Unset: kMemorialCustomerCompany.
LONG hr_main_company();

}  // namespace yeb::numbering
