// Transaction control for a program that drives the system through its programming
// interface: a named transaction on the module's connection, commit, roll back and the
// open test, each only while the module's session row is open.
#pragma once

#include <string>

#include "platform/exports/types.hpp"

namespace yeb::dictionaries {

// The control group as the caller passes it: 264 bytes copied in and out whole.
struct ApiTransakcjaGrupa {
    LONG Akcja = 0;      // 0 start, 1 commit, 2 roll back, 3 ask
    LONG Aktywna = 0;    // out, action 3: 1 a transaction is open
    std::string Token;   // out, action 0: the bind token (CSTRING(256))
    static constexpr std::size_t kSize = 264;
    static ApiTransakcjaGrupa from_bytes(const std::string& s);
    std::string to_bytes(std::size_t size = kSize) const;
};

enum ApiTransakcjaWynik : LONG {
    kApiSesjaZamknieta = 61,  // no such session row or it is closed
    kApiBrakTransakcji = -1,  // commit or roll back with none open
    kApiBrakTokenu = -2,      // started, but no bind token could be had
};

LONG APITRANSAKCJA(LONG session, std::string& group);

}  // namespace yeb::dictionaries
