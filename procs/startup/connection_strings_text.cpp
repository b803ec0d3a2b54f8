/*
 * Turns connection text into something a database engine can open, by pure string work without
 * shared state. One path reads the source text: parse_source_text takes its elements one after
 * another through split_element. The other reads an option text: parse_options makes key and value
 * pairs, engine_target picks the wanted ones through option and settles the engine, and
 * engine_source writes the final source. The brace quoting written by escape_value and brace_value
 * is undone in parse_options, so both sides have to change together.
 */
#include "procs/startup/connection_strings_text.hpp"

#include <cstddef>

namespace yeb::startup::conntext {

namespace {

// Only a to z change and the length stays the same, so a position found in upper-cased text also
// fits the original. The bytes of UTF-8 letters pass through untouched.
char up(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string_view ltrim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

std::string_view trim_ws(std::string_view s) {
    auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && ws(s.front())) s.remove_prefix(1);
    while (!s.empty() && ws(s.back())) s.remove_suffix(1);
    return s;
}

bool all_digits(std::string_view s) {
    // An empty text is no number, which keeps "host:" from being split into a host and an empty
    // port.
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool equal_ci(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (up(a[i]) != up(b[i])) return false;
    return true;
}

}  // namespace

bool starts_with_ci(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && equal_ci(s.substr(0, prefix.size()), prefix);
}

std::string upper_ascii(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = up(c);
    return r;
}

std::string_view rtrim(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

std::string split_element(std::string_view& rest) {
    std::string_view s = rtrim(ltrim(rest));
    std::string_view element;
    if (!s.empty() && (s.front() == '"' || s.front() == '\'')) {
        char q = s.front();
        std::string_view body = s.substr(1);
        auto close = body.find(q);
        if (close == std::string_view::npos) {
            // An unclosed quote takes all the remaining text as the element, commas included, and
            // leaves nothing for later calls.
            element = body;
            rest = {};
        } else if (close + 1 == body.size()) {
            element = body.substr(0, close);
            rest = {};
        } else if (body[close + 1] == ',') {
            // A comma inside the quotes belongs to the element: "a,b",srv gives a,b and leaves
            // srv, because close + 2 steps over both the quote and the comma.
            element = body.substr(0, close);
            rest = body.substr(close + 2);
        } else {
            // Text directly after the closing quote cancels the quoting: the element is everything
            // past the opening quote, inner quote included, and nothing is left over.
            element = body;
            rest = {};
        }
    } else {
        auto comma = s.find(',');
        if (comma == std::string_view::npos) {
            element = s;
            rest = {};
        } else {
            element = s.substr(0, comma);
            rest = s.substr(comma + 1);
        }
    }
    // Trailing blanks go even from a quoted element, while blanks right after the opening quote
    // stay.
    return std::string(rtrim(element));
}

SourceText parse_source_text(std::string_view zrodlo) {
    SourceText t;
    if (!starts_with_ci(zrodlo, "NET:")) return t;
    std::string_view rest = zrodlo.substr(4);
    // The order of these calls gives each element its meaning, since every call moves rest
    // forward. NET:sales,db1:5432,NT=0 gives sales, db1:5432, NT=0 and an empty user, with trusted
    // false.
    t.database = split_element(rest);
    t.server = split_element(rest);
    t.mode = split_element(rest);
    t.user = split_element(rest);
    t.trusted = upper_ascii(rtrim(t.mode)) != "NT=0";
    t.valid = !t.database.empty() && !t.server.empty();
    return t;
}

std::string brace_value(std::string_view v) {
    std::string r = "{";
    for (char c : v) {
        r += c;
        // Doubling tells a brace in the value from the closing one: a}b is written as {a}}b}.
        if (c == '}') r += '}';
    }
    r += '}';
    return r;
}

std::string escape_value(std::string_view v) {
    // The emptiness test comes first because front and back need at least one character. An empty
    // value counts as plain.
    bool plain = v.empty() || (v.front() != ' ' && v.back() != ' ' && v.front() != '\t' &&
                               v.back() != '\t');
    for (char c : v)
        if (c == ';' || c == '{' || c == '}' || c == '=' || c == '\r' || c == '\n') plain = false;
    return plain ? std::string(v) : brace_value(v);
}

bool parse_options(std::string_view text, Options& out) {
    out.clear();
    std::size_t i = 0;
    while (i < text.size() && text[i] == ',') ++i;
    while (i < text.size()) {
        if (text[i] == ';' || text[i] == ' ') {
            ++i;
            continue;
        }
        auto eq = text.find('=', i);
        auto semi = text.find(';', i);
        // A semicolon before the next equals sign means this piece is no option. Without the test,
        // the equals sign of a later option would be used and its key would swallow this piece.
        if (eq == std::string_view::npos || (semi != std::string_view::npos && semi < eq)) {
            // A fragment without '=' (a cut text ends like that): only blanks may stand here.
            std::string_view frag = trim_ws(text.substr(i, semi == std::string_view::npos
                                                               ? std::string_view::npos
                                                               : semi - i));
            if (!frag.empty()) return false;
            if (semi == std::string_view::npos) break;
            i = semi + 1;
            continue;
        }
        std::string key(trim_ws(text.substr(i, eq - i)));
        std::size_t j = eq + 1;
        while (j < text.size() && text[j] == ' ') ++j;
        std::string value;
        if (j < text.size() && text[j] == '{') {
            ++j;
            bool closed = false;
            while (j < text.size()) {
                if (text[j] == '}') {
                    // Two closing braces stand for one in the value and reading goes on; a single
                    // one ends it, so {a}}b;c} yields a}b;c.
                    if (j + 1 < text.size() && text[j + 1] == '}') {
                        value += '}';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                value += text[j++];
            }
            if (!closed) return false;
            while (j < text.size() && text[j] == ' ') ++j;
            // After the closing brace only blanks may come before the semicolon or the end of the
            // text.
            if (j < text.size() && text[j] != ';') return false;
            if (j < text.size()) ++j;
        } else {
            auto end = text.find(';', j);
            value = std::string(trim_ws(text.substr(j, end == std::string_view::npos ? std::string_view::npos : end - j)));
            j = end == std::string_view::npos ? text.size() : end + 1;
        }
        // On false, out still holds the options read so far, so callers must go by the return
        // value.
        if (key.empty()) return false;
        out.emplace_back(std::move(key), std::move(value));
        i = j;
    }
    return true;
}

std::optional<std::string> option(const Options& opts, std::string_view key) {
    // No result means the key is absent, which differs from a key present with an empty value.
    std::optional<std::string> r;
    for (const auto& [k, v] : opts)
        if (equal_ci(k, key)) r = v;
    return r;
}

bool engine_target(const Options& opts, EngineTarget& out, std::string* why) {
    out = {};
    auto server = option(opts, "SERVER");
    auto database = option(opts, "DATABASE");
    if (!server || server->empty() || !database || database->empty()) {
        if (why) *why = "the connection text names no server or no database";
        return false;
    }
    auto trusted = option(opts, "TRUSTED_CONNECTION");
    // A missing option counts as trusted; only NO, in any case, selects a password login. For a
    // trusted login a PWD option is ignored.
    out.trusted = !trusted || upper_ascii(*trusted) != "NO";
    out.user = option(opts, "UID").value_or("");
    if (!out.trusted) out.password = option(opts, "PWD").value_or("");
    out.application_name = option(opts, "Application Name").value_or("");
    // Leaving before the port split keeps a colon in the server or path from mattering for SQLite.
    if (equal_ci(*server, "sqlite")) {
        out.sqlite = true;
        out.path = *database;
        return true;
    }
    out.host = *server;
    // The search runs from the right, so /tmp/pg:5433 gives the folder /tmp/pg and port 5433. The
    // port is copied out before resize cuts it off the host.
    auto colon = out.host.rfind(':');
    if (colon != std::string::npos && all_digits(std::string_view(out.host).substr(colon + 1))) {
        out.port = out.host.substr(colon + 1);
        out.host.resize(colon);
    }
    // A server such as ":5432" passes the first check but has no host once the port is taken away.
    if (out.host.empty()) {
        if (why) *why = "the connection text names no server";
        return false;
    }
    out.database = *database;
    return true;
}

std::string percent_encode(std::string_view v) {
    static const char* hex = "0123456789ABCDEF";
    std::string r;
    // The byte must be unsigned: a negative char would make c >> 4 a negative index into hex.
    for (unsigned char c : v) {
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '.' || c == '_' || c == '~';
        if (keep) {
            r += static_cast<char>(c);
        } else {
            r += '%';
            r += hex[c >> 4];
            r += hex[c & 15];
        }
    }
    return r;
}

std::optional<std::string> percent_decode(std::string_view v) {
    auto val = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string r;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '%') {
            r += v[i];
            continue;
        }
        // Two characters must follow the percent sign, so "%4" makes the whole text unreadable
        // instead of being passed through.
        if (i + 2 >= v.size()) return std::nullopt;
        int a = val(v[i + 1]), b = val(v[i + 2]);
        if (a < 0 || b < 0) return std::nullopt;
        r += static_cast<char>(a * 16 + b);
        i += 2;
    }
    return r;
}

std::string engine_source(const EngineTarget& t) {
    if (t.sqlite) return "sqlite:" + t.path;
    // The host stands in the query part because it may be a socket folder; /tmp is written there
    // as %2Ftmp.
    std::string s = "postgresql:///" + percent_encode(t.database) + "?host=" + percent_encode(t.host);
    if (!t.port.empty()) s += "&port=" + percent_encode(t.port);
    // A password login writes the user even when it is empty; a trusted login writes it only when
    // one was named.
    if (!t.trusted || !t.user.empty()) s += "&user=" + percent_encode(t.user);
    if (!t.trusted && !t.password.empty()) s += "&password=" + percent_encode(t.password);
    return s;
}

}  // namespace yeb::startup::conntext
