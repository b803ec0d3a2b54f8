/*
 * Keeps the user's known databases in one tab-separated file and answers the tool library's
 * questions about them. Readers parse the whole file afresh on each call, so no collection is held
 * in memory between calls. Changes go through locked_change, which holds a lock while the callback
 * loads, edits and rewrites the file through a temporary one. Separate helpers turn a source URI
 * into a connection text and pick items out of a separated list.
 */
#include "platform/ext/database_collection.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/log/system_log.hpp"
#include "platform/os/error.hpp"
#include "platform/os/files.hpp"
#include "platform/os/folders.hpp"
#include "platform/store/error.hpp"
#include "platform/store/ini.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/polish.hpp"

namespace yeb::ext {

namespace {

// Tabs and line breaks would split the entry's line in the file, and "|" separates the names that
// KOLEKCJABAZ_NAZWY returns.
bool valid_name(std::string_view n) {
    return !text::clip(n).empty() && n.find_first_of("\t\r\n|") == std::string_view::npos;
}

// Returns at least one field, even for an empty line, so f[0] can be read without a check. Empty
// fields are kept: "db", tab, "A", tab gives three fields, the last one empty.
std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (true) {
        std::size_t t = line.find('\t', at);
        out.push_back(line.substr(at, t == std::string::npos ? std::string::npos : t - at));
        if (t == std::string::npos) break;
        at = t + 1;
    }
    return out;
}

// The pointer leads into c and is valid only while c lives and its list is unchanged.
const KnownDatabase* find(const DatabaseCollection& c, std::string_view name) {
    for (const auto& d : c.databases)
        if (text::compare_ci(d.name, name) == 0) return &d;
    return nullptr;
}

// Quotes an element of the source text when a comma, a quote or outer blanks would change it.
std::string element(std::string_view v) {
    if (v.find_first_of(",\"'") == std::string_view::npos && !v.empty() && v.front() != ' ' && v.back() != ' ')
        return std::string(v);
    std::string q = "\"";
    for (char ch : v) {
        // A double quote inside is doubled: a"b becomes "a""b".
        if (ch == '"') q += '"';
        q += ch;
    }
    return q + "\"";
}

std::optional<std::string> percent_decoded(std::string_view v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '%') {
            out += v[i];
            continue;
        }
        // Two digits must follow the percent sign, so "%4" at the end fails the whole text. "%2F"
        // gives 2 * 16 + 15 = 47, a slash. A plus sign stays a plus sign.
        if (i + 2 >= v.size()) return std::nullopt;
        auto hex = [](char ch) -> int {
            if (ch >= '0' && ch <= '9') return ch - '0';
            if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
            if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
            return -1;
        };
        int h = hex(v[i + 1]), l = hex(v[i + 2]);
        if (h < 0 || l < 0) return std::nullopt;
        out += static_cast<char>(h * 16 + l);
        i += 2;
    }
    return out;
}

}  // namespace

std::string known_databases_file() { return os::join_path(os::user_data_folder(), "known-databases"); }

DatabaseCollection load_collection() {
    DatabaseCollection c;
    std::ifstream in(known_databases_file());
    if (!in) {
        if (errno == ENOENT) return c;
        struct stat st {};
        if (::stat(known_databases_file().c_str(), &st) != 0) return c;
        // Reached when the file exists but does not open. Returning an empty collection here would
        // let a following change write the file anew without its old entries.
        throw store::StoreError(store::StoreError::Kind::Io, known_databases_file(), "cannot read " + known_databases_file());
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        auto f = split_tabs(line);
        // A line with an unknown first field or too few fields is skipped, and since the file is
        // later written from the collection alone, the next change drops it. Any ask value other
        // than "0" means yes.
        if (f[0] == "ask" && f.size() >= 2) c.ask = f[1] != "0";
        else if (f[0] == "default" && f.size() >= 2) c.default_name = f[1];
        else if (f[0] == "db" && f.size() >= 3 && valid_name(f[1])) c.databases.push_back({f[1], f[2]});
    }
    return c;
}

