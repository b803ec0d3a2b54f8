// Registered classes and component modules.
#include "platform/com/com.hpp"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>

namespace yeb::com {
namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

struct Class {
    std::string clsid;
    Factory factory;
};

// The mutex guards both containers and is not recursive: code holding it must not call
// register_class, find or load_module.
struct Registry {
    std::mutex mutex;
    std::map<std::string, Class> classes;  // by lower-case ProgID
    std::set<std::string> modules;         // loaded paths
};

// Built on first use, so a class registering from a static initialiser finds it ready.
Registry& registry() {
    static Registry* r = new Registry;  // outlives the modules' static objects
    return *r;
}

// Tries the ProgID as a key, then walks the classes comparing CLSIDs without regard to case. The
// factory is returned as a copy, so it can run after the lock is released and may itself create or
// register classes.
std::optional<Factory> find(std::string_view name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::string key = lower(name);
    if (auto it = r.classes.find(key); it != r.classes.end()) return it->second.factory;
    for (auto& [progid, c] : r.classes)
        if (!c.clsid.empty() && lower(c.clsid) == key) return c.factory;
    return std::nullopt;
}

// YEB_COM_MODULES: absolute paths separated by ':'. A module that cannot be loaded is
// skipped: the class it would have given stays unknown.
void load_env_modules() {
    const char* list = std::getenv("YEB_COM_MODULES");
    if (!list) return;
    std::string_view rest = list;
    while (!rest.empty()) {
        std::size_t colon = rest.find(':');
        std::string path(rest.substr(0, colon));
        // Moves on before the path is used, so the `continue` for an empty piece cannot loop
        // forever; "/a.so::/b.so" yields "/a.so", an empty piece and "/b.so".
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        if (path.empty()) continue;
        try {
            load_module(path);
        } catch (const Error&) {
        }
    }
}

}  // namespace

void register_class(std::string_view progid, std::string_view clsid, Factory factory) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // Both the CLSID and the factory are overwritten, so the old CLSID stops resolving too.
    r.classes[lower(progid)] = Class{std::string(clsid), std::move(factory)};
}

void unregister_class(std::string_view progid) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.classes.erase(lower(progid));
}

ScopedClass::ScopedClass(std::string_view progid, std::string_view clsid, Factory factory)
    : progid_(progid) {
    register_class(progid, clsid, std::move(factory));
}

ScopedClass::~ScopedClass() {
    // Erases whatever is registered under the name by then; a registration this one replaced does
    // not come back.
    unregister_class(progid_);
}

void load_module(const std::string& path) {
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        // A repeated load returns at once, without checking the file again. The lock ends with
        // this block because the code loaded below may register classes, which takes the same
        // mutex.
        if (r.modules.count(path)) return;
    }
    struct stat st {};
    if (path.empty() || path.front() != '/')
        throw Error(kClassNotRegistered, "Component module path is not absolute: " + path);
    // The file checks come before dlopen because opening a library already runs its static
    // initialisers.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw Error(kClassNotRegistered, "Component module not found: " + path);
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        throw Error(kClassNotRegistered, "Component module is writable by others: " + path);
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        throw Error(kClassNotRegistered,
                    "Component module cannot be loaded: " + std::string(why ? why : path));
    }
    auto* init = reinterpret_cast<ModuleInit*>(::dlsym(handle, kModuleInitName));
    if (!init) {
        ::dlclose(handle);
        throw Error(kClassNotRegistered,
                    "Component module has no " + std::string(kModuleInitName) + ": " + path);
    }
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        // The insertion decides which thread runs `init`, so it runs once per path. Paths refused
        // above are never recorded and can be tried again later.
        if (!r.modules.insert(path).second) return;  // another thread got there first
    }
    // Called without the lock, since registering the module's classes needs it.
    init();  // the handle is kept: the module's classes live as long as the process
}

std::shared_ptr<Object> create(std::string_view name) {
    auto factory = find(name);
    if (!factory) {
        // Reached on every lookup that misses, not just the first; modules already loaded return
        // early, while failed ones are retried.
        load_env_modules();
        factory = find(name);
    }
    if (!factory) throw Error(kClassString, "Invalid class string: " + std::string(name));
    // Runs outside the registry lock, and what the factory throws goes straight to the caller.
    return (*factory)();
}

}  // namespace yeb::com
