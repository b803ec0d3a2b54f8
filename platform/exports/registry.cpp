#include "platform/exports/registry.hpp"

#include <cstdio>
#include <map>
#include <mutex>

namespace yeb::exports {
namespace {

struct Tables {
    std::mutex mu;
    std::map<std::string, std::vector<yeb_export>, std::less<>> by_library;
    ExceptionReporter reporter = nullptr;
};

Tables& tables() {
    static Tables t;  // registrations run during static initialisation of each library
    return t;
}

}  // namespace

void register_export(const char* library, const char* name, const char* params,
                     const char* result, yeb_thunk thunk) {
    auto& t = tables();
    std::lock_guard lock(t.mu);
    auto& v = t.by_library[library];
    for (const auto& e : v) {
        if (std::strcmp(e.name, name) == 0) {
            std::fprintf(stderr, "yeb: export %s registered twice in %s\n", name, library);
            return;
        }
    }
    v.push_back(yeb_export{name, params, result, thunk});
}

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
        r = t.reporter;
    }
    if (r != nullptr) {
        try {
            r(export_name, what);
            return;
        } catch (...) {
        }
    }
    std::fprintf(stderr, "yeb: %s failed: %s\n", export_name, what);
}

}  // namespace yeb::exports