namespace {

void write_collection(const DatabaseCollection& c) {
    std::ostringstream o;
    o << "# known databases of this user: name and connection text\n";
    o << "ask\t" << (c.ask ? 1 : 0) << "\n";
    if (!c.default_name.empty()) o << "default\t" << c.default_name << "\n";
    for (const auto& d : c.databases) o << "db\t" << d.name << "\t" << d.text << "\n";
    const std::string body = o.str();
    const std::string path = known_databases_file();
    // The temporary file lies in the same folder, so the rename stays within one file system and
    // replaces the old file in one step. The process number keeps two processes from sharing it.
    const std::string tmp = path + ".tmp" + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw store::StoreError(store::StoreError::Kind::Io, path, "cannot write " + path);
    // A short write counts as a failure, as the file would be cut off.
    bool ok = ::write(fd, body.data(), body.size()) == static_cast<ssize_t>(body.size());
    // The call stands before "&& ok" so that it runs even after a failed write; in the same way
    // the descriptor below is closed in every case.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    // After a failure the rename is not tried, so the previous file stays as it was and only the
    // temporary one is removed.
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        throw store::StoreError(store::StoreError::Kind::Io, path, "cannot write " + path);
    }
}

// Every process of the user changes the one file: a change reads, edits and writes it
// under the collection's lock, or a change made meanwhile by another process is lost.
// Readers need no lock, the file is only ever replaced whole.
template <class Change>
auto locked_change(Change change) {
    // The folder comes first because the lock file is created in it.
    os::ensure_user_data_folder();
    const std::string path = known_databases_file();
    std::optional<os::FileLock> lock;
    try {
        // The lock is on a file of its own: the data file is replaced by rename, so a lock on it
        // would stay with the old file. It is held until change() has returned.
        lock.emplace(path + ".lock", true);
    } catch (const os::OsError& e) {
        throw store::StoreError(store::StoreError::Kind::Io, path, e.what());
    }
    return change();
}

}  // namespace

void save_collection(const DatabaseCollection& c) {
    // The lock covers the write only: c replaces the file's whole content, including entries added
    // since c was loaded. To change a single entry, use register_database or unregister_database.
    locked_change([&] { write_collection(c); });
}

bool register_database(std::string_view name, std::string_view connection_text) {
    // A "|" is allowed in the connection text, since only names are joined with it.
    if (!valid_name(name) || connection_text.find_first_of("\t\r\n") != std::string_view::npos) return false;
    locked_change([&] {
        DatabaseCollection c = load_collection();
        const std::string n(text::clip(name));
        bool replaced = false;
        for (auto& d : c.databases)
            if (text::compare_ci(d.name, n) == 0) {
                // An existing entry keeps its place and the spelling of its name; only the text
                // changes.
                d.text = std::string(connection_text);
                replaced = true;
            }
        if (!replaced) c.databases.push_back({n, std::string(connection_text)});
        // Writes directly, as the lock is already held here; save_collection would ask for it
        // again.
        write_collection(c);
    });
    return true;
}

