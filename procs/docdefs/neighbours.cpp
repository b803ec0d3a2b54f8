/*
 * Keeps two replaceable callbacks, one for number texts and one for the document queue, in a
 * single static guarded by one mutex. The setters swap a callback under the lock; the readers copy
 * it under the lock and call the copy after release, so a callback may come back here without
 * deadlocking.
 */
#include "procs/docdefs/neighbours.hpp"

#include <mutex>

#include "procs/docdefs/kind_maps.hpp"

namespace yeb::docdefs {
namespace {
// Function-local: the module above installs them while the library loads, in whatever
// order the library's parts are initialised.
struct Installed {
    std::mutex mu;
    NumberText number;
    QueueDocSource queue;
};
Installed& installed() {
    static Installed i;
    return i;
}
}  // namespace

void set_number_text(NumberText f) {
    std::lock_guard l(installed().mu);
    installed().number = std::move(f);
}

std::string number_text(const NumberBlock& block, SHORT gidTyp, SHORT status) {
    NumberText f;
    {
        std::lock_guard l(installed().mu);
        f = installed().number;
    }
    return f ? f(block, gidTyp, status) : std::string();
}

void set_queue_doc_source(QueueDocSource f) {
    std::lock_guard l(installed().mu);
    installed().queue = std::move(f);
}

std::vector<QueueDocRow> queue_doc() {
    QueueDocSource f;
    {
        std::lock_guard l(installed().mu);
        f = installed().queue;
    }
    if (f) return f();
    std::vector<QueueDocRow> rows;
    // The set yields each kind once, in ascending order, so the fallback rows are sorted by kind.
    for (LONG k : defined_kinds_copy()) rows.push_back({static_cast<SHORT>(k), {}, {}});
    return rows;
}

}  // namespace yeb::docdefs
