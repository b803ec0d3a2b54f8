#include "procs/docdefs/neighbours.hpp"

#include <mutex>

#include "procs/docdefs/kind_maps.hpp"

namespace yeb::docdefs {
namespace {
std::mutex g_mu;
NumberText g_number;
QueueDocSource g_queue;
}  // namespace

void set_number_text(NumberText f) {
    std::lock_guard l(g_mu);
    g_number = std::move(f);
}

std::string number_text(const NumberBlock& block, SHORT gidTyp, SHORT status) {
    NumberText f;
    {
        std::lock_guard l(g_mu);
        f = g_number;
    }
    return f ? f(block, gidTyp, status) : std::string();
}

void set_queue_doc_source(QueueDocSource f) {
    std::lock_guard l(g_mu);
    g_queue = std::move(f);
}

std::vector<QueueDocRow> queue_doc() {
    QueueDocSource f;
    {
        std::lock_guard l(g_mu);
        f = g_queue;
    }
    if (f) return f();
    std::vector<QueueDocRow> rows;
    for (LONG k : defined_kinds_copy()) rows.push_back({static_cast<SHORT>(k), {}, {}});
    return rows;
}

}  // namespace yeb::docdefs