std::optional<std::string> connection_text_for_source(std::string_view source) {
    if (source.rfind("sqlite:", 0) == 0) {
        std::string_view path = source.substr(7);
        if (path.empty()) return std::nullopt;
        return "NET:" + element(path) + ",sqlite";
    }
    std::string_view rest;
    if (source.rfind("postgresql://", 0) == 0) rest = source.substr(13);
    else if (source.rfind("postgres://", 0) == 0) rest = source.substr(11);
    else return std::nullopt;
    // The query is cut off first, so that a slash or "@" in it, as in ?host=/run/postgresql, is
    // not taken for part of the authority or path.
    const std::size_t q = rest.find('?');
    std::string_view no_query = rest.substr(0, q);
    std::string_view query = q == std::string_view::npos ? std::string_view{} : rest.substr(q + 1);
    std::size_t slash = no_query.find('/');
    std::string_view authority = no_query.substr(0, slash);
    std::string_view dbname = slash == std::string_view::npos ? std::string_view{} : no_query.substr(slash + 1);
    // The login is "user[:password]@": the user is kept, a password never is.
    std::optional<std::string> user = std::string();
    if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        // The user ends at the first colon or at the "@", whichever comes first: in app@srv:5433
        // the colon at 7 belongs to the port, so min(7, 3) gives "app".
        user = percent_decoded(authority.substr(0, std::min(authority.find(':'), at)));
        authority = authority.substr(at + 1);
    }
    // Decoded only after splitting, so an encoded "%2F" or "%40" stays part of its value and
    // separates nothing.
    auto host = percent_decoded(authority);
    auto db = percent_decoded(dbname);
    if (!host || !db || !user) return std::nullopt;
    // The query's parameters win over the authority, as libpq reads them: a socket folder
    // is only ever spelt there (?host=/run/postgresql).
    std::string port;
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        std::string_view kv = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        const std::size_t eq = kv.find('=');
        // A parameter without "=" is passed over. Unknown keys are ignored too, but a badly
        // encoded value makes the whole source fail, whatever its key.
        if (eq == std::string_view::npos) continue;
        auto value = percent_decoded(kv.substr(eq + 1));
        if (!value) return std::nullopt;
        const std::string_view key = kv.substr(0, eq);
        if (key == "host") *host = *value;
        else if (key == "port") port = *value;
        else if (key == "dbname") *db = *value;
        else if (key == "user") *user = *value;
    }
    // A port from the query replaces the one in the host: srv:5433 with port=6000 becomes
    // srv:6000. It is applied after the loop, so the order of host and port in the query does not
    // matter.
    if (!port.empty()) {
        if (std::size_t colon = host->rfind(':'); colon != std::string::npos && host->front() != '[')
            host->resize(colon);
        *host += ":" + port;
    }
    // Also refuses a comma-separated list of hosts, because the connection text names one server.
    if (host->empty() || db->empty() || host->find(',') != std::string::npos) return std::nullopt;
    // Decoding can produce these characters, for example from "%09", and the collection's file
    // could not hold them.
    if (user->find_first_of("\t\r\n") != std::string::npos) return std::nullopt;
    // A trusted login (no password kept) as that role; without a user, as the login name.
    if (!user->empty()) return "NET:" + element(*db) + "," + element(*host) + ",NT=1," + element(*user);
    return "NET:" + element(*db) + "," + element(*host);
}

bool valid_database_name(std::string_view name) { return valid_name(name); }

bool unregister_database(std::string_view name) {
    return locked_change([&] {
        DatabaseCollection c = load_collection();
        const std::size_t before = c.databases.size();
        std::erase_if(c.databases,
                      [&](const KnownDatabase& d) { return text::compare_ci(d.name, text::clip(name)) == 0; });
        // Leaves before writing, so an unknown name does not touch the file.
        if (c.databases.size() == before) return false;
        // Otherwise the default would name a database that is gone; once cleared, the first name
        // is offered.
        if (text::compare_ci(c.default_name, text::clip(name)) == 0) c.default_name.clear();
        write_collection(c);
        return true;
    });
}

LONG KolekcjaBaz_Import(const std::string& file) {
    try {
        // Read before the lock is taken, so a bad input file neither holds up other processes nor
        // touches the collection.
        const auto keys = store::ini_section(file, kDatabasesSection);
        return locked_change([&] {
            DatabaseCollection c = load_collection();
            LONG merged = 0;
            for (const auto& [name, text] : keys) {
                if (!valid_database_name(name) || text.empty()) continue;
                auto same = std::find_if(c.databases.begin(), c.databases.end(), [&](const KnownDatabase& d) {
                    return text::upper(d.name) == text::upper(name);
                });
                if (same != c.databases.end()) same->text = text;
                else c.databases.push_back({name, text});
                // Counts accepted keys, not distinct databases: a name given twice counts twice,
                // and its later text wins.
                ++merged;
            }
            if (merged > 0) write_collection(c);
            return merged;
        });
    } catch (const store::StoreError& e) {
        log::system_log(log::kWarning, std::string("KolekcjaBaz_Import: ") + e.what());
        return -1;
    }
}

