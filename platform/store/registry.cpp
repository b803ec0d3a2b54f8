/*
 * Turns key paths such as "A\B" into lookups and changes on a tree kept in one file per hive. The
 * functions that take a key pick the hive's store, split the path and pass a callback to the
 * store's read or modify, which decide when the tree may be touched and whether the file is
 * rewritten. The upper-case entry points map a root number to a hive and turn exceptions into
 * plain return values. The runtime root text at the end is separate state with a mutex of its own.
 */
#include "platform/store/registry.hpp"

#include <mutex>
#include <sys/stat.h>

#include "platform/log/system_log.hpp"
#include "platform/os/env.hpp"
#include "platform/os/error.hpp"
#include "platform/os/folders.hpp"
#include "platform/store/store_file.hpp"
#include "platform/text/fixed.hpp"

namespace yeb::store {
namespace {

// Leading, trailing and doubled backslashes do no harm: "\A\\B\" gives {"A", "B"}, while "" and
// "\" give an empty path, which means the hive's root. One bad part refuses the whole path.
std::vector<std::string> split_key(std::string_view key, const std::string& file) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= key.size()) {
        auto bs = key.find('\\', start);
        std::string_view part = key.substr(start, bs == std::string_view::npos ? bs : bs - start);
        if (!part.empty()) {
            if (!detail::valid_key_name(part))
                throw StoreError(StoreError::Kind::BadName, file,
                                 "a key name cannot hold control characters: " + std::string(key));
            parts.emplace_back(part);
        }
        if (bs == std::string_view::npos) break;
        start = bs + 1;
    }
    return parts;
}

void check_value_name(std::string_view name, const std::string& file) {
    if (!detail::valid_value_name(name))
        throw StoreError(StoreError::Kind::BadName, file,
                         "a value name cannot hold control characters: " + std::string(name));
}

// The path is worked out again on each call, so a changed YEB_MACHINE_DIR leads to another store.
// Only its owner can read the user hive; the machine hive is readable by other users too.
detail::StoreFile& hive_store(Hive hive) {
    if (hive == Hive::CurrentUser)
        return detail::store_file(hive_file(hive), "yeb registry: HKEY_CURRENT_USER", 0600, 0700);
    return detail::store_file(hive_file(hive), "yeb registry: HKEY_LOCAL_MACHINE", 0644, 0755);
}

void log_failure(const char* what, const std::exception& e) {
    log::system_log(log::kError, std::string(what) + ": " + e.what());
}

}  // namespace

std::optional<Hive> hive_of(ULONG root) {
    if (root == HKEY_CURRENT_USER) return Hive::CurrentUser;
    if (root == HKEY_LOCAL_MACHINE) return Hive::LocalMachine;
    return std::nullopt;
}

std::string machine_folder() {
    auto env = os::get_env("YEB_MACHINE_DIR");
    if (env && !env->empty()) return *env;
    struct stat st{};
    // stat follows a symbolic link, so a link to a folder counts, but a plain file of that name
    // does not.
    if (::stat("/var/lib/yeb", &st) == 0 && S_ISDIR(st.st_mode)) return "/var/lib/yeb";
    return os::join_path(os::install_folder(), "machine");
}

std::string hive_file(Hive hive) {
    if (hive == Hive::CurrentUser) return os::join_path(os::user_data_folder(), "registry-user.store");
    return os::join_path(machine_folder(), "registry-machine.store");
}

std::string RegValue::text() const {
    if (const auto* s = std::get_if<std::string>(&data)) return *s;
    return std::to_string(std::get<std::int64_t>(data));
}

std::optional<RegValue> get_value(Hive hive, std::string_view key, std::string_view name) {
    auto& store = hive_store(hive);
    const auto path = split_key(key, store.path());
    std::optional<RegValue> out;
    // The pointers from find and value hold only inside the callback, while the store keeps its
    // mutex, so the value is copied out. The copy has the stored spelling of the name, not the one
    // asked for.
    store.read([&](const detail::Key& root) {
        if (const auto* k = root.find(path))
            if (const auto* v = k->value(name)) out = RegValue{v->name, v->data};
    });
    return out;
}

static void set_data(Hive hive, std::string_view key, std::string_view name,
                     std::variant<std::string, std::int64_t> data) {
    auto& store = hive_store(hive);
    const auto path = split_key(key, store.path());
    // Both names are checked before modify runs, so a bad one throws before the store takes its
    // lock or writes.
    check_value_name(name, store.path());
    store.modify([&](detail::Key& root) {
        root.make(path).set(name, data);
        return true;
    });
}

void set_text(Hive hive, std::string_view key, std::string_view name, std::string_view data) {
    set_data(hive, key, name, std::string(data));
}

void set_number(Hive hive, std::string_view key, std::string_view name, std::int64_t data) {
    set_data(hive, key, name, data);
}

void create_key(Hive hive, std::string_view key) {
    auto& store = hive_store(hive);
    const auto path = split_key(key, store.path());
    store.modify([&](detail::Key& root) {
        // An existing key, the root included, answers false so that modify leaves the file alone.
        // A new key needs no values to be kept, because write_key gives each key below the root a
        // line.
        if (root.find(path)) return false;
        root.make(path);
        return true;
    });
}

