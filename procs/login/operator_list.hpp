// OPELISTA: the list of operators that are not blocked, by ident, with a type-ahead
// locator. Request 4 asks for a choice (103 makes only the button choose); the answer is
// GLOBALRESPONSE 1 with the chosen card in the thread's OpeKarty record buffer, else 2
// (the buffer still holds the highlighted card when the list had rows).
#pragma once

namespace yeb::login {

void OPELISTA();

// The common library's locator settings the list reads: C_USERANGELOCATOR (the locator
// narrows the list instead of positioning it) and C_CZASOPOZNIENIALOKATORA (hundredths of
// a second the locator waits for the next key).
void set_range_locator(bool on);
bool range_locator();
void set_locator_delay(int hundredths);
int locator_delay();

}  // namespace yeb::login