LONG KOLEKCJABAZ_EKSPORT(const std::string& file) {
    try {
        // The file's present keys are the starting point, so those unknown to the collection
        // survive the rewrite. A matching key keeps its own spelling and gets the new text.
        auto keys = store::ini_section(file, kDatabasesSection);
        for (const auto& d : load_collection().databases) {
            auto same = std::find_if(keys.begin(), keys.end(),
                                     [&](const auto& k) { return text::upper(k.first) == text::upper(d.name); });
            if (same != keys.end()) same->second = d.text;
            else keys.emplace_back(d.name, d.text);
        }
        store::write_ini_section(file, kDatabasesSection, keys);
        return 0;
    } catch (const store::StoreError& e) {
        log::system_log(log::kWarning, std::string("KOLEKCJABAZ_EKSPORT: ") + e.what());
        return -1;
    }
}

void KOLEKCJABAZ_NAZWY(std::string& names, LONG& position, std::optional<BYTE>) {
    // Both results are reset before loading, so a failed load leaves empty names and position 0.
    names.clear();
    position = 0;
    try {
        DatabaseCollection c = load_collection();
        for (std::size_t i = 0; i < c.databases.size(); ++i) {
            if (i) names += '|';
            names += c.databases[i].name;
            // Takes the first match only: names A, B, C with default "b" give "A|B|C" and position
            // 2.
            if (position == 0 && !c.default_name.empty() &&
                text::compare_ci(c.databases[i].name, c.default_name) == 0)
                position = static_cast<LONG>(i + 1);
        }
        // With no default, or one that is not in the list, the first name is offered.
        if (position == 0 && !c.databases.empty()) position = 1;
    } catch (const std::exception& e) {
        log::system_log(log::kWarning, std::string("KOLEKCJABAZ_NAZWY: ") + e.what());
    }
}

BYTE KOLEKCJABAZ_CZYPYTAC() {
    try {
        return load_collection().ask ? 1 : 0;
    } catch (const std::exception&) {
        // An unreadable collection cannot make the choice, so the user is asked, as with a missing
        // file.
        return 1;
    }
}

std::string KOLEKCJABAZ_POBIERZ(std::optional<std::string> name) {
    try {
        DatabaseCollection c = load_collection();
        const std::string n = name ? std::string(text::clip(*name)) : c.default_name;
        // The text is copied into the result before c is destroyed. An empty default finds
        // nothing, because loading skips blank names.
        if (const KnownDatabase* d = find(c, n)) return d->text;
    } catch (const std::exception& e) {
        log::system_log(log::kWarning, std::string("KOLEKCJABAZ_POBIERZ: ") + e.what());
    }
    return {};
}

std::string GETITEMN(std::string_view list, std::string_view separator, LONG n) {
    // An empty separator would match at the same place on every turn and never advance.
    if (n < 1 || separator.empty()) return {};
    std::size_t at = 0;
    for (LONG k = 1;; ++k) {
        std::size_t s = list.find(separator, at);
        // In "A||C" with "|", item 2 is empty and item 3 is "C". Item 4 is past the end and also
        // gives an empty text, so the caller cannot tell the two apart.
        if (k == n) return std::string(list.substr(at, s == std::string_view::npos ? std::string_view::npos : s - at));
        if (s == std::string_view::npos) return {};
        at = s + separator.size();
    }
}

}  // namespace yeb::ext
