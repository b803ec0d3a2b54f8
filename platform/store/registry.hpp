// The registry: two hives of keys with named text and number values, each a file.
//   HKEY_CURRENT_USER   <user data folder>/registry-user.store
//   HKEY_LOCAL_MACHINE  <machine folder>/registry-machine.store, the machine folder being
//                       $YEB_MACHINE_DIR, else /var/lib/yeb when it exists, else
//                       <install folder>/machine
// Key paths are "A\B\C" (empty parts ignored); key and value names compare
// case-insensitively, Polish letters included. The empty value name is the key's default
// value. Every change is atomic and safe between processes.
//
// The C++ functions throw StoreError (a damaged file is moved aside and reported once);
// the common library's entry points below never throw: they log the failure to the
// system log and answer empty / 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/exports/types.hpp"
#include "platform/store/error.hpp"

namespace yeb::store {

inline constexpr ULONG HKEY_CURRENT_USER = 0x80000001u;
inline constexpr ULONG HKEY_LOCAL_MACHINE = 0x80000002u;

enum class Hive { CurrentUser, LocalMachine };
std::optional<Hive> hive_of(ULONG root);
std::string hive_file(Hive hive);
std::string machine_folder();

struct RegValue {
    std::string name;
    std::variant<std::string, std::int64_t> data;
    // Text as read: a number in decimal.
    std::string text() const;
};

std::optional<RegValue> get_value(Hive hive, std::string_view key, std::string_view name);
// Missing keys are created.
void set_text(Hive hive, std::string_view key, std::string_view name, std::string_view data);
void set_number(Hive hive, std::string_view key, std::string_view name, std::int64_t data);
void create_key(Hive hive, std::string_view key);
bool key_exists(Hive hive, std::string_view key);
// false when there was nothing to delete.
bool delete_value(Hive hive, std::string_view key, std::string_view name);
// Removes the key with its values and all its sub-keys; the hive's root cannot be deleted.
bool delete_key(Hive hive, std::string_view key);
// Direct sub-keys by name (case-insensitive order); values in the order they were added.
std::vector<std::string> sub_keys(Hive hive, std::string_view key);
std::vector<RegValue> values(Hive hive, std::string_view key);

// --- the common library's entry points ------------------------------------------------

// One entry of an enumeration queue: name up to 255 characters, data up to 2048.
struct RegistryEntry {
    std::string name;
    std::string data;
};

// The value as text; empty when the root, the key or the value is missing.
std::string GETFROMREGISTRY(std::string_view key, std::string_view value, ULONG root);
// Writes the data as text, creating the key; 1 done, 0 refused or failed.
BYTE SAVEINREGISTRY(std::string_view key, std::string_view value, std::string_view data, ULONG root);
// Deletes the value, or with an empty value name the key with everything under it; 1 when
// something was deleted.
BYTE DELETEFROMREGISTRY(std::string_view key, std::string_view value, ULONG root);
// Replace the queue's content with the key's values (name, data as text) or sub-keys
// (name, empty data); the number of entries, -1 when the store failed.
LONG GETENUMVALFROMREG(std::string_view key, std::vector<RegistryEntry>& queue, ULONG root);
LONG GETENUMKEYFROMREG(std::string_view key, std::vector<RegistryEntry>& queue, ULONG root);

// The registry root under which the runtime keeps its own settings, e.g.
// "HKEY_CURRENT_USER\Software\YEB\YEBQZ"; empty until set.
void set_runtime_root(std::string_view root);
std::string runtime_root();

}  // namespace yeb::store
