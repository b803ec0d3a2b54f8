// Free numbers of document headers: the pools of the table Wolne (one row per interval of
// free numbers of a scope: company, pool type, year, month, warehouse, series), the number
// proposal, the automatic numbering of a new header, giving numbers back and taking them
// out, and the series lock.
//
// The header tables (TraNag, MagNag, ...) are the dictionary's: the numbering works on the
// calling thread's record buffer of each, unless a module registers a HeaderTable of its own.
// The numbering's statements use the column names of those tables directly.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/db/table.hpp"
#include "platform/exports/types.hpp"

namespace yeb::numbering {

// The company that keeps no pools (a setting of the build).
inline constexpr LONG kFirmaBezWolnych = 1111;

// What the numbering reads of the header in a table's record buffer.
struct HeaderFields {
    SHORT typ = 0;      // pool type as the buffer holds it
    SHORT rok = 0;
    SHORT miesiac = 0;
    std::string seria;
    LONG magazyn_firma = 0;  // MagNag only
    LONG magazyn = 0;        // MagNag only
    LONG firma = 0;          // the header's company (GIDFirma)
    LONG data = 0;           // the date the header is numbered under
    LONG numer = 0;
};

// One header table on the calling thread.
class HeaderTable {
public:
    virtual ~HeaderTable() = default;
    virtual db::TableBase& table() = 0;
    virtual std::int32_t& use_counter() = 0;
    virtual HeaderFields fields() = 0;
    virtual void set_number(LONG n) = 0;
    // A copy of the buffer aside, and back (keeping the identity the last insert gave).
    virtual void save_copy() = 0;
    virtual void restore_copy(bool keep_identity) = 0;
    // The current row's position, and reading that row again with the copy put back into
    // the buffer (false when the row is gone).
    virtual void remember_position() = 0;
    virtual bool refetch() = 0;
    // The identifier of the header as readable text, for messages.
    virtual std::string gid_text() { return {}; }
    // The buffer's own identity (its GIDNumer or id), 0 when it cannot tell: a number that
    // this header still holds may be given back by it.
    virtual LONG row_id() { return 0; }
    // SQL expression over a row of the table: the date it is numbered under.
    virtual std::string date_sql() const = 0;
    // Adds the buffer as a new row (the database assigns the identity) or writes it over
    // the current row.
    virtual bool write(bool add) = 0;
    // write(true) is table().add_identity() and nothing more: the header may then be added
    // with its number chosen by the database in the same statement.
    virtual bool adds_plainly() const { return false; }
    virtual void prepare() {}
};

using HeaderTableFactory = HeaderTable& (*)();  // the calling thread's instance
// A module's own buffer of a header table, in place of the dictionary's (null: the
// dictionary's again).
void register_header_table(std::string_view name, HeaderTableFactory f);
// The registered buffer, else the dictionary's for its seven numbered tables; null for any
// other table.
HeaderTable* header_table(std::string_view name);
HeaderTable* dictionary_header(std::string_view name);

// The header table of a pool type.
std::string PobierzTabeleNaglowka(SHORT typ);

// The scope of a pool, derived from a document's type, series, date and warehouse.
struct Zakres {
    LONG firma = 0;
    SHORT typ = 0;
    SHORT rok = 0;
    SHORT miesiac = 0;
    LONG magazyn = 1;
    std::string seria;   // upper case, clipped
    std::string tabela;  // PobierzTabeleNaglowka(typ)
    LONG poczatek = 0;   // first day of the numbering period
};
Zakres wyznacz_zakres(SHORT typ, std::string_view seria, LONG data, LONG magazyn);

}  // namespace yeb::numbering

// The WOL:: family.
namespace yeb::numbering::WOL2 {

LONG ProponujNumer(SHORT typ, std::string seria, LONG data, LONG mag_firma, LONG magazyn);
LONG ProponujNumerZWolnych(SHORT typ, std::string seria, LONG data, LONG mag_firma, LONG magazyn);
LONG ProponujNumerZPliku(SHORT typ);
LONG Autonumeruj(SHORT typ, std::optional<SHORT> tryb);
LONG UsunZWolnych(LONG firma, SHORT typ, std::string seria, LONG data, LONG numer, LONG mag_firma,
                  LONG magazyn);
LONG NumerDoWolnych(LONG firma, SHORT typ, std::string seria, LONG data, LONG numer, LONG mag_firma,
                    LONG magazyn, LONG flaga);
// The older variant of the return, with the older family's pool scope.
LONG NumerDoWolnych_Old(LONG firma, SHORT typ, std::string seria, LONG data, LONG numer, LONG mag_firma,
                        LONG magazyn, LONG flaga);
LONG Semafor(SHORT typ, std::string seria);
LONG ZmienDate(LONG firma, SHORT typ, std::string seria, LONG stara_data, LONG nowa_data, LONG numer, LONG mag_firma,
               LONG magazyn);
LONG ZmienMagazyn(LONG firma, SHORT typ, std::string seria, LONG data, LONG numer, LONG nowa_mag_firma,
                  LONG nowy_magazyn, LONG stara_mag_firma, LONG stary_magazyn);
LONG ZmienNumer(LONG firma, SHORT typ, std::string seria, LONG data, LONG stary_numer, LONG nowy_numer,
                LONG mag_firma, LONG magazyn);
LONG ZmienSerie(LONG firma, SHORT typ, std::string stara_seria, std::string nowa_seria, LONG data, LONG numer,
                LONG mag_firma, LONG magazyn);

}  // namespace yeb::numbering::WOL2

// The older WOL: family, over the same pools as WOL:: (the scope of wyznacz_zakres; for
// warehouse documents, kinds 8 and 9, the month argument names the warehouse).
namespace yeb::numbering::WOL1 {

LONG ProponujNumer(SHORT typ, std::string seria, LONG data, std::optional<SHORT> miesiac);
SHORT PobierzNumer(SHORT typ, std::string seria, LONG data, LONG numer, SHORT,
                   std::optional<SHORT> miesiac);
void WycofajNumer(SHORT typ, std::string seria, LONG data, LONG numer,
                  std::optional<SHORT> miesiac);
SHORT ZmienNumer(SHORT typ, std::string seria, LONG data, LONG stary_numer, LONG nowy_numer,
                 SHORT transakcja, std::optional<SHORT> miesiac);
// `stara_data`: the date the document had; its number goes back to that date's pool.
LONG ZmienDate(SHORT typ, std::string seria, LONG stara_data, LONG nowa_data, LONG stary_numer,
               std::optional<SHORT> miesiac);
LONG ZmienSerie(SHORT typ, std::string stara_seria, std::string nowa_seria, LONG data, LONG numer,
                std::optional<SHORT> miesiac);
LONG ZmienMagazyn(SHORT typ, std::string seria, LONG data, LONG numer, SHORT stary_miesiac,
                  SHORT nowy_miesiac);

}  // namespace yeb::numbering::WOL1
