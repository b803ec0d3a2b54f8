// INI files: "[section]" lines and "key=value" lines; ';' or '#' starts a comment line.
// Sections and keys compare case-insensitively (Polish letters too), blanks around them
// and around the value do not count, and a value in double quotes loses them. Writing one
// key keeps every other line of the file, comments included; the file is replaced
// atomically under a per-user lock. A missing file reads as empty.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/store/error.hpp"

namespace yeb::store {

// nullopt when the file, the section or the key is missing. Throws StoreError when the
// file exists but cannot be read.
std::optional<std::string> ini_value(const std::string& path, std::string_view section,
                                     std::string_view key);
std::string read_ini(const std::string& path, std::string_view section, std::string_view key,
                     std::string_view default_value = {});

// Replaces the key's line, or adds it at the end of its section (the section at the end
// of the file). Throws StoreError for a name or value that cannot be written as one line
// (a line break; '=' or a leading '[', ';', '#' in the key; ']' in the section) or when
// the file cannot be written.
void write_ini(const std::string& path, std::string_view section, std::string_view key,
               std::string_view value);

// Every key of the section in file order (values unquoted); empty when the file or the
// section is missing. Throws as ini_value.
std::vector<std::pair<std::string, std::string>> ini_section(const std::string& path, std::string_view section);

// The section's keys become exactly `keys`, in their order, in one atomic replacement:
// its old keys go, its comment lines and every other section stay. Throws as write_ini,
// before anything is written when a key or value cannot be written.
void write_ini_section(const std::string& path, std::string_view section,
                       const std::vector<std::pair<std::string, std::string>>& keys);

}  // namespace yeb::store
