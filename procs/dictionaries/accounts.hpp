// Choosing a general-ledger account in the account list, and checking a typed account
// of a period (opening the list when it is missing or not usable). Both only build the
// list's request text and read the chosen account back.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/exports/types.hpp"

namespace yeb::dictionaries {

// SPRAWDZKONTO's answers.
inline constexpr SHORT kKontoPrzyjete = 0;
inline constexpr SHORT kKontoListaAnulowana = 8001;

// The list's request: "SELECT:", mode (1), account (30), period start (5), flag (1),
// prefix and number (13), extra text; cut to the 260 characters of the request text.
std::string account_list_request(SHORT mode, std::string_view account, LONG period_start, std::string_view flag,
                                 std::string_view prefix_and_number, std::string_view extra);

// The account list (KKSLISTA_CALL): GLOBALREQUEST 4 and the request in the request text
// of GLOBALTHREADS; GLOBALRESPONSE 1 leaves the chosen account in the Konta buffer. The
// list of this module serves until another is installed.
void set_account_list(std::function<void()> list);
void KKSLISTA_CALL();

void WYBIERZKONTO(CString& account, std::optional<SHORT> mode, std::optional<LONG> date,
                  std::optional<std::string> extra, std::optional<BYTE> flag, CString* prefix, LONG* number);
SHORT SPRAWDZKONTO(CString& account, std::optional<SHORT> mode, std::optional<LONG> date,
                   std::optional<std::string> extra);
void USTAWLIMITZWRACANYCHWIERSZY(LONG limit);

}  // namespace yeb::dictionaries
