/*
 * Drives the cash drawer and the customer display through the back-end in force. Each exported
 * procedure takes the state lock first and keeps it to the end, because both the gate and the
 * layout read shared state. When the gate refuses, the procedure returns silently. The layout
 * functions touch no state: they turn a kind, a width and ready texts into three lines, which are
 * cut once more before they are sent.
 */
#include "fiscal/drawer_display.hpp"

#include "fiscal/exports.hpp"
#include "fiscal/fiscal.hpp"
#include "fiscal/number_text.hpp"
#include "fiscal/state.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/utf8.hpp"
#include "procs/startup/database_checks.hpp"

namespace yeb::fis {
namespace {

constexpr std::size_t kLine = 50;

// Outside a receipt, with the printer active.
bool may_use() {
    const StanBibliotekiFiskalnej& s = state();
    return s.DrukarkaAktywna != 0 && s.StanSterownika <= 100;
}

std::size_t chars(std::string_view s) { return text::char_count(s); }

void show(const DisplayLines& l) {
    backend().show_on_display(text::cut(l[0], kLine), text::cut(l[1], kLine),
                              text::cut(l[2], kLine));
}

}  // namespace

DisplayLines welcome_lines(int kind, std::string_view version) {
    const std::string v(version);
    switch (kind) {
    case 1: return {"Yeb-QZ", "", ""};
    case 2: return {"Yeb-QZ wersja " + v, "", ""};
    case 3: return {"Yeb-QZ", "wersja " + v, ""};
    default: return {"", "", ""};
    }
}

DisplayLines item_lines(bool text_display, int kind, int width, std::string_view name,
                        std::string_view quantity, std::string_view price) {
    // A negative width becomes 0 before the unsigned conversion, which would otherwise turn it
    // into a huge one.
    const std::size_t w = static_cast<std::size_t>(width < 0 ? 0 : width);
    DisplayLines l;
    if (!text_display) {
        // Without a text display the kind is not looked at: the price alone goes out, set to the
        // right.
        l[0] = text::right(price, w);
        return l;
    }
    switch (kind) {
    case 1: {
        const std::string p(text::clip(price));
        const long room = static_cast<long>(w) - static_cast<long>(chars(p));
        // The name needs at least four characters beside the price. With width 20 and price
        // "12.50" the room is 15, so up to 14 characters of name, a blank and the price fill the
        // line. With width 9 the room is 4 and the price stands alone.
        l[0] = room > 4 ? text::cut(name, static_cast<std::size_t>(room - 1)) + " " + p : text::right(price, w);
        break;
    }
    case 2: {
        l[0] = text::cut(name, w);
        const std::string q = std::string(quantity) + " x " + std::string(price);
        // A product that exactly fills the width still fits: at width 10, "10 x 12.50" is shown
        // whole, while "100 x 12.50" gives way to the price.
        l[1] = chars(q) > w ? text::right(price, w) : text::right(q, w);
        break;
    }
    case 3: {
        l[0] = text::cut(name, w);
        const std::string q = std::string(quantity) + " x";
        l[1] = chars(q) > w ? text::left(quantity, w) : text::left(q, w);
        l[2] = text::right(price, w);
        break;
    }
    default:
        break;
    }
    return l;
}

void DF_OTWORZ_SZUFLADE(std::optional<BYTE> drawer) {
    auto lock = lock_state();
    if (!may_use()) return;
    backend().open_drawer(drawer);
}

void DF_POKAZ_POWITANIE() {
    auto lock = lock_state();
    if (!may_use() || !backend().has_display()) return;
    const std::string version(text::clip(text::cut(startup::POBIERZWERSJEPROGRAMU().major, 10)));
    const StanBibliotekiFiskalnej& s = state();
    if (s.WyswietlaczTekstowy == 0) return;
    show(welcome_lines(s.RodzajWyswietlacza, version));
}

void ex_df_pokaz_pozycje(CString& name, REAL quantity, REAL price) {
    auto lock = lock_state();
    if (!may_use() || !backend().has_display()) return;
    const StanBibliotekiFiskalnej& s = state();
    show(item_lines(s.WyswietlaczTekstowy != 0, s.RodzajWyswietlacza, s.SzerokoscWyswietlacza, name,
                    number_text(quantity), number_text(price)));
}

}  // namespace yeb::fis

YEB_FIS_EXPORT("DF_OTWORZ_SZUFLADE@FOUC", yeb::fis::DF_OTWORZ_SZUFLADE)
YEB_FIS_EXPORT("DF_POKAZ_POWITANIE@F", yeb::fis::DF_POKAZ_POWITANIE)
YEB_FIS_EXPORT_PLAIN("ex_df_pokaz_pozycje", "RSCDD", yeb::fis::ex_df_pokaz_pozycje)
