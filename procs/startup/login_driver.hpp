// The login driver: from no connection to an operator logged in on a database, with the
// thread's connection and its isolation in place. It takes over a log-in that a shell
// handed over (platform/ext/tools.hpp), chooses and connects the database, checks it,
// sets up the database session, shows the login window, and makes the thread's
// connection. Results: 0 logged in; 1 a failure; any other the database choice's or the
// login window's, unchanged.
#pragma once

#include <cstddef>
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

// The login subsystem's steps that the driver runs. The login calls the start-up's
// connection procedures through their headers, so the start-up does not include the
// login's: the login hands its steps over when the library is loaded
// (procs/login/login_steps.cpp). Without them the driver logs nobody in and answers 1.
struct LoginSteps {
    // LOGOWANIE_USTALBAZE_PODLACZ: the database chosen and connected, 0 or its code.
    LONG (*choose_database)(std::string name, std::optional<SHORT> silent) = nullptr;
    // Logowanie_UstawSesjeBazy.
    void (*set_up_session)() = nullptr;
    // The login window of the module kind (RodzajAplikacji), with Logowanie_UstalUsera's
    // arguments and results.
    LONG (*log_in)(LONG kind, CString& op, CString& haslo, std::optional<LONG> handed_over,
                   std::optional<LONG> as_mode, std::optional<SHORT> batch) = nullptr;
};
void set_login_steps(const LoginSteps& steps);
LoginSteps login_steps();

}  // namespace yeb::startup
