// Stand-in for the tool library's collection of known databases: names and their
// connection texts ("NET:database,server,mode"), the one to offer first, and whether the
// user is to be asked. Kept per user in <user data folder>/known-databases (mode 0600):
//
//   ask<TAB>1                     1 = ask which database (the default), 0 = take the default
//   default<TAB>NAME              the one offered first (none: the first name)
//   db<TAB>NAME<TAB>TEXT          one line a database, in the order they were registered
//
// Names compare without regard to case; a name holds no tab, line break or "|".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exports/types.hpp"

namespace yeb::ext {

std::string known_databases_file();

struct KnownDatabase {
    std::string name;
    std::string text;
};
struct DatabaseCollection {
    bool ask = true;
    std::string default_name;
    std::vector<KnownDatabase> databases;
};

// A missing file reads as an empty collection. Throws store::StoreError when it cannot be read.
DatabaseCollection load_collection();
// Written atomically, under the lock every change of the collection takes. Throws store::StoreError.
void save_collection(const DatabaseCollection& c);
// Adds or replaces `name`; false (nothing written) for a name that cannot be kept.
bool register_database(std::string_view name, std::string_view connection_text);
// Removes `name`; false when it is not there. Throws store::StoreError.
bool unregister_database(std::string_view name);
// A name register_database would keep.
bool valid_database_name(std::string_view name);

// The connection text of an engine SOURCE (sqlite:PATH, postgresql://[user@]host[:port]/db,
// with libpq's ?host=, ?port=, ?dbname=, ?user= and percent-encoding): "NET:PATH,sqlite",
// "NET:db,host[:port]", or "NET:db,host[:port],NT=1,user" when the URI names a user (elements
// quoted when needed; a socket folder is a host). The fourth element is the role a trusted
// login connects as; a password in the URI is never kept. nullopt for another SOURCE.
std::optional<std::string> connection_text_for_source(std::string_view source);

// --- the tool library's entry points (they never throw; a failure reads as empty) ----
// Every name separated by "|", and the 1-based position of the default one (0 when empty).
void KOLEKCJABAZ_NAZWY(std::string& names, LONG& position, std::optional<BYTE> flag = std::nullopt);
// Non-zero: ask the user; 0: take the collection's own choice.
BYTE KOLEKCJABAZ_CZYPYTAC();
// The connection text of the name (the default one when omitted); empty when unknown.
std::string KOLEKCJABAZ_POBIERZ(std::optional<std::string> name = std::nullopt);
// The descriptions of a file (INI section "Bazy": NAME=TEXT) merged into the collection, a
// known name's text replaced; the number merged, -1 when the file or the collection could
// not be read or written (nothing changed then).
LONG KolekcjaBaz_Import(const std::string& file);
// Every known database's description written into the file's section "Bazy", a name
// already there overwritten, the file's other keys kept; 0 done, -1 failed.
LONG KOLEKCJABAZ_EKSPORT(const std::string& file);
inline constexpr const char* kDatabasesSection = "Bazy";

// The n-th (1-based) item of a separated list; empty past the end or for n < 1.
std::string GETITEMN(std::string_view list, std::string_view separator, LONG n);

}  // namespace yeb::ext
