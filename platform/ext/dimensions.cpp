/*
 * Reaches one procedure in a separately shipped library and reports failures as numbers rather
 * than exceptions. The path comes from an override guarded by g_mu or, while that is empty, from
 * the install folder; the library is then opened, the procedure bound and run, and its own result
 * returned.
 */
#include "platform/ext/dimensions.hpp"

#include <cerrno>
#include <mutex>

#include "platform/os/dynlib.hpp"
#include "platform/os/folders.hpp"

namespace yeb::ext {
namespace {
std::mutex g_mu;
std::string g_path;
constexpr LONG kModuleNotFound = 126;  // the loader's number for a missing library
constexpr LONG kProcNotFound = 127;
}  // namespace

void set_dimensions_library_path(std::string path) {
    std::lock_guard lock(g_mu);
    g_path = std::move(path);
}

std::string dimensions_library_path() {
    {
        std::lock_guard lock(g_mu);
        if (!g_path.empty()) return g_path;
    }
    return os::join_path(os::join_path(os::install_folder(), "lib"), "libyeb_cks.so");
}

LONG call_dimensions_loader() {
    os::Library lib;
    try {
        lib = os::Library::open(dimensions_library_path());
    } catch (const os::OsError&) {
        return kModuleNotFound;
    }
    using Fn = LONG();
    // The name changes from WCZYTAJDOZWOLONE@F to WCZYTAJDOZWOLONE_F, which is the spelling looked
    // up.
    std::string symbol = kDimensionsProcedure;  // ELF keeps "@" for symbol versions
    for (char& c : symbol)
        if (c == '@') c = '_';
    Fn* f = lib.bind<Fn>(symbol.c_str());
    if (f == nullptr) return kProcNotFound;
    return f();
}

}  // namespace yeb::ext
