/*
 * Holds a tree of keys and values in memory and moves it to and from a text file. parse builds the
 * tree line by line; serialise writes it back under its own title, so comments added by hand are
 * lost at the next write. read and modify call load to refresh the cached tree before they run
 * their callback. mu_ orders the threads and a ".lock" file the processes; where both are needed,
 * the lock file is taken first.
 */
#include "platform/store/store_file.hpp"

#include <fcntl.h>

#include <cerrno>
#include <charconv>
#include <ctime>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "platform/os/bytes.hpp"
#include "platform/os/error.hpp"
#include "platform/os/files.hpp"
#include "platform/os/folders.hpp"
#include "platform/store/error.hpp"
#include "platform/text/polish.hpp"

namespace yeb::store::detail {

std::string fold(std::string_view name) { return text::upper(name); }

// --- the tree -----------------------------------------------------------------------

const Key* Key::find(const std::vector<std::string>& path) const {
    // An empty path gives this key itself.
    const Key* k = this;
    for (const auto& part : path) {
        auto it = k->keys.find(fold(part));
        if (it == k->keys.end()) return nullptr;
        k = &it->second;
    }
    return k;
}

Key& Key::make(const std::vector<std::string>& path) {
    Key* k = this;
    for (const auto& part : path) {
        // try_emplace leaves an existing key alone, so the first spelling stays: after "Soft",
        // asking for "SOFT" returns the key named "Soft".
        auto [it, added] = k->keys.try_emplace(fold(part));
        if (added) it->second.name = part;
        k = &it->second;
    }
    return *k;
}

const Value* Key::value(std::string_view name) const {
    const std::string f = fold(name);
    for (const auto& v : values)
        if (fold(v.name) == f) return &v;
    return nullptr;
}

void Key::set(std::string_view name, std::variant<std::string, std::int64_t> data) {
    const std::string f = fold(name);
    for (auto& v : values)
        if (fold(v.name) == f) {
            // A replaced value keeps its place in the list and its first spelling.
            v.data = std::move(data);
            return;
        }
    values.push_back(Value{std::string(name), std::move(data)});
}

bool Key::erase_value(std::string_view name) {
    const std::string f = fold(name);
    for (auto it = values.begin(); it != values.end(); ++it)
        if (fold(it->name) == f) {
            values.erase(it);
            return true;
        }
    return false;
}

bool Key::erase(const std::vector<std::string>& path) {
    if (path.empty()) return false;
    std::vector<std::string> parent(path.begin(), path.end() - 1);
    Key* k = this;
    // Looks up the parent without make, so a missing path creates nothing. Erasing the last part
    // then drops its whole subtree.
    for (const auto& part : parent) {
        auto it = k->keys.find(fold(part));
        if (it == k->keys.end()) return false;
        k = &it->second;
    }
    return k->keys.erase(fold(path.back())) > 0;
}

// A backslash would be read back as a separator in the "[A\B]" line, and a line break would split
// that line. Bytes from 0x80 up pass, so letters outside ASCII are allowed.
bool valid_key_name(std::string_view name) {
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '\\') return false;
    return true;
}

