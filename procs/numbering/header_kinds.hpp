// The document-header tables the numbering knows: how a row of each is named, where its
// number block, date and in-edit marker are, and, for the seven tables the free-number
// pools number, the columns of the pool's scope and how the table is numbered. The
// formatters by identifier and the in-edit marker read the same rows.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/exports/types.hpp"

namespace yeb::numbering {

// How a header keeps its number block (the order of the block's fields).
enum class BlockLayout : std::uint8_t {
    none,      // no block: its register's own formatter makes the number text
    full,      // 16 bytes: kind, year, month, series, number, line
    short_,    // 15 bytes: year, month, series, number, kind (13 without the kind)
    typed,     // 15 bytes: kind, year, month, series, number
    transfer,  // 13 bytes: series, year, month, number
};

// The columns of a header's number block ("" = the layout has no such field).
struct NumberBlock {
    BlockLayout layout = BlockLayout::none;
    std::string_view typ, rok, miesiac, seria, numer, lp;
};

// What the numbering knows of one document-header table: how a row is named (its TGID
// columns under `gid` + "_GIDTyp" ..., or its numeric id), its number block, its date and
// in-edit marker columns, and for the tables it numbers from the free-number pools the
// columns of the pool's scope ("" = none) and how the table is numbered.
struct HeaderKind {
    std::string_view table;
    bool numbered = false;  // numbered from the free-number pools
    std::string_view numer, typ, rok, miesiac, seria, lp, magazyn;  // the pool's scope
    SHORT fixed_type = 0;      // the pool type of every header (UmlNag, ImtNag), else 0
    bool monthly = false;      // per month under a 7-character scheme
    bool whole_year = false;   // a gap's window is the whole year, whatever the neighbours
    bool period_by_month = false;  // a date change to another month changes the period
    bool prepares = false;     // its record-access object prepares a header before numbering
    bool series_lock = false;  // number and series changes take the series lock
    std::string_view gid;      // prefix of the TGID columns, "" when it has none
    std::string_view id;       // the numeric id column, "" when it is named by its TGID
    std::string_view data;     // the document date, "" none
    std::string_view marker;   // the in-edit marker, "" none
    NumberBlock blok;
    bool has_line() const { return !lp.empty(); }
    bool per_warehouse() const { return !magazyn.empty(); }
};
// Every document-header table the numbering knows, numbered from the pools or not.
std::span<const HeaderKind> header_kinds();
// The kind of a header table the pools number, by its name (any case); null for any other.
const HeaderKind* header_kind(std::string_view table);
// The kind of any known header table by its name (any case); null for an unknown one.
const HeaderKind* header_of(std::string_view table);

// The bytes of a header's number block in its layout (16, 15 or 13 bytes), its fields read
// through `number` and `text` (the value of the named column of the header's row); "" for a
// header without a block.
std::string number_block(const NumberBlock& b, const std::function<std::int64_t(std::string_view)>& number,
                         const std::function<std::string(std::string_view)>& text);

}  // namespace yeb::numbering
