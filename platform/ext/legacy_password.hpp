// Stand-ins for the tool and class libraries' password helpers: the legacy encoder of
// old-format operator passwords and the password strength checker.
//
// The legacy encoder's output: 64 upper-case hex digits of SHA-256 over a fixed label,
// the card's 2-character key and the windows-1250 bytes of the password (at most
// size - 1 characters, trailing blanks not counted). One-way; fixed once for the system.
#pragma once

#include <string>
#include <string_view>

#include "platform/exports/types.hpp"

namespace yeb::ext {

// `size` is the caller's buffer size, `password` the upper-cased password, `mode` is 3 in
// every call of the system (accepted, changes nothing), `key` the card's Ope_Klucz.
std::string Zakoduj_haslo(LONG size, std::string_view password, LONG mode, std::string_view key);

// SILAHASLACLASS: the rule users are told: at least 8 characters, among them a lower-case
// letter, an upper-case letter, a digit and a special character.
class SILAHASLACLASS {
public:
    // 1 when the password does not satisfy the rule, else 0.
    BYTE SPRAWDZSILEHASLA(std::string_view password) const;
};

}  // namespace yeb::ext
