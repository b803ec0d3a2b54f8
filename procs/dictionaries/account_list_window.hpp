// The account list: the accounts of the period that the request text names, in account
// order, the typed account highlighted (or the first one after it). With request 4 the
// chosen account is left in the Konta buffer and GLOBALRESPONSE is 1.
#pragma once

#include <string>
#include <string_view>

#include "platform/exports/types.hpp"

namespace yeb::dictionaries {

// What the list reads of its request text (see account_list_request).
struct AccountListRequest {
    std::string account;
    LONG period_start = 0;
};
AccountListRequest parse_account_list_request(std::string_view text);

void KontaLista();

}  // namespace yeb::dictionaries
