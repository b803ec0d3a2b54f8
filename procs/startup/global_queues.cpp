#include "procs/startup/global_queues.hpp"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ext/dimensions.hpp"
#include "platform/ext/global_queues.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/rt/critical_section.hpp"
#include "platform/rt/thread.hpp"
#include "procs/exports.hpp"
#include "procs/startup/thread_connection.hpp"

namespace yeb::startup {
namespace {

rt::CriticalSection g_documents, g_dictionaries, g_dimensions;

// Loader threads started and not yet joined.
std::mutex g_mu;
std::vector<LONG> g_loaders;

// Set when the system close begins. A loader thread that has not entered its section by
// then loads nothing: the close frees that group anyway, so the load would only keep the
// close waiting (a close right after the start often comes before a fresh thread runs).
std::atomic<bool> g_closing{false};

void load_all(const std::vector<ext::GlobalQueue*>& queues) {
    for (auto* q : queues) q->ZALADUJZBAZY();
}

void join_loaders() {
    std::vector<LONG> started;
    {
        std::lock_guard l(g_mu);
        started.swap(g_loaders);
    }
    for (LONG t : started) rt::join(t);
}

// A host may exit without closing the system (it crashed, forgot, or was signalled): the
// loaders are joined before any global they touch is destroyed. Exit handlers run in the
// reverse order of their making, so what the loaders use is made first.
void join_loaders_at_exit() {
    static const bool registered = [] {
        ext::document_queues();
        ext::dictionary_queues();
        rt::thread_number();
        return std::atexit(join_loaders) == 0;
    }();
    (void)registered;
}

// A load on a loader thread is of no use once the close has begun.
bool closing_for(bool on_loader_thread) {
    return on_loader_thread && g_closing;
}

void load_group(rt::CriticalSection& section, const std::vector<ext::GlobalQueue*>& queues,
                bool on_loader_thread) {
    if (closing_for(on_loader_thread)) return;
    WYWOLAJAPPROLE();
    rt::CriticalSectionGuard g(section);
    if (closing_for(on_loader_thread)) return;
    load_all(queues);
}

void load_documents(bool on_loader_thread) {
    load_group(g_documents, ext::document_queues(), on_loader_thread);
}
void load_dictionaries(bool on_loader_thread) {
    load_group(g_dictionaries, ext::dictionary_queues(), on_loader_thread);
}

void load_dimensions(bool on_loader_thread) {
    if (closing_for(on_loader_thread)) return;
    rt::CriticalSectionGuard g(g_dimensions);
    if (closing_for(on_loader_thread)) return;
    const LONG rc = ext::call_dimensions_loader();
    if (rc != 0)
        msg::YEBERR(1020, std::to_string(rc), ext::kDimensionsProcedure, ext::kDimensionsLibrary);
}

}  // namespace

void ZaladujKolejkiDokumentow() {
    load_documents(false);
}
void ZaladujKolejkiSlownikowe() {
    load_dictionaries(false);
}
void URUCHOMWCZYTANIEDOZWOLONYCHWYMIAROW() {
    load_dimensions(false);
}

void start_global_queue_loaders() {
    join_loaders_at_exit();
    // A loader still running from an earlier session start ends first: one run per group.
    join_loaders();
    g_closing = false;
    for (auto* fn : {&load_documents, &load_dictionaries, &load_dimensions}) {
        LONG t = rt::start([fn] { fn(true); });
        if (t != 0) {
            std::lock_guard l(g_mu);
            g_loaders.push_back(t);
        }
    }
}

void stop_pending_loads() {
    g_closing = true;
}

void ZwolnijKolejkiGlobalne() {
    {
        rt::CriticalSectionGuard g(g_dictionaries);
        for (auto* q : ext::dictionary_queues()) q->free();
    }
    { rt::CriticalSectionGuard g(g_dimensions); }
    {
        rt::CriticalSectionGuard g(g_documents);
        for (auto* q : ext::document_queues()) q->free();
    }
    // A loader that had started but not yet entered its section would fill a queue after
    // it was freed: wait for every loader, then free what such a late one loaded.
    join_loaders();
    {
        rt::CriticalSectionGuard g(g_dictionaries);
        for (auto* q : ext::dictionary_queues())
            if (q->loaded()) q->free();
    }
    {
        rt::CriticalSectionGuard g(g_documents);
        for (auto* q : ext::document_queues())
            if (q->loaded()) q->free();
    }
}

}  // namespace yeb::startup

YEB_PROC_EXPORT("URUCHOMWCZYTANIEDOZWOLONYCHWYMIAROW@F",
                yeb::startup::URUCHOMWCZYTANIEDOZWOLONYCHWYMIAROW)
