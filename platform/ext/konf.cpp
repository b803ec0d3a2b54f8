/*
 * Locates the configuration library and reaches two procedures in it in different ways.
 * operator_picker only asks for a library that is already in the process, so load_konf_library or
 * another load must come first; call_operator_editor opens the library itself and needs no such
 * order. They share the path, guarded by g_mu, and the picker's address is cached in an atomic.
 */
#include "platform/ext/konf.hpp"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

#include "platform/os/dynlib.hpp"
#include "platform/os/error.hpp"
#include "platform/os/folders.hpp"

namespace yeb::ext {
namespace {
std::mutex g_mu;
std::string g_path;
std::atomic<OperatorPicker*> g_picker{nullptr};
constexpr LONG kModuleNotFound = 126;
constexpr LONG kProcNotFound = 127;
}  // namespace

std::string elf_symbol(std::string_view name) {
    std::string s(name);
    for (char& c : s)
        if (c == '@') c = '_';
    return s;
}

void set_konf_library_path(std::string path) {
    std::lock_guard lock(g_mu);
    g_path = std::move(path);
}

std::string konf_library_path() {
    {
        std::lock_guard lock(g_mu);
        if (!g_path.empty()) return g_path;
    }
    return os::join_path(os::join_path(os::install_folder(), "lib"), "libyeb_konf.so");
}

bool load_konf_library() {
    const std::string path = konf_library_path();
    // Only absolute paths go to dlopen, which would search the system's library folders for a name
    // without a slash.
    if (path.empty() || path.front() != '/') return false;
    return ::dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL) != nullptr;  // kept for the process
}

OperatorPicker* operator_picker() {
    if (OperatorPicker* p = g_picker.load()) return p;
    const std::string path = konf_library_path();
    // RTLD_NOLOAD yields a handle only if the library is already loaded. A miss is not cached, so
    // a later call can still succeed.
    void* h = path.empty() || path.front() != '/' ? nullptr : ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h == nullptr) return nullptr;
    auto* p = reinterpret_cast<OperatorPicker*>(::dlsym(h, elf_symbol(kPickerProcedure).c_str()));
    ::dlclose(h);  // the reference NOLOAD took; the library stays loaded
    if (p != nullptr) g_picker.store(p);
    return p;
}

LONG call_operator_editor() {
    os::Library lib;
    try {
        lib = os::Library::open(konf_library_path());
    } catch (const os::OsError&) {
        return kModuleNotFound;
    }
    auto* f = lib.bind<OperatorEditor>(elf_symbol(kEditorProcedure).c_str());
    if (f == nullptr) return kProcNotFound;
    f();
    return 0;
}

}  // namespace yeb::ext
