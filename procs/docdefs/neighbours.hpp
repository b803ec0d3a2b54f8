// What the definition procedures take from the document-number module, which lies above
// them (it reads the document kinds of this module): the number text of a trade header's
// number block and the calling thread's copy of the document-definitions queue (QueueDoc).
// numbering_hooks.cpp installs both when the library loads; without them a number reads as
// empty and the queue as the defined kinds without abbreviations or names.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/exports/types.hpp"

namespace yeb::docdefs {

// A trade header's number block, in its full layout.
struct NumberBlock {
    SHORT Typ = 0;
    SHORT Rok = 0;
    BYTE Miesiac = 0;
    std::string Seria;
    LONG Numer = 0;
    BYTE Lp = 0;
};
using NumberText = std::function<std::string(const NumberBlock& block, SHORT gidTyp, SHORT status)>;
void set_number_text(NumberText f);
std::string number_text(const NumberBlock& block, SHORT gidTyp, SHORT status);

struct QueueDocRow {
    SHORT gidTyp = 0;
    std::string skrot, nazwa;
};
using QueueDocSource = std::function<std::vector<QueueDocRow>()>;
void set_queue_doc_source(QueueDocSource f);
std::vector<QueueDocRow> queue_doc();

}  // namespace yeb::docdefs
