// WAELISTA: the rates of the currency in the thread's WalNag buffer, newest last. With
// GLOBALREQUEST 4 it selects: GLOBALRESPONSE 1 leaves the chosen row in the WalElem
// buffer, 2 means closed without a choice.
#pragma once

namespace yeb::dictionaries {

void WAELISTA();

}  // namespace yeb::dictionaries