// A backslash may stay, because value names are written quoted and escaped.
bool valid_value_name(std::string_view name) {
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

// --- the file format ----------------------------------------------------------------

namespace {

// Keeps the text on one line, since parse splits at '\n' before it looks at quotes. Byte 0x1B has
// the halves 1 and 11, which gives \x1B; unquote undoes each of these escapes.
void quote(std::string& out, std::string_view s) {
    static const char* hex = "0123456789ABCDEF";
    out.push_back('"');
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    out += "\\x";
                    out.push_back(hex[c >> 4]);
                    out.push_back(hex[c & 15]);
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    out.push_back('"');
}

struct LineError {
    std::string reason;
};

// s[pos] is the opening quote; pos ends after the closing one.
std::string unquote(std::string_view s, std::size_t& pos) {
    std::string out;
    ++pos;
    while (pos < s.size()) {
        char c = s[pos++];
        if (c == '"') return out;
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        if (pos >= s.size()) break;
        char e = s[pos++];
        switch (e) {
            case '"': out.push_back('"'); break;
            case '\\': out.push_back('\\'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'x': {
                // The length test matters because substr would quietly return a single digit at
                // the end of the line.
                auto b = pos + 2 <= s.size() ? os::from_hex(s.substr(pos, 2)) : std::nullopt;
                if (!b) throw LineError{"bad \\x escape"};
                out.push_back(static_cast<char>((*b)[0]));
                pos += 2;
                break;
            }
            default: throw LineError{std::string("unknown escape \\") + e};
        }
    }
    throw LineError{"unterminated quoted text"};
}

bool only_blanks(std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; }

// Keeps empty parts, unlike the registry's split_key, because an empty name is a valid key name
// here: "\S" gives {"", "S"}. An empty header stands for the root.
std::vector<std::string> split_header(std::string_view path) {
    std::vector<std::string> parts;
    if (path.empty()) return parts;
    std::size_t start = 0;
    for (;;) {
        auto bs = path.find('\\', start);
        parts.emplace_back(path.substr(start, bs - start));
        if (bs == std::string_view::npos) break;
        start = bs + 1;
    }
    return parts;
}

// current carries the key from a "[...]" line to the value lines below it; it is null until the
// first such line, so even the root's own values need a "[]" line above them.
void parse_line(std::string_view line, Key& root, Key*& current) {
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == ';' || line[first] == '#') return;
    line.remove_prefix(first);
    if (line.front() == '[') {
        // The last ']' closes the line, so a name may hold one: "[a]b]" is the key "a]b".
        const auto close = line.rfind(']');
        if (close == std::string_view::npos || !only_blanks(line.substr(close + 1)))
            throw LineError{"a key line must end with ']'"};
        const auto parts = split_header(line.substr(1, close - 1));
        for (const auto& p : parts)
            if (!valid_key_name(p)) throw LineError{"control character in a key name"};
        // A key line seen twice adds to the same key, and a later value of the same name replaces
        // the earlier one.
        current = &root.make(parts);
        return;
    }
    if (line.front() != '@' && line.front() != '"') throw LineError{"not a key, a value or a comment"};
    if (current == nullptr) throw LineError{"a value before the first key"};
    std::size_t pos = 0;
    std::string name;
    if (line.front() == '@') pos = 1;
    else name = unquote(line, pos);
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    if (pos >= line.size() || line[pos] != '=') throw LineError{"'=' expected after the value name"};
    ++pos;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    std::string_view rest = line.substr(pos);
    if (!rest.empty() && rest.front() == '"') {
        std::size_t p = 0;
        std::string data = unquote(rest, p);
        if (!only_blanks(rest.substr(p))) throw LineError{"text after the quoted value"};
        current->set(name, std::move(data));
        return;
    }
    constexpr std::string_view kNumber = "number:";
    if (rest.substr(0, kNumber.size()) == kNumber) {
        rest.remove_prefix(kNumber.size());
        std::int64_t n = 0;
        auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
        // from_chars takes no blank or '+' in front, so "number:-7 " is accepted and "number: 7"
        // is not. A number that does not fit 64 bits is refused too.
        if (ec != std::errc() || end == rest.data() ||
            !only_blanks(rest.substr(static_cast<std::size_t>(end - rest.data()))))
            throw LineError{"bad number"};
        current->set(name, n);
        return;
    }
    throw LineError{"a value must be quoted text or number:N"};
}

// Writes a key and then its children, depth first. path is one buffer shared by the recursion:
// from "A" it grows to "A\B" for the child and is cut back to length 1 afterwards. The root gets a
// line only when it has values; a key below it gets one even when empty, so that it survives a
// reload.
void write_key(std::string& out, const Key& k, std::string& path, bool is_root) {
    if (!is_root || !k.values.empty()) {
        out += "\n[" + path + "]\n";
        for (const auto& v : k.values) {
            if (v.name.empty()) out += "@";
            else quote(out, v.name);
            out += "=";
            if (const auto* s = std::get_if<std::string>(&v.data)) quote(out, *s);
            else out += "number:" + std::to_string(std::get<std::int64_t>(v.data));
            out += "\n";
        }
    }
    for (const auto& [folded, child] : k.keys) {
        const std::size_t len = path.size();
        // A backslash before a top-level name would read back as an empty first part.
        if (!is_root) path += "\\";
        path += child.name;
        write_key(out, child, path, false);
        path.resize(len);
    }
}

}  // namespace

Key parse(std::string_view text, const std::string& file) {
    Key root;
    Key* current = nullptr;
    std::size_t line_no = 0, start = 0;
    while (start < text.size()) {
        ++line_no;
        auto nl = text.find('\n', start);
        std::string_view line = text.substr(start, nl == std::string_view::npos ? nl : nl - start);
        start = nl == std::string_view::npos ? text.size() : nl + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find('\0') != std::string_view::npos)
            throw StoreError(StoreError::Kind::Corrupt, file, "line " + std::to_string(line_no) + ": NUL byte");
        try {
            parse_line(line, root, current);
        } catch (const LineError& e) {
            throw StoreError(StoreError::Kind::Corrupt, file,
                             "line " + std::to_string(line_no) + ": " + e.reason);
        }
    }
    return root;
}

std::string serialise(const Key& root, std::string_view title) {
    std::string out = "; ";
    out += title;
    out += "\n";
    std::string path;
    write_key(out, root, path, true);
    return out;
}

// --- the file -----------------------------------------------------------------------

