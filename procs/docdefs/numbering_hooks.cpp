// What the definition procedures take from the number formatters: the number text of a
// trade header's block, the thread's document-definitions queue and a document's number by
// its identifier. Installed when the library loads.
#include <optional>
#include <string>
#include <vector>

#include "procs/docdefs/neighbours.hpp"
#include "procs/docdefs/stock_window.hpp"
#include "procs/numbering/formatters.hpp"
#include "procs/numbering/formatters_context.hpp"

namespace yeb::docdefs {
namespace {

using numbering::NumberParts;

std::string number_text_of(const NumberBlock& b, SHORT gidTyp, SHORT status) {
    NumberParts p;
    p.Typ = b.Typ, p.Rok = b.Rok, p.Miesiac = b.Miesiac, p.Seria = b.Seria, p.Numer = b.Numer, p.Lp = b.Lp;
    return numbering::FORMATUJNUMERDOKUMENTU(numbering::full_number_block(p), gidTyp, status, std::nullopt);
}

std::vector<QueueDocRow> queue_doc_rows() {
    std::vector<QueueDocRow> rows;
    for (const auto& e : numbering::thread_queue_doc()) rows.push_back({e.gidTyp, e.skrot, e.nazwa});
    return rows;
}

LONG number_by_identifier(const shared::TGID& g, std::string& text) {
    return numbering::FormatujNumerDok(g.to_string(), text, std::nullopt);
}

const bool kInstalled = [] {
    set_number_text(&number_text_of);
    set_queue_doc_source(&queue_doc_rows);
    set_document_number_formatter(&number_by_identifier);
    return true;
}();

}  // namespace
}  // namespace yeb::docdefs
