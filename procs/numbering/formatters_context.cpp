/*
 * Keeps the process-wide function pointers through which other modules answer the formatters, and
 * a per-thread list of document definitions. A setter stores its pointer atomically, and the
 * matching reader loads it once into a local, so the pointer it tests is the one it calls even if
 * another thread replaces it meanwhile. With no pointer set, a reader answers with its default.
 */
#include "procs/numbering/formatters_context.hpp"

#include <atomic>

#include "platform/text/fixed.hpp"
#include "procs/numbering/formatters.hpp"

namespace yeb::numbering {

namespace {
// Constant-initialised, so a hook stored by another file's static initialiser is not wiped when
// this file's turn comes.
std::atomic<TradeHeaderSource> g_trade{nullptr};
std::atomic<HrCompanyTest> g_hr{nullptr};
std::atomic<CompanyNumber> g_hr_main{nullptr};
std::atomic<NumberKindOf> g_number_kind{nullptr};
}  // namespace

std::vector<QueueDocEntry>& thread_queue_doc() {
    thread_local std::vector<QueueDocEntry> q;
    return q;
}

std::optional<std::string> queue_doc_abbreviation(SHORT kind) {
    for (const auto& e : thread_queue_doc())
        if (e.gidTyp == kind) return std::string(text::clip(text::cut(e.skrot, 4)));
    return std::nullopt;
}

void set_trade_header_source(TradeHeaderSource s) { g_trade.store(s); }
TradeHeaderBuffers trade_header_buffers() {
    auto s = g_trade.load();
    return s ? s() : TradeHeaderBuffers{};
}

void set_hr_company_test(HrCompanyTest f) { g_hr.store(f); }
bool hr_company() {
    auto f = g_hr.load();
    return f ? f() : false;
}

void set_number_kind_source(NumberKindOf f) { g_number_kind.store(f); }
SHORT number_kind_of(SHORT kind) {
    auto f = g_number_kind.load();
    return f != nullptr ? f(kind) : 0;
}

void set_hr_main_company(CompanyNumber f) { g_hr_main.store(f); }
LONG hr_main_company() {
    auto f = g_hr_main.load();
    return f ? f() : kMemorialCustomerCompany;
}

}  // namespace yeb::numbering
