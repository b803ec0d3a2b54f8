/*
 * Encodes an old-format operator password into a fixed-length digest and, separately, checks a new
 * password against the strength rule. Neither keeps state.
 */
#include "platform/ext/legacy_password.hpp"

#include "platform/os/bytes.hpp"
#include "platform/os/crypto.hpp"
#include "platform/text/cp1250.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/polish.hpp"
#include "platform/text/utf8.hpp"

namespace yeb::ext {

std::string Zakoduj_haslo(LONG size, std::string_view password, LONG /*mode*/, std::string_view key) {
    // One place of the buffer is left out: size 9 keeps 8 characters, while size 1 or less keeps
    // none.
    std::string pw = text::cut(password, size > 1 ? static_cast<std::size_t>(size - 1) : 0);
    pw = std::string(text::clip(pw));
    // A character the code page lacks keeps its UTF-8 bytes: the stored form stays one-way.
    std::string bytes = text::utf8_to_cp1250(pw).value_or(pw);
    std::string data = "YEB-ZH1|";
    data += text::cut(key, 2);
    data += '|';
    data += bytes;
    auto d = os::sha256(data);
    return os::to_hex(d, true);
}

BYTE SILAHASLACLASS::SPRAWDZSILEHASLA(std::string_view password) const {
    std::string_view pw = text::clip(password);
    bool lower = false, upper = false, digit = false, special = false;
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < pw.size();) {
        // next_char moves pos past a whole character, so n counts characters, not bytes: a Polish
        // letter counts once.
        const char32_t c = text::next_char(pw, pos);
        ++n;
        if (c >= '0' && c <= '9') digit = true;
        else if (text::upper_char(c) != c) lower = true;
        else if (text::lower_char(c) != c) upper = true;
        else special = true;
    }
    // "Abcdef1!" has 8 characters of all four kinds and gives 0; "abcdef1!" lacks an upper-case
    // letter and gives 1.
    return (n >= 8 && lower && upper && digit && special) ? 0 : 1;
}

}  // namespace yeb::ext
