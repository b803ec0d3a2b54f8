/*
 * Works out the temp, install and per-user folders and creates folders on request. The environment
 * is read on each call, so a changed variable takes effect at once; only the install folder is
 * found once and then kept. The path helpers work on text alone, and ensure_folder climbs with
 * parent_of until it meets a folder that exists, then creates downwards.
 */
#include "platform/os/folders.hpp"

#include <cerrno>
#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/env.hpp"
#include "platform/os/error.hpp"
#include "platform/os/identity.hpp"

namespace yeb::os {
namespace {

// Trailing slashes are skipped first, so "/a/b/" gives "/a". "/" and "." give themselves, which is
// what ends the climb in ensure_folder.
std::string parent_of(const std::string& path) {
    auto end = path.find_last_not_of('/');
    if (end == std::string::npos) return "/";
    auto slash = path.rfind('/', end);
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string non_empty_env(const char* name) {
    auto v = get_env(name);
    return v ? *v : std::string();
}

}  // namespace

std::string join_path(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    if (a.back() == '/') return b.front() == '/' ? a + b.substr(1) : a + b;
    return b.front() == '/' ? a + b : a + "/" + b;
}

std::string temp_folder() {
    std::string t = non_empty_env("TEMP");
    return t.empty() ? "/tmp" : t;
}

namespace {
// dladdr maps the address of a function in this library to the library's file; two steps up from
// /opt/y/lib/x.so give /opt/y.
std::string find_install_folder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&install_folder), &info) == 0 || info.dli_fname == nullptr)
        throw OsError("the folder of the platform library cannot be found");
    std::string lib = info.dli_fname;
    if (lib.empty() || lib.front() != '/') {
        char* real = ::realpath(lib.c_str(), nullptr);
        if (real == nullptr) throw_errno("realpath " + lib, errno);
        lib = real;
        ::free(real);
    }
    return parent_of(parent_of(lib));
}
}  // namespace

std::string install_folder() {
    // The library does not move while it is loaded; dladdr walks its symbols on every call.
    static const std::string folder = find_install_folder();
    return folder;
}

std::string user_data_folder() {
    std::string home = non_empty_env("YEB_HOME");
    if (!home.empty()) return home;
    std::string xdg = non_empty_env("XDG_DATA_HOME");
    // A relative value is passed over and the home folder is used instead.
    if (!xdg.empty() && xdg.front() == '/') return join_path(xdg, "yeb");
    std::string user_home = non_empty_env("HOME");
    if (user_home.empty()) user_home = current_user().home;
    if (user_home.empty()) throw OsError("the user's home folder is not known");
    return join_path(user_home, ".local/share/yeb");
}

void ensure_folder(const std::string& path, mode_t mode) {
    if (path.empty()) throw OsError("empty folder name");
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) throw OsError(path + " is not a folder");
        return;
    }
    const std::string parent = parent_of(path);
    if (parent != path) ensure_folder(parent, mode);
    // Another process may create the folder between the stat and this call, so EEXIST counts as
    // success.
    if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) throw_errno("mkdir " + path, errno);
}

std::string ensure_user_data_folder() {
    std::string f = user_data_folder();
    ensure_folder(f, 0700);
    return f;
}

}  // namespace yeb::os
