/*
 * Keeps a process-wide table of exports per library, with a parallel list of registration places,
 * and passes on exceptions caught by thunks. Registrars fill the tables while a library loads;
 * lookups read them later, and one mutex guards both tables and the reporter.
 */
#include "platform/exports/registry.hpp"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

namespace yeb::exports {
namespace {

struct Tables {
    std::mutex mu;
    std::map<std::string, std::vector<yeb_export>, std::less<>> by_library;
    // Parallel to by_library: the "file:line" of each entry.
    std::map<std::string, std::vector<const char*>, std::less<>> places;
    ExceptionReporter reporter = nullptr;
};

// Built on first use, so a registrar finds it constructed whatever order the source files
// initialise in.
Tables& tables() {
    static Tables t;  // registrations run during static initialisation of each library
    return t;
}

}  // namespace

void register_export(const char* library, const char* name, const char* params,
                     const char* result, yeb_thunk thunk, const char* where) {
    auto& t = tables();
    std::lock_guard lock(t.mu);
    auto& v = t.by_library[library];
    auto& at = t.places[library];
    for (std::size_t k = 0; k < v.size(); ++k) {
        if (std::strcmp(v[k].name, name) == 0) {
            // Registrations run while the library loads: nothing could report a thrown
            // error yet, and a table with two procedures under one name must not be used.
            std::fprintf(stderr, "yeb: export %s registered twice in %s: at %s and at %s\n", name,
                         library, at[k], where);
            // abort need not flush streams, so the message is pushed out first.
            std::fflush(stderr);
            std::abort();
        }
    }
    // Both appends happen under one lock, so index k means the same export in both vectors.
    v.push_back(yeb_export{name, params, result, thunk});
    at.push_back(where);
}

const char* registered_at(const char* library, const char* name) {
    auto& t = tables();
    std::lock_guard lock(t.mu);
    auto it = t.by_library.find(std::string_view(library));
    if (it == t.by_library.end()) return nullptr;
    const auto& at = t.places[it->first];
    for (std::size_t k = 0; k < it->second.size(); ++k)
        if (std::strcmp(it->second[k].name, name) == 0) return at[k];
    return nullptr;
}

// An unknown library gives nullptr and a count of 0; count itself may be null. The pointer holds
// until the same library registers again, since push_back may move the entries.
const yeb_export* export_table(const char* library, std::size_t* count) {
    auto& t = tables();
    std::lock_guard lock(t.mu);
    auto it = t.by_library.find(std::string_view(library));
    if (it == t.by_library.end() || it->second.empty()) {
        if (count) *count = 0;
        return nullptr;
    }
    if (count) *count = it->second.size();
    return it->second.data();
}

void set_exception_reporter(ExceptionReporter r) {
    auto& t = tables();
    std::lock_guard lock(t.mu);
    t.reporter = r;
}

void report_exception(const char* export_name, const char* what) {
    ExceptionReporter r;
    {
        auto& t = tables();
        std::lock_guard lock(t.mu);
        // Copied out so the reporter runs unlocked and may call back into this registry without
        // deadlock.
        r = t.reporter;
    }
    if (r != nullptr) {
        try {
            r(export_name, what);
            return;
        } catch (...) {
        }
    }
    // Reached with no reporter or when it threw, so its exception never leaves the thunk's catch
    // handler.
    std::fprintf(stderr, "yeb: %s failed: %s\n", export_name, what);
}

}  // namespace yeb::exports
