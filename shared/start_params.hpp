// T_G_INICJALIZUJSYSTEMPARAMS: how a module's start is described to the initialisation
// sequence. An exported type: hosts fill it and pass it by reference, so its layout is
// part of the library's interface. The layout is the natural one of a 64-bit build:
//
//   offset  size  field
//        0     4  MODULY               LONG   module number; -1 = not given (carried, not read)
//        8    16  BAZA_                text reference: address (8), length LONG (4), 4 unused
//       24    16  OPERIDENT_           text reference
//       40    16  HASLO_               text reference
//       56     4  _TRYBAS              LONG   -1 = not given
//       60     4  _LUTWORZWLASNASESJE  LONG   -1 = not given
//       64     2  _LWINIETA            SHORT  -1 (0xFFFF) = not given
//       66     2  _LTRYBWSADOWY        SHORT  -1 (0xFFFF) = not given
//       68    21  reserved             never read nor written here; callers leave it cleared
//   size 96 (alignment 8; bytes 4-7 and 89-95 are padding)
//
// A number that was not given counts as 0: read the group through normalised().
// The field names are the group's own; the leading underscores are kept on purpose.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/exports/types.hpp"

namespace yeb::shared {

// A text the caller owns: `length` bytes at `address`, ending early at a zero byte.
struct TextRef {
    char* address = nullptr;
    LONG length = 0;

    // The text with trailing blanks cut; empty for a null address or a length <= 0.
    std::string text() const {
        if (address == nullptr || length <= 0) return {};
        std::string_view s(address, static_cast<std::size_t>(length));
        s = s.substr(0, s.find('\0'));
        while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
        return std::string(s);
    }
};

struct T_G_INICJALIZUJSYSTEMPARAMS {
    static constexpr std::string_view yeb_export_name = "T_G_INICJALIZUJSYSTEMPARAMS";
    static constexpr LONG kNotGiven = -1;
    static constexpr std::size_t kReservedSize = 21;

    LONG MODULY = kNotGiven;
    TextRef BAZA_;
    TextRef OPERIDENT_;
    TextRef HASLO_;
    LONG _TRYBAS = kNotGiven;
    LONG _LUTWORZWLASNASESJE = kNotGiven;
    SHORT _LWINIETA = kNotGiven;
    SHORT _LTRYBWSADOWY = kNotGiven;
    unsigned char reserved[kReservedSize] = {};
};

static_assert(std::is_standard_layout_v<T_G_INICJALIZUJSYSTEMPARAMS>);
static_assert(sizeof(void*) == 8, "the documented layout is that of a 64-bit build");
static_assert(offsetof(T_G_INICJALIZUJSYSTEMPARAMS, MODULY) == 0);
static_assert(offsetof(T_G_INICJALIZUJSYSTEMPARAMS, BAZA_) == 8);
static_assert(offsetof(T_G_INICJALIZUJSYSTEMPARAMS, OPERIDENT_) == 24);
static_assert(offsetof(T_G_INICJALIZUJSYSTEMPARAMS, HASLO_) == 40);
static_assert(offsetof(T_G_INICJALIZUJSYSTEMPARAMS, _TRYBAS) == 56);
static_assert(offsetof(T_G_INICJALIZUJSYSTEMPARAMS, _LUTWORZWLASNASESJE) == 60);
static_assert(offsetof(T_G_INICJALIZUJSYSTEMPARAMS, _LWINIETA) == 64);
static_assert(offsetof(T_G_INICJALIZUJSYSTEMPARAMS, _LTRYBWSADOWY) == 66);
static_assert(offsetof(T_G_INICJALIZUJSYSTEMPARAMS, reserved) == 68);
static_assert(sizeof(T_G_INICJALIZUJSYSTEMPARAMS) == 96);
static_assert(sizeof(TextRef) == 16);

constexpr LONG given_or_zero(LONG v) { return v == T_G_INICJALIZUJSYSTEMPARAMS::kNotGiven ? 0 : v; }
constexpr SHORT given_or_zero(SHORT v) { return v == T_G_INICJALIZUJSYSTEMPARAMS::kNotGiven ? SHORT{0} : v; }

// A copy the start-up sequence can use as it is: the four switches with "not given" as 0,
// MODULY and the text references as given, the reserved bytes cleared (never read).
constexpr T_G_INICJALIZUJSYSTEMPARAMS normalised(const T_G_INICJALIZUJSYSTEMPARAMS& p) {
    T_G_INICJALIZUJSYSTEMPARAMS n;
    n.MODULY = p.MODULY;
    n.BAZA_ = p.BAZA_;
    n.OPERIDENT_ = p.OPERIDENT_;
    n.HASLO_ = p.HASLO_;
    n._TRYBAS = given_or_zero(p._TRYBAS);
    n._LUTWORZWLASNASESJE = given_or_zero(p._LUTWORZWLASNASESJE);
    n._LWINIETA = given_or_zero(p._LWINIETA);
    n._LTRYBWSADOWY = given_or_zero(p._LTRYBWSADOWY);
    return n;
}

}  // namespace yeb::shared
