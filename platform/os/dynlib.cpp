/*
 * Opens shared libraries, looks up their symbols and closes them when the owning object goes away.
 * A Library owns at most one handle; moving it leaves the source empty, so each handle is closed
 * once. open_trusted adds its checks in front of open and turns failures into nullopt.
 */
#include "platform/os/dynlib.hpp"

#include <dlfcn.h>
#include <climits>
#include <sys/stat.h>
#include <utility>

namespace yeb::os {

Library Library::open(const std::string& absolute_path) {
    if (absolute_path.empty() || absolute_path.front() != '/')
        throw OsError("a library is loaded by absolute path only: \"" + absolute_path + "\"");
    ::dlerror();
    void* h = ::dlopen(absolute_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
        const char* e = ::dlerror();
        throw OsError("cannot load " + absolute_path + ": " + (e ? e : "unknown error"));
    }
    Library lib;
    lib.handle_ = h;
    lib.path_ = absolute_path;
    return lib;
}

std::optional<Library> Library::open_trusted(std::string_view path) {
    if (path.empty() || path.front() != '/') return std::nullopt;
    const std::string given(path);
    char resolved[PATH_MAX];
    if (::realpath(given.c_str(), resolved) == nullptr) return std::nullopt;
    struct stat st {};
    if (::stat(resolved, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return std::nullopt;
    try {
        // The resolved path is loaded, the same one whose type and mode were tested above.
        return open(resolved);
    } catch (const OsError&) {
        return std::nullopt;
    }
}

Library::Library(Library&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)) {}

Library& Library::operator=(Library&& other) noexcept {
    if (this != &other) {
        // The library held so far is released before the new handle replaces it; the self-test
        // keeps an object from closing its own.
        close();
        handle_ = std::exchange(other.handle_, nullptr);
        path_ = std::move(other.path_);
    }
    return *this;
}

Library::~Library() { close(); }

void* Library::symbol(const char* name) const {
    if (handle_ == nullptr || name == nullptr) return nullptr;
    return ::dlsym(handle_, name);
}

// May be called repeatedly, as the handle is reset. Pointers obtained from symbol must not be used
// afterwards.
void Library::close() {
    if (handle_ != nullptr) ::dlclose(handle_);
    handle_ = nullptr;
}

}  // namespace yeb::os
