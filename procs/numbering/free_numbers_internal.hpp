// Shared pieces of the free-number procedures (not part of the module's interface).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/db/value.hpp"
#include "platform/dictionary/numbering_tables.hpp"
#include "procs/numbering/free_numbers.hpp"

namespace yeb::numbering::detail {

// Column names of one header table as the numbering's statements use them; "" = none.
struct HeaderColumns {
    std::string_view table, numer, typ, rok, miesiac, seria, lp, magazyn;
};
const HeaderColumns& header_columns(std::string_view table);

bool open_wolne();
bool open_header(HeaderTable& h);
// The pools are kept by this library for the current company.
bool pools_kept_here();
BYTE thread_flag();

// "WOL_GIDFirma=? AND ... AND WOL_Seria=?" with its values.
std::string scope_filter(const Zakres& z, std::vector<db::Value>& params);
std::vector<db::Param> scope_params(const Zakres& z);  // the same values, viewing z
// The scope's Wolne rows in key order; false on a read error other than the end.
bool read_scope_rows(const Zakres& z, std::vector<dict::WolneRec>& out);

// Message 1002 of `proc` with "Błąd aktualizacji Wolne (<code>).|<error>", after the
// transaction is rolled back.
void report_update_failure(std::string_view proc, int code);
void report_failure_text(std::string_view proc, std::string_view text);

bool same_table(std::string_view a, std::string_view b);

}  // namespace yeb::numbering::detail
