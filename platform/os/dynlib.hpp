// Libraries loaded at run time. Only absolute paths are accepted, so that a library is
// never picked up from the working folder or a search path.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/os/error.hpp"

namespace yeb::os {

class Library {
public:
    Library() = default;
    // Throws OsError for a relative path or when the library cannot be loaded.
    static Library open(const std::string& absolute_path);
    // A driver library the process may trust: an absolute path to a regular file (links
    // resolved) that neither group nor others may write; nullopt for any other path and
    // when it cannot be loaded.
    static std::optional<Library> open_trusted(std::string_view path);

    Library(Library&& other) noexcept;
    Library& operator=(Library&& other) noexcept;
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    ~Library();

    bool loaded() const { return handle_ != nullptr; }
    const std::string& path() const { return path_; }

    // The symbol's address; nullptr when the library has none of that name.
    void* symbol(const char* name) const;
    // The symbol as a function pointer type, e.g. bind<int(int)>("f").
    template <class F>
    F* bind(const char* name) const {
        return reinterpret_cast<F*>(symbol(name));
    }

    void close();

private:
    void* handle_ = nullptr;
    std::string path_;
};

}  // namespace yeb::os
