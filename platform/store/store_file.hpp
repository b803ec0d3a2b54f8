// Inside the store (not for callers): a tree of keys with named values, kept in one
// human-readable file, e.g.
//
//   ; yeb store
//   [Software\YEB\YEBQZ]
//   @="the key's default value"
//   "Nazwa"="text with \"quotes\", \\ and \n"
//   "Port"=number:10
//
// Key and value names compare case-insensitively (Polish letters folded too) and keep
// the spelling they were created with. Reads need no lock (files are replaced by
// rename, so a reader sees a whole file); a change takes an exclusive flock on "<file>.lock", reads the file again,
// changes it and replaces it atomically.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <variant>
#include <vector>

namespace yeb::store::detail {

std::string fold(std::string_view name);

struct Value {
    std::string name;  // empty = the key's default value
    std::variant<std::string, std::int64_t> data;
};

struct Key {
    std::string name;
    std::vector<Value> values;        // in the order they were added
    std::map<std::string, Key> keys;  // by folded name

    const Key* find(const std::vector<std::string>& path) const;
    Key& make(const std::vector<std::string>& path);
    const Value* value(std::string_view name) const;
    void set(std::string_view name, std::variant<std::string, std::int64_t> data);
    bool erase_value(std::string_view name);
    // Removes the key at the path with everything under it; false when missing.
    bool erase(const std::vector<std::string>& path);
};

// Throws StoreError(Corrupt) naming the line; `file` is only for the message.
Key parse(std::string_view text, const std::string& file);
std::string serialise(const Key& root, std::string_view title);

// Names a store can hold: no control characters, no backslash (the separator).
bool valid_key_name(std::string_view name);
bool valid_value_name(std::string_view name);

class StoreFile {
public:
    StoreFile(std::string path, std::string title, mode_t file_mode, mode_t folder_mode);

    // Calls f with the current tree.
    void read(const std::function<void(const Key&)>& f);
    // Calls f with the tree under the exclusive lock; the file is written when f says it
    // changed something.
    void modify(const std::function<bool(Key&)>& f);

    const std::string& path() const { return path_; }

private:
    // Reads the file and parses it when its text differs from the cached one; a damaged
    // file throws, moved aside first when `locked` (we hold the exclusive lock).
    void load(bool locked);
    [[noreturn]] void set_aside(const std::string& reason);

    std::string path_;
    std::string title_;
    mode_t file_mode_, folder_mode_;
    std::mutex mu_;
    std::optional<std::string> cached_;  // the text tree_ was parsed from
    Key tree_;
};

// The one StoreFile object of a path in this process (its folder is created, with
// folder_mode, by the first change).
StoreFile& store_file(const std::string& path, std::string_view title, mode_t file_mode,
                      mode_t folder_mode);

}  // namespace yeb::store::detail
