// The login driver: from no connection to an operator logged in on a database, with the
// thread's connection and its isolation in place. It takes over a log-in that a shell
// handed over (platform/ext/tools.hpp), chooses and connects the database, checks it,
// sets up the database session, shows the login window, and makes the thread's
// connection. Results: 0 logged in; 1 a failure; any other the database choice's or the
// login window's, unchanged.
#pragma once

#include <optional>
#include <string>

#include "platform/exports/types.hpp"

namespace yeb::startup {

// The caller's text buffers with their sizes (characters they hold).
struct LoginBuffers {
    std::string* baza = nullptr;
    std::size_t baza_size = 254;
    std::string* op = nullptr;
    std::size_t op_size = 254;
    std::string* haslo = nullptr;
    std::size_t haslo_size = 254;
};

LONG Obsluga_logowania(const LoginBuffers& b, LONG trybAS, LONG utworzWlasnaSesje, SHORT trybWsadowy);
LONG OBSLUGA_LOGOWANIA(CString* baza, CString* op, CString* haslo, std::optional<LONG> trybAS,
                       std::optional<LONG> utworzWlasnaSesje, std::optional<SHORT> trybWsadowy);

// The shell hand-over key: "YEBQZSHELLMSSQL" + version + "." + build + ":" + session.
std::string shell_handover_key();

}  // namespace yeb::startup