namespace {

// "/x/a" gives "/x", "/a" gives "/" and "a" gives ".".
std::string folder_of(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

StoreError io_error(const std::string& file, const os::OsError& e) {
    const bool denied = e.code() == EACCES || e.code() == EPERM || e.code() == EROFS;
    return StoreError(denied ? StoreError::Kind::Denied : StoreError::Kind::Io, file, e.what());
}

}  // namespace

StoreFile::StoreFile(std::string path, std::string title, mode_t file_mode, mode_t folder_mode)
    : path_(std::move(path)), title_(std::move(title)), file_mode_(file_mode), folder_mode_(folder_mode) {}

// The caller holds mu_; locked says whether it also holds the lock file, without which a damaged
// file is reported but not moved. The file is read each time, as another process may have replaced
// it, but parsed only when its text differs from cached_.
void StoreFile::load(bool locked) {
    std::optional<std::string> text;
    try {
        text = os::read_file(path_);
    } catch (const os::OsError& e) {
        throw io_error(path_, e);
    }
    if (!text) text.emplace();
    if (cached_ && *cached_ == *text) return;
    try {
        tree_ = parse(*text, path_);
    } catch (const StoreError& e) {
        // Forgetting the text makes the next call parse the file again instead of answering from
        // the emptied tree.
        cached_.reset();
        tree_ = Key{};
        if (!locked)
            throw StoreError(StoreError::Kind::Corrupt, path_,
                             "the store file " + path_ + " is damaged (" + e.what() + ")");
        // Throws in both of its branches, so cached_ is set below only for text that parsed.
        set_aside(e.what());
    }
    cached_ = std::move(text);
}

// After a successful rename the path is free, so the next load finds no file and starts empty. The
// time and three random bytes, six hex digits, keep damaged copies apart.
void StoreFile::set_aside(const std::string& reason) {
    const std::string aside = path_ + ".damaged-" + std::to_string(::time(nullptr)) + "-" +
                              os::to_hex(os::random_bytes(3));
    std::string msg = "the store file " + path_ + " is damaged (" + reason + ")";
    if (::rename(path_.c_str(), aside.c_str()) == 0) {
        msg += "; it was kept as " + aside + " and an empty store is used";
        throw StoreError(StoreError::Kind::Corrupt, path_, msg, aside);
    }
    msg += "; it could not be moved aside and is left as it is";
    throw StoreError(StoreError::Kind::Corrupt, path_, msg);
}

// The first try takes no lock file, since writers replace the file as a whole and a reader gets
// the old or the new text. Only damage leads to a second try.
void StoreFile::read(const std::function<void(const Key&)>& f) {
    {
        std::lock_guard g(mu_);
        try {
            load(false);
            f(tree_);
            return;
        } catch (const StoreError& e) {
            if (e.kind() != StoreError::Kind::Corrupt) throw;
        }
    }
    // Damaged: only the holder of the exclusive lock may move the file aside.
    std::unique_ptr<os::FileLock> lock;
    // mu_ has been released by now, which keeps the order the same as in modify; the reverse order
    // could leave two threads waiting for each other. If the lock cannot be taken, load still runs
    // but moves nothing.
    try {
        lock = std::make_unique<os::FileLock>(path_ + ".lock", true);
    } catch (const os::OsError&) {
    }
    std::lock_guard g(mu_);
    // Reads afresh, because another process may have replaced or moved the file in the meantime.
    load(lock != nullptr);
    f(tree_);
}

void StoreFile::modify(const std::function<bool(Key&)>& f) {
    std::unique_ptr<os::FileLock> lock;
    try {
        // The lock file lives in this folder, so the folder must exist first.
        os::ensure_folder(folder_of(path_), folder_mode_);
        lock = std::make_unique<os::FileLock>(path_ + ".lock", true);
    } catch (const os::OsError& e) {
        throw io_error(path_, e);
    }
    std::lock_guard g(mu_);
    // Loading under the lock picks up the latest change of other processes, which the write below
    // would otherwise undo.
    load(true);
    // f works on a copy, so if it throws or the write fails, tree_ still matches cached_.
    Key changed = tree_;
    if (!f(changed)) return;
    std::string text = serialise(changed, title_);
    // A change that leaves the file as it is costs no write (and no sync): a start stores
    // the same choices each time.
    if (cached_ && *cached_ == text && std::filesystem::exists(path_)) {
        tree_ = std::move(changed);
        return;
    }
    try {
        os::write_file_atomic(path_, text, file_mode_);
    } catch (const os::OsError& e) {
        throw io_error(path_, e);
    }
    // Set together and only after the write, so the next load finds the same text and skips the
    // parsing.
    tree_ = std::move(changed);
    cached_ = std::move(text);
}

// One object per path string gives its users one mutex and one cache. The title and modes count
// only on the first call for a path.
StoreFile& store_file(const std::string& path, std::string_view title, mode_t file_mode,
                      mode_t folder_mode) {
    static std::mutex mu;
    // Never freed: stores may still be used by other objects' destructors at exit.
    static auto* files = new std::map<std::string, std::unique_ptr<StoreFile>>();
    std::lock_guard g(mu);
    auto& slot = (*files)[path];
    if (!slot) slot = std::make_unique<StoreFile>(path, std::string(title), file_mode, folder_mode);
    return *slot;
}

}  // namespace yeb::store::detail
