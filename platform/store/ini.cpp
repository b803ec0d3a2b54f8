/*
 * Reads and edits INI files as lists of lines, reading the file afresh on each call. Lookups walk
 * the classified lines and remember whether the current section is the wanted one. Writers check
 * the names, take the file's lock, read the old text, build the complete new list of lines and
 * replace the file in one go, so lines they don't target keep their text and order. Readers take
 * no lock and rely on that replacement being atomic. Failures from the os layer leave here as
 * StoreError.
 */
#include "platform/store/ini.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <vector>

#include "platform/os/bytes.hpp"
#include "platform/os/crypto.hpp"
#include "platform/os/error.hpp"
#include "platform/os/files.hpp"
#include "platform/os/folders.hpp"
#include "platform/text/polish.hpp"

namespace yeb::store {
namespace {

// The result is a view into the argument, which must outlive it; this holds for classify and
// split_lines too.
std::string_view trim(std::string_view s) {
    auto b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// For comparing only: names are written to the file in their own spelling.
std::string fold(std::string_view s) { return text::upper(trim(s)); }

struct Line {
    std::string_view text;  // without its line end
    enum { Other, Section, Pair } kind = Other;
    std::string_view name;   // section or key, trimmed
    std::string_view value;  // trimmed, quotes kept
};

Line classify(std::string_view text) {
    Line l{text};
    std::string_view t = trim(text);
    if (t.empty() || t.front() == ';' || t.front() == '#') return l;
    if (t.front() == '[') {
        // The last bracket closes the name and the text after it is ignored: "[a]b] x" gives the
        // section "a]b". Without a closing bracket the line stays Other, even if it holds an
        // equals sign.
        auto close = t.rfind(']');
        if (close != std::string_view::npos) {
            l.kind = Line::Section;
            l.name = trim(t.substr(1, close - 1));
        }
        return l;
    }
    // The first equals sign splits, so "a=b=c" is key "a" with value "b=c". A value may therefore
    // contain the sign, while check_pair refuses it in a key.
    auto eq = t.find('=');
    if (eq == std::string_view::npos) return l;
    l.kind = Line::Pair;
    l.name = trim(t.substr(0, eq));
    l.value = trim(t.substr(eq + 1));
    return l;
}

// A final line end adds no empty line, but blank lines in between are kept: "a\r\n\r\nb" gives
// "a", "" and "b".
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        auto nl = text.find('\n', start);
        std::string_view line = text.substr(start, nl == std::string_view::npos ? nl : nl - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = nl == std::string_view::npos ? text.size() : nl + 1;
    }
    return lines;
}

std::string unquoted(std::string_view v) {
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    return std::string(v);
}

// The inverse of unquoted. Outer blanks would be lost to trim, and a value already in quotes would
// lose them on reading, so both get an extra pair: "x" with its quotes is stored as ""x"" and
// reads back as "x". A value with a single quote at one end needs none.
std::string stored_form(std::string_view v) {
    const bool quote = !v.empty() && (v.front() == ' ' || v.front() == '\t' || v.back() == ' ' ||
                                      v.back() == '\t' || (v.size() >= 2 && v.front() == '"' && v.back() == '"'));
    return quote ? "\"" + std::string(v) + "\"" : std::string(v);
}

std::optional<std::string> read_text(const std::string& path) {
    try {
        // An empty optional is passed on: lookups then find nothing, and writers start from empty
        // text.
        return os::read_file(path);
    } catch (const os::OsError& e) {
        throw StoreError(StoreError::Kind::Io, path, e.what());
    }
}

// One lock per file, kept in the user's data folder rather than beside the INI file.
std::string lock_path(const std::string& path) {
    // Resolved so that a relative path or a link shares the lock of the file it leads to. When the
    // path can't be resolved, it is used as given.
    std::string canonical = path;
    char buf[PATH_MAX];
    if (::realpath(path.c_str(), buf) != nullptr) canonical = buf;
    const std::string folder = os::join_path(os::user_data_folder(), "locks");
    os::ensure_folder(folder, 0700);
    return os::join_path(folder, "ini-" + os::to_hex(os::ByteView(os::sha256(canonical)).first(12)) + ".lock");
}

bool has_break(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Refuses names that classify would read back differently, such as a key starting like a comment
// or a section line, and line breaks, which would split the entry in two. The trimmed key is
// tested, since that is what gets written. An empty section passes: it means the keys before the
// first section line.
void check_pair(const std::string& path, std::string_view section, std::string_view key, std::string_view value) {
    const std::string_view k = trim(key), s = trim(section);
    if (k.empty() || has_break(k) || has_break(s) || has_break(value) || k.find('=') != std::string_view::npos ||
        k.front() == '[' || k.front() == ';' || k.front() == '#' || s.find(']') != std::string_view::npos)
        throw StoreError(StoreError::Kind::BadName, path,
                         "cannot write INI key \"" + std::string(key) + "\" of section \"" +
                             std::string(section) + "\"");
}

// The file replaced atomically by these lines, keeping its mode (and a link a link).
void replace_file(const std::string& path, const std::vector<std::string>& lines, const std::string& eol) {
    std::string text;
    // Every line gets the same end, the last one included, so a file with mixed line ends comes
    // out uniform.
    for (const auto& l : lines) text += l + eol;
    mode_t mode = 0644;
    struct stat st{};
    std::string target = path;
    char buf[PATH_MAX];
    if (::stat(path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
        // Writing to the resolved path replaces the file a link points to rather than the link.
        if (::realpath(path.c_str(), buf) != nullptr) target = buf;
    }
    os::write_file_atomic(target, text, mode);
}

[[noreturn]] void throw_write_error(const std::string& path, const os::OsError& e) {
    const bool denied = e.code() == EACCES || e.code() == EPERM || e.code() == EROFS;
    throw StoreError(denied ? StoreError::Kind::Denied : StoreError::Kind::Io, path, e.what());
}

}  // namespace

// The first matching pair wins, and repeated sections of one name are searched as one. A key with
// nothing after its equals sign yields an empty string, not nullopt, so read_ini uses its default
// only when the key or file is absent.
std::optional<std::string> ini_value(const std::string& path, std::string_view section,
                                     std::string_view key) {
    auto text = read_text(path);
    if (!text) return std::nullopt;
    const std::string want_section = fold(section), want_key = fold(key);
    bool in_section = want_section.empty();  // keys before the first section line
    for (auto raw : split_lines(*text)) {
        Line l = classify(raw);
        if (l.kind == Line::Section) in_section = fold(l.name) == want_section;
        else if (l.kind == Line::Pair && in_section && fold(l.name) == want_key) return unquoted(l.value);
    }
    return std::nullopt;
}

std::string read_ini(const std::string& path, std::string_view section, std::string_view key,
                     std::string_view default_value) {
    auto v = ini_value(path, section, key);
    return v ? *v : std::string(default_value);
}

void write_ini(const std::string& path, std::string_view section, std::string_view key,
               std::string_view value) {
    const std::string_view k = trim(key), s = trim(section);
    check_pair(path, section, key, value);
    try {
        // Held until the file is replaced, so two writers using this lock can't both start from
        // the same old text and lose one change.
        os::FileLock lock(lock_path(path), true);
        // A failed read throws StoreError of kind Io, which passes the catch below unchanged.
        const std::string old = read_text(path).value_or(std::string());
        // A single CRLF anywhere makes the whole file CRLF; a new file gets plain newlines.
        const std::string eol = old.find("\r\n") != std::string::npos ? "\r\n" : "\n";
        const auto lines = split_lines(old);
        const std::string want_section = fold(s), want_key = fold(k);
        const std::string new_line = std::string(k) + "=" + stored_form(value);

        // Starts as a copy of lines, so the indexes found in the scan below fit both lists.
        std::vector<std::string> out(lines.begin(), lines.end());
        bool in_section = want_section.empty();
        bool seen_section = want_section.empty();
        std::optional<std::size_t> replace, insert_after;
        for (std::size_t i = 0; i < lines.size() && !replace; ++i) {
            Line l = classify(lines[i]);
            if (l.kind == Line::Section) {
                in_section = fold(l.name) == want_section;
                if (in_section) {
                    seen_section = true;
                    insert_after = i;
                }
                continue;
            }
            if (!in_section) continue;
            if (l.kind == Line::Pair && fold(l.name) == want_key) replace = i;
            else if (!trim(lines[i]).empty()) insert_after = i;
        }
        if (replace) {
            const Line l = classify(lines[*replace]);
            // Keeps the key's spelling from the file; only the value changes.
            out[*replace] = std::string(l.name) + "=" + stored_form(value);
        } else if (seen_section && (insert_after || want_section.empty())) {
            // Keys before the first section: at the top when there are none yet.
            out.insert(out.begin() + static_cast<std::ptrdiff_t>(insert_after ? *insert_after + 1 : 0), new_line);
        } else {
            if (!out.empty() && !trim(out.back()).empty()) out.emplace_back();
            out.push_back("[" + std::string(s) + "]");
            out.push_back(new_line);
        }
        replace_file(path, out, eol);
    } catch (const os::OsError& e) {
        throw_write_error(path, e);
    }
}

std::vector<std::pair<std::string, std::string>> ini_section(const std::string& path, std::string_view section) {
    std::vector<std::pair<std::string, std::string>> out;
    auto text = read_text(path);
    if (!text) return out;
    const std::string want_section = fold(section);
    bool in_section = want_section.empty();
    for (auto raw : split_lines(*text)) {
        Line l = classify(raw);
        if (l.kind == Line::Section) in_section = fold(l.name) == want_section;
        else if (l.kind == Line::Pair && in_section) out.emplace_back(std::string(l.name), unquoted(l.value));
    }
    return out;
}

// Replaces all keys of the section; an empty list leaves just its section line. Unlike write_ini
// it needs a section name, because put_keys always writes a section line.
void write_ini_section(const std::string& path, std::string_view section,
                       const std::vector<std::pair<std::string, std::string>>& keys) {
    const std::string_view s = trim(section);
    if (s.empty() || has_break(s) || s.find(']') != std::string_view::npos)
        throw StoreError(StoreError::Kind::BadName, path, "cannot write INI section \"" + std::string(section) + "\"");
    // All pairs are checked before the file is touched, so one bad name changes nothing.
    for (const auto& [key, value] : keys) check_pair(path, section, key, value);
    try {
        os::FileLock lock(lock_path(path), true);
        const std::string old = read_text(path).value_or(std::string());
        const std::string eol = old.find("\r\n") != std::string::npos ? "\r\n" : "\n";
        const std::string want_section = fold(s);
        std::vector<std::string> out;
        bool in_section = false, written = false;
        auto put_keys = [&] {
            out.push_back("[" + std::string(s) + "]");
            for (const auto& [key, value] : keys) out.push_back(std::string(trim(key)) + "=" + stored_form(value));
            written = true;
        };
        for (auto raw : split_lines(old)) {
            Line l = classify(raw);
            if (l.kind == Line::Section) {
                in_section = fold(l.name) == want_section;
                if (in_section) {
                    // The new keys go where the section first appears, which keeps its place among
                    // the others.
                    if (!written) put_keys();
                    continue;  // a repeated section line goes with its old keys
                }
            }
            // Only pairs are dropped. Comments and blank lines of the section survive, after the
            // new keys: "[A]", "; note", "x=1" rewritten with y=2 becomes "[A]", "y=2", "; note".
            if (in_section && l.kind == Line::Pair) continue;
            out.emplace_back(raw);
        }
        if (!written) {
            if (!out.empty() && !trim(out.back()).empty()) out.emplace_back();
            put_keys();
        }
        replace_file(path, out, eol);
    } catch (const os::OsError& e) {
        throw_write_error(path, e);
    }
}

}  // namespace yeb::store
