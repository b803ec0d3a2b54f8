// Document numbers as text: the company's numbering scheme applied to a number block
// (FORMATUJNUMERDOKUMENTU), the scheme formatters of business trips, requests and ZPN
// documents, the fixed forms of the registers and the accounting numbers.
//
// Formatters read no table of their own: the number parts come from the caller's block
// or from the calling thread's record buffers. What other modules keep (the thread's copy
// of QueueDoc, the trade-header buffers, the number kind of a document kind, the test
// for a company sharing its database with the HR product) is reached through the hooks of
// formatters_context.hpp.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/exports/types.hpp"

namespace yeb::numbering {

// The fields of a number block in its full layout.
struct NumberParts {
    SHORT Typ = 0;
    SHORT Rok = 0;
    BYTE Miesiac = 0;
    std::string Seria;  // at most 5 characters
    LONG Numer = 0;
    BYTE Lp = 0;
};

// Reads a block by the layout of `kind` (the full one when no kind is given).
NumberParts read_number_block(std::string_view blok, std::optional<SHORT> kind);
// The 16 bytes of the full layout.
std::string full_number_block(const NumberParts& p);

// The number text of the parts under a 7-character scheme (no prefix, no marker).
// `month_after_series`: under a scheme of 5 or 6 characters the month follows position 5.
std::string format_by_scheme(const NumberParts& p, std::string_view scheme,
                             bool month_after_series = true);
// The company's scheme (SchematNumeracji of the configuration group), 7 characters.
std::string company_scheme();

// The abbreviation of a document kind: QueueDoc first, then the fixed table.
std::string kind_abbreviation(SHORT kind, std::optional<SHORT> status, SHORT block_typ);

// The number of the document a 12-byte TGID names, from the header of its kind's table
// (the buffers and positions of the tables read are put back): 0 formatted, 1 the header
// (or a row leading to it) not found, 2 a kind without a table. A refused frame or a table
// that cannot be opened answers 0 and leaves `numer` as it was.
LONG FormatujNumerDok(std::string gid, std::string& numer, std::optional<SHORT> lp);

std::string FORMATUJNUMERDOKUMENTU(std::string blok, std::optional<SHORT> gidTyp,
                                   std::optional<SHORT> status, std::optional<std::string> schemat);

// ---- scheme formatters of business trips, requests and ZPN documents ----
// Business trips and requests: the prefix always goes in front; the month shows only
// under a full scheme.
std::string format_trip_or_request(NumberParts p, SHORT queue_kind, std::string_view fallback_prefix);
std::string FORMATUJNUMERDOKUMENTUZPN(std::string blok);

// ---- register formatters taking their parts as arguments ----
std::string SRTPRFDOK(SHORT kind);
std::string SRTSYMDOK(SHORT kind, std::string suffix, LONG date, LONG number);
std::string FORMATUJNUMERRATYULR(LONG instalment, LONG date);
std::string FORMATUJNUMERDOKUMENTUISN(std::string group, SHORT unused);
std::string FORMATUJNUMERDOKUMENTUIMT(std::string group);
std::string FORMATUJNUMERDOKUMENTUUML(std::string blok, std::optional<LONG> instalment,
                                      std::optional<LONG> date);

// ---- register forms over the parts of a header record ----
struct RegisterParts {
    SHORT kind = 0;
    SHORT year = 0;
    std::string series;
    LONG number = 0;
};
std::string reminder_number(const RegisterParts& r, bool hr_form);                   // UpoNag
std::string prolongation_number(const RegisterParts& r, bool payment_flag);          // ProlongNag
std::string schedule_number(const RegisterParts& r);                                 // Preliminarz
std::string internal_order_number(LONG number, SHORT year);                          // ZlecWewNag
std::string cash_report_number(SHORT year, std::string_view symbol, LONG number, bool hr_form);  // Raporty
std::string opening_balance_number(BYTE kind, SHORT year, LONG number);              // BilansOtwarciaNag
std::string compensation_number(const RegisterParts& r);                             // KompNag
std::string memorial_number(SHORT kind, std::string_view series, LONG period, LONG number,
                            LONG company);                                           // MemNag
std::string pik_number(SHORT kind, SHORT a, SHORT b, LONG number);                   // PikNag

// The default of the company whose MemNag prefixes differ: the HR product's main database
// (the installation may set another, see hr_main_company).
inline constexpr LONG kMemorialCustomerCompany = 30011;

// ---- the exports over the calling thread's record buffers ----
std::string FORMATUJNUMERUPOMNIENIA();
std::string FORMATUJNUMERPROLONGATY();
std::string FORMATUJNUMERPROLONGATYDLAPLATNOSCI();
std::string FORMATUJNUMERPACZKIPRZELEWU();
std::string FORMATUJNUMERPRELIMINARZA();
std::string FORMATUJNUMERZLECENIAWEWNETRZNEGO();
std::string FORMATUJNUMERRKB();
std::string FORMATUJNUMERBO();
std::string FORMATUJNUMERBOS(std::string gid);  // "?" when no element is linked to gid
std::string FORMATUJNUMERKMN();
std::string FORMATUJNUMERDOKUMENTUMEM();
std::string FORMATUJNUMERDOKUMENTUPIK();
std::string FORMATUJNUMERDOKUMENTUSRT();
std::string FORMATUJNUMERDELEGACJI();
std::string FORMATUJNUMERWNIOSKU();
// `report`: the report's identifier (its first 12 bytes a TGID); `report_number` 0 = read
// it from the report. The last text is part of the calling convention and not used.
std::string FORMATUJNUMERZAPISU(SHORT year, std::string symbol, std::string report, LONG report_number,
                                std::string unused);
std::string FORMATUJNUMER();
std::string FORMATUJNUMERDOKUMENTUDEKL();
std::string FORMATUJNUMERDOKUMENTUGUS();

// ---- accounting numbers ----
struct JournalParts {
    std::string symbol;
    SHORT year = 0, month = 0, day = 0;
    LONG number = 0;
    std::string label;
    BYTE no_line = 0;
    SHORT line = 0;
};
inline constexpr std::string_view kJournalTemplate = "%B%K/%r/%M/%n/%l";
std::string format_journal(std::string_view templ, const JournalParts& j);

struct DeclarationParts {
    SHORT gid_kind = 0;
    SHORT type = 0;
    SHORT year = 0;
    SHORT month = 0;         // or quarter
    LONG identifier = 0;     // eight digits
    LONG correction = 0;     // 1 = correction
    LONG number = 0;         // within the definition
    BYTE quarterly = 0;      // the period-form flag
    BYTE annual = 0;
};
// The declaration text; `definition_symbol` is used for kind 7691.
std::string declaration_number(const DeclarationParts& d, std::string_view definition_symbol);
std::string statistical_report_number(const DeclarationParts& d, std::string_view definition_symbol);
// The entry number; `report_number` as read (0 when not found), `entry_flag` the entry's flag.
std::string entry_number(SHORT year, std::string_view symbol, SHORT report_kind, LONG report_number,
                         SHORT report_line, BYTE entry_flag, bool hr_form);

}  // namespace yeb::numbering
