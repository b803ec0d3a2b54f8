// Process-wide values of the common library. Texts are read and written under a lock;
// numbers are atomics. The typed password is kept in memory only and wiped at close.
#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/exports/types.hpp"

namespace yeb::rt {

class GuardedText {
public:
    constexpr GuardedText() = default;
    std::string get() const {
        std::lock_guard lock(mu_);
        return value_;
    }
    void set(std::string_view v) {
        std::lock_guard lock(mu_);
        value_.assign(v);
    }

private:
    mutable std::mutex mu_;
    std::string value_;
};

// A secret of at most 64 characters; wipe() overwrites the memory that held it.
class SecretText {
public:
    static constexpr std::size_t kMaxChars = 64;
    constexpr SecretText() = default;
    ~SecretText() { wipe(); }
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;

    void set(std::string_view v);  // cut to 64 characters
    std::string get() const;
    bool empty() const;
    void wipe();

private:
    mutable std::mutex mu_;
    std::array<char, kMaxChars * 4> buf_{};
    std::size_t len_ = 0;
};

extern GuardedText LOKALNY_KATALOG;  // the local folder of the tables
extern GuardedText LOKALNA_FIRMA;    // the local company text
extern GuardedText APPLICATIONID;    // the running application's id
extern SecretText G_SOPEPASS;        // the password as typed at the last log-in
extern std::atomic<BYTE> QZAPIACTIVE;          // programming-interface mode: no windows
extern std::atomic<LONG> G_OTWARTEOKNOYEBERR;  // non-zero while a message window is open
extern std::atomic<LONG> LQZMAINTHREAD;        // the main thread's number, 0 until known
extern std::atomic<LONG> G_KALVORSPID;         // server process id of the main connection
extern std::atomic<double> G_WSP_WSPSKALUJACYKONTROLKI;  // the control scaling factor the program runs with (1 = 100 %)

BYTE GETQZAPIACTIVE();

// Wipes what must not outlive the session (the system close calls it).
void wipe_secrets();

}  // namespace yeb::rt