bool key_exists(Hive hive, std::string_view key) {
    auto& store = hive_store(hive);
    const auto path = split_key(key, store.path());
    bool found = false;
    store.read([&](const detail::Key& root) { found = root.find(path) != nullptr; });
    return found;
}

bool delete_value(Hive hive, std::string_view key, std::string_view name) {
    auto& store = hive_store(hive);
    const auto path = split_key(key, store.path());
    bool done = false;
    store.modify([&](detail::Key& root) {
        // Looks with find first, because make would create a missing key just to delete from it.
        // After that, make only serves to get a non-const reference to the same key.
        const detail::Key* k = root.find(path);
        if (k == nullptr || k->value(name) == nullptr) return false;
        done = root.make(path).erase_value(name);
        return done;
    });
    return done;
}

bool delete_key(Hive hive, std::string_view key) {
    auto& store = hive_store(hive);
    const auto path = split_key(key, store.path());
    if (path.empty()) return false;
    bool done = false;
    // The result of erase is both the answer and the signal to write. If the write fails, modify
    // throws and done is not returned.
    store.modify([&](detail::Key& root) { return done = root.erase(path); });
    return done;
}

std::vector<std::string> sub_keys(Hive hive, std::string_view key) {
    auto& store = hive_store(hive);
    const auto path = split_key(key, store.path());
    std::vector<std::string> out;
    store.read([&](const detail::Key& root) {
        // A missing key and a key without sub-keys both give an empty list; key_exists tells them
        // apart.
        if (const auto* k = root.find(path))
            for (const auto& [folded, child] : k->keys) out.push_back(child.name);
    });
    return out;
}

std::vector<RegValue> values(Hive hive, std::string_view key) {
    auto& store = hive_store(hive);
    const auto path = split_key(key, store.path());
    std::vector<RegValue> out;
    store.read([&](const detail::Key& root) {
        if (const auto* k = root.find(path))
            for (const auto& v : k->values) out.push_back(RegValue{v.name, v.data});
    });
    return out;
}

// --- entry points -----------------------------------------------------------------------

std::string GETFROMREGISTRY(std::string_view key, std::string_view value, ULONG root) {
    auto hive = hive_of(root);
    if (!hive) return {};
    try {
        auto v = get_value(*hive, key, value);
        // An empty answer can mean a missing value, a stored empty text or a failure; of these
        // only the failure is logged.
        return v ? v->text() : std::string();
    } catch (const std::exception& e) {
        log_failure("GETFROMREGISTRY", e);
        return {};
    }
}

BYTE SAVEINREGISTRY(std::string_view key, std::string_view value, std::string_view data, ULONG root) {
    auto hive = hive_of(root);
    if (!hive) return 0;
    try {
        set_text(*hive, key, value, data);
        return 1;
    } catch (const std::exception& e) {
        log_failure("SAVEINREGISTRY", e);
        return 0;
    }
}

BYTE DELETEFROMREGISTRY(std::string_view key, std::string_view value, ULONG root) {
    auto hive = hive_of(root);
    if (!hive) return 0;
    try {
        // Because an empty name selects the key here, removing just the default value takes a
        // direct call of delete_value.
        return (value.empty() ? delete_key(*hive, key) : delete_value(*hive, key, value)) ? 1 : 0;
    } catch (const std::exception& e) {
        log_failure("DELETEFROMREGISTRY", e);
        return 0;
    }
}

LONG GETENUMVALFROMREG(std::string_view key, std::vector<RegistryEntry>& queue, ULONG root) {
    queue.clear();
    auto hive = hive_of(root);
    if (!hive) return 0;
    try {
        for (const auto& v : values(*hive, key))
            queue.push_back({text::cut(v.name, 255), text::cut(v.text(), 2048)});
    } catch (const std::exception& e) {
        log_failure("GETENUMVALFROMREG", e);
        // Entries pushed before the failure go too, so -1 comes with an empty queue. An unknown
        // root or a missing key is no failure and gives 0.
        queue.clear();
        return -1;
    }
    return static_cast<LONG>(queue.size());
}

LONG GETENUMKEYFROMREG(std::string_view key, std::vector<RegistryEntry>& queue, ULONG root) {
    queue.clear();
    auto hive = hive_of(root);
    if (!hive) return 0;
    try {
        for (const auto& k : sub_keys(*hive, key)) queue.push_back({text::cut(k, 255), {}});
    } catch (const std::exception& e) {
        log_failure("GETENUMKEYFROMREG", e);
        queue.clear();
        return -1;
    }
    return static_cast<LONG>(queue.size());
}

namespace {
// The reference returned by root_text may be used only while this is held.
std::mutex root_mu;
std::string& root_text() {
    static std::string r;
    return r;
}
}  // namespace

void set_runtime_root(std::string_view root) {
    std::lock_guard g(root_mu);
    root_text() = root;
}

std::string runtime_root() {
    std::lock_guard g(root_mu);
    // The copy is made before g is released, so a later set_runtime_root cannot change it under
    // the caller.
    return root_text();
}

}  // namespace yeb::store
