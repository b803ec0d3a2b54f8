// The text side of the connection strings, free of any state: the database source text
// ("NET:database,server,mode"), the option texts ("KEY=value;...") that the connection
// strings are made of, and the engine source that our database layer opens from them.
//
// Values put into an option text are escaped so that no value can add an option: a value
// holding ';', '{', '}', '=' or outer blanks is written in braces with '}' doubled; a
// password is always written in braces. parse_options reads both forms back.
//
// The engine follows from the server element: "sqlite" (any case) is the SQLite engine with
// the database element as the file's path; any other server is a PostgreSQL host ("host",
// "host:port", or a socket folder starting with '/', optionally ":port").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace yeb::startup::conntext {

// Splits off one element of the source text (leading blanks dropped, trailing blanks
// ignored, "..." or '...' quoting as the connection strings know it). `rest` is what is
// left after it.
std::string split_element(std::string_view& rest);

struct SourceText {
    bool valid = false;  // "NET:" prefix, a database and a server
    std::string database;
    std::string server;
    std::string mode;
    bool trusted = true;  // any mode but "NT=0"
    std::string user;     // a fourth element: the role a trusted login connects as
};
SourceText parse_source_text(std::string_view zrodlo);

// The value as an option text holds it.
std::string escape_value(std::string_view v);
// Always in braces ("{" + v with '}' doubled + "}").
std::string brace_value(std::string_view v);

using Options = std::vector<std::pair<std::string, std::string>>;
// The options of a connection text; leading commas (the owner text's empty fields) are
// skipped, blanks around keys and unbraced values dropped. False on an unterminated brace
// or an option without '='.
bool parse_options(std::string_view text, Options& out);
// The value of the last option of that key (keys compare without regard to case).
std::optional<std::string> option(const Options& opts, std::string_view key);

// What an engine needs to connect.
struct EngineTarget {
    bool sqlite = false;
    std::string path;  // SQLite
    std::string host, port, database, user, password;  // PostgreSQL
    bool trusted = true;
    std::string application_name;
};
// From the options of a connection text (SERVER, DATABASE, TRUSTED_CONNECTION, UID, PWD,
// Application Name; a trusted login takes a UID without a password). False with the reason
// when the server or the database is missing.
bool engine_target(const Options& opts, EngineTarget& out, std::string* why);
// "sqlite:PATH" or "postgresql://..." with every part percent-encoded.
std::string engine_source(const EngineTarget& t);

std::string percent_encode(std::string_view v);
std::optional<std::string> percent_decode(std::string_view v);

bool starts_with_ci(std::string_view s, std::string_view prefix);
std::string upper_ascii(std::string_view s);
std::string_view rtrim(std::string_view s);

}  // namespace yeb::startup::conntext
