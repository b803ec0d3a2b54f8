/*
 * Turns passwords into their stored forms and compares a typed one with an operator card. Two card
 * formats live side by side: a card with a password date holds a SHA-256 digest in hex, one with
 * date 0 holds the older keyed form made from upper-case text. PorownajHaslo picks the format, and
 * KONTROLA_AS_CFG finds the card by ident before calling it. ZAKODUJHASLO and ODKODUJHASLO are a
 * separate, reversible pair that the comparison does not use.
 */
#include <algorithm>

#include "platform/db/session.hpp"
#include "platform/dictionary/operators_tables.hpp"
#include "platform/ext/legacy_password.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/os/crypto.hpp"
#include "platform/os/error.hpp"
#include "platform/text/cp1250.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/polish.hpp"
#include "platform/text/utf8.hpp"
#include "procs/dictionaries/hex.hpp"
#include "procs/exports.hpp"
#include "procs/login/login.hpp"

namespace yeb::login {

namespace {

constexpr std::size_t kDigestInputBytes = 64;
constexpr std::size_t kEncoderChars = 50;
constexpr std::size_t kDecoderChars = 100;
constexpr std::size_t kEncoderWidth = 100;

// The stage text brings the opening bracket and this function adds the closing one after the hex
// code.
void report_digest_failure(const char* stage, int code) {
    msg::YEBERR(2861, std::string(stage) + dictionaries::QZHEX(static_cast<LONG>(code)) + ")");
}

}  // namespace

// Hashes the windows-1250 bytes up to the first NUL, at most 64 of them, and returns 64 hex digits
// for the 32 digest bytes. An empty result means failure, either text that cannot be converted or
// a digest error, and callers must not take it for a stored form.
std::string ZAKODUJHASLOSHA256(std::string password) {
    auto bytes = text::utf8_to_cp1250(password);
    if (!bytes) return {};
    std::string input = bytes->substr(0, bytes->find('\0'));
    if (input.size() > kDigestInputBytes) input.resize(kDigestInputBytes);
    try {
        const os::Sha256Digest d = os::sha256(std::string_view(input));
        std::string hex;
        hex.reserve(64);
        for (std::uint8_t b : d) hex += dictionaries::QZBHEX(b);
        return hex;
    } catch (const os::OsError& e) {
        report_digest_failure("Bład ustawienia obiektu szyfrującego (", e.code());
    } catch (const std::exception&) {
        report_digest_failure("Bład ustalenia algorytmu szyfrowania (", 0);
    }
    return {};
}

// Each character becomes one byte and then two hex digits, so the 50 characters allowed fill
// exactly the width of 100. A character outside windows-1250 is encoded as a question mark.
std::string ZAKODUJHASLO(std::string text_in) {
    std::string t = text::cut(text::clip(text_in), kEncoderChars);
    std::string out;
    for (std::size_t pos = 0; pos < t.size();) {
        const int b = text::cp1250_byte(text::next_char(t, pos));
        const auto c = static_cast<unsigned char>(b < 0 ? '?' : b);
        const auto e = static_cast<unsigned char>((c ^ kEncoderMask) + kEncoderAddend);
        out += dictionaries::QZBHEX(e);
    }
    return text::pad(out, kEncoderWidth);
}

std::string ODKODUJHASLO(std::string hex) {
    std::string_view h = text::clip(hex);
    const std::size_t n = std::min(h.size() / 2, kDecoderChars);
    // Expects upper-case hex digits: 'A' is 65 - 55 = 10, so "4A" gives 16 * 4 + 10 = 74.
    auto value = [](char ch) { return static_cast<unsigned char>(ch) <= '9' ? ch - 48 : ch - 55; };
    std::string bytes;
    for (std::size_t k = 0; k < n; ++k) {
        const auto b = static_cast<unsigned char>((16 * value(h[2 * k]) + value(h[2 * k + 1])) & 0xFF);
        // Undoes the encoder in reverse order, first the addition and then the XOR; the cast wraps
        // the difference to one byte.
        bytes += static_cast<char>(static_cast<unsigned char>(b - kEncoderAddend) ^ kEncoderMask);
    }
    return text::pad(text::cp1250_to_utf8(bytes), kEncoderWidth);
}

// For a card of the older format the caller's password is replaced by its upper-case form, even
// when the comparison fails.
bool PorownajHaslo(std::string& password, std::size_t buffer_size, const dict::OpeKartyRec& card) {
    std::string stored;
    if (card.Ope_DataHasla != 0) {
        stored = ZAKODUJHASLOSHA256(password);
    } else {
        password = text::upper(password);
        stored = text::cut(ext::Zakoduj_haslo(static_cast<LONG>(buffer_size), password, 3, card.Ope_Klucz), 64);
    }
    // An empty stored form is a failed digest: it never matches, not even an empty card.
    return !stored.empty() && text::equal_clipped(stored, card.Ope_Haslo);
}

bool PorownajHaslo(std::string& password, std::size_t buffer_size) {
    return PorownajHaslo(password, buffer_size, db::thread_table<dict::OpeKartyRec>().rec);
}

// Returns 1 for a match and 0 for everything else: a refused frame, a table that does not open, an
// unknown ident or a wrong password.
LONG KONTROLA_AS_CFG(CString& ident, CString& password) {
    frame::ProcedureFrame f("Kontrola_As_Cfg");
    if (!f) return 0;
    auto& t = db::thread_table<dict::OpeKartyRec>();
    if (db::open_table<dict::OpeKartyRec>() == nullptr) return 0;
    t.clear();
    t.rec.Ope_Ident = text::cut(ident.substr(0, ident.find('\0')), 8);
    if (!t.get(1)) return 0;
    std::string buf(password);
    // The size counts the closing NUL as well.
    const bool match = PorownajHaslo(buf, password.size() + 1, t.rec);
    static_cast<std::string&>(password) = buf;
    return match ? 1 : 0;
}

}  // namespace yeb::login

YEB_PROC_EXPORT("ZAKODUJHASLOSHA256@FSB", yeb::login::ZAKODUJHASLOSHA256)
YEB_PROC_EXPORT("ZAKODUJHASLO@FSB", yeb::login::ZAKODUJHASLO)
YEB_PROC_EXPORT("ODKODUJHASLO@FSB", yeb::login::ODKODUJHASLO)
YEB_PROC_EXPORT("KONTROLA_AS_CFG@FRSCRSC", yeb::login::KONTROLA_AS_CFG)
