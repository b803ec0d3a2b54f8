/*
 * Loads, edits and saves the character positions of a collector's record. The window fills its
 * controls from read_collector_layout, keeps each field's start and end consistent while the user
 * edits, and rebuilds a layout from the controls on completion. That layout is saved only if
 * collector_overlap finds no clash. The mode chooses the registry key, the built-in positions and
 * the captions, while the names of the stored values are the same for both. At start-up the file
 * also registers its window with the workstation settings.
 */
#include "procs/dictionaries/collector_layout.hpp"

#include <algorithm>
#include <charconv>

#include "platform/frame/frame.hpp"
#include "platform/rt/thread.hpp"
#include "platform/store/registry.hpp"
#include "platform/text/fixed.hpp"
#include "platform/ui/window_frame.hpp"
#include "procs/config/number_pictures.hpp"
#include "procs/config/workstation_window.hpp"
#include "procs/exports.hpp"

namespace yeb::dictionaries {

namespace {

constexpr const char* kProcedure = "DefiniujRekordKolektora";
// These are the stems of the registry value names, so changing one makes saved settings
// unreadable. They serve both modes: in mode 2 the field captioned "Osoba" is still stored under
// "DataW". All three arrays share one index.
constexpr std::array<const char*, 5> kNames = {"Kod", "Ilosc", "SN", "DataW", "Polozenie"};
constexpr std::array<const char*, 5> kCaptions = {"EAN", "Ilość", "Cecha", "Data ważności", "Położenie"};
constexpr std::array<const char*, 5> kCaptions2 = {"Etykieta (kod)", "Ilość", "Miejsce", "Osoba", "Uwagi"};

// Keeps the digits and a minus sign standing before them, and drops everything else, so a grouped
// "1 234" reads as 1234. Text without digits gives 0, as does a number too large for LONG, because
// from_chars then leaves v untouched.
LONG number(std::string_view s) {
    std::string digits;
    for (char c : s)
        if ((c >= '0' && c <= '9') || (c == '-' && digits.empty())) digits += c;
    LONG v = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), v);
    return v;
}

// Values that come back empty turn into 0 or an empty fill, and a length of 0 is how
// read_collector_layout recognises a hive without a layout.
CollectorLayout read_hive(const std::string& key, ULONG root) {
    auto get = [&](const std::string& name) { return store::GETFROMREGISTRY(key, name, root); };
    CollectorLayout l;
    l.length = number(get("Dlugosc rekordu"));
    l.no_line_break = number(get("Brak zakonczenia linii"));
    for (std::size_t i = 0; i < 5; ++i) {
        l.fields[i].start = number(get(std::string(kNames[i]) + " start"));
        l.fields[i].end = number(get(std::string(kNames[i]) + " koniec"));
    }
    l.fill = get("Znak wypelniajacy").substr(0, 1);
    return l;
}

// Control names count from 1 and arrays from 0; field_of does the reverse.
std::string field(int i) { return std::to_string(i + 1); }

}  // namespace

std::string collector_key(SHORT mode) { return mode == 2 ? "Software\\YEB\\KolektoryIMT" : "Software\\YEB\\Kolektory"; }

// Positions count from 0 and both ends belong to the field, so {0, 12} is 13 characters wide. One
// position is left free between neighbouring fields, such as 13 between {0, 12} and {14, 23}.
CollectorLayout builtin_collector_layout(SHORT mode) {
    CollectorLayout l;
    if (mode == 2) {
        l.fields = {{{0, 19}, {21, 21}, {23, 43}, {45, 65}, {67, 107}}};
        l.length = 109;
    } else {
        l.fields = {{{0, 12}, {14, 23}, {25, 44}, {46, 54}, {56, 76}}};
        l.length = 100;
    }
    return l;
}

CollectorLayout read_collector_layout(SHORT mode) {
    const std::string key = collector_key(mode);
    CollectorLayout l = read_hive(key, store::HKEY_CURRENT_USER);
    // The second read replaces the first entirely, so values from the two hives are never mixed.
    if (l.length == 0) l = read_hive(key, store::HKEY_LOCAL_MACHINE);
    if (l.length == 0) {
        // The built-in layout would reset the line-break flag to 0, so the value from the
        // machine's hive is carried across.
        const LONG flag = l.no_line_break;
        l = builtin_collector_layout(mode);
        l.no_line_break = flag;
    }
    if (l.fill.empty()) l.fill = ",";
    return l;
}

// Stops at the first value that can't be saved and returns false. Values written before that point
// stay in the registry.
bool write_collector_layout(SHORT mode, const CollectorLayout& l) {
    const std::string key = collector_key(mode);
    auto put = [&](const std::string& name, const std::string& value) {
        return store::SAVEINREGISTRY(key, name, value, store::HKEY_CURRENT_USER) != 0;
    };
    bool ok = put("Dlugosc rekordu", std::to_string(l.length)) &&
              put("Brak zakonczenia linii", std::to_string(l.no_line_break));
    for (std::size_t i = 0; ok && i < 5; ++i)
        ok = put(std::string(kNames[i]) + " start", std::to_string(l.fields[i].start)) &&
             put(std::string(kNames[i]) + " koniec", std::to_string(l.fields[i].end));
    return ok && put("Znak wypelniajacy", l.fill.substr(0, 1));
}

// Testing the ends alone is enough: when one field encloses another, the inner field's ends give
// it away. With {0, 12} and {10, 20}, start 0 is skipped, then end 12 falls within 10 to 20 and
// the result is {0, 1}.
std::pair<int, int> collector_overlap(const CollectorLayout& l) {
    for (int i = 0; i < 5; ++i)
        for (int which = 0; which < 2; ++which) {
            const LONG v = which == 0 ? l.fields[i].start : l.fields[i].end;
            // Zero marks an absent field, and is also a valid first position, so it is never
            // reported as a clash.
            if (v <= 0) continue;
            for (int j = 0; j < 5; ++j)
                if (j != i && v >= l.fields[j].start && v <= l.fields[j].end) return {i, which};
        }
    return {-1, 0};
}

namespace {
// The workstation window's two collector buttons open this window.
const bool g_handed_over = [] {
    // Runs during static initialisation; the constant exists only to trigger it. The settings
    // module gets a callback and so needs no direct call to this window.
    config::set_collector_layout_window([](SHORT mode) { DEFINIUJREKORDKOLEKTORA(mode); });
    return true;
}();
}  // namespace

// GLOBALRESPONSE starts at 0 and becomes 2 if the procedure frame can't be entered; a saved layout
// sets response 1 through the window frame. A missing mode counts as 1, and any value except 2
// behaves like 1.
void DEFINIUJREKORDKOLEKTORA(std::optional<SHORT> mode_arg) {
    rt::GLOBALREQUEST() = 0;
    rt::GLOBALRESPONSE() = 0;
    frame::ProcedureFrame pf(kProcedure);
    if (!pf) {
        rt::GLOBALRESPONSE() = 2;
        return;
    }
    const SHORT mode = mode_arg.value_or(1);
    ui::Window w("Definicja rekordu kolektora", "YEB_PROC$DefiniujRekordKolektora$WINDOW");
    ui::WindowFrame frame(w, kProcedure);
    if (!frame.start()) {
        frame.finish();
        return;
    }
    CollectorLayout l = read_collector_layout(mode);
    const std::string picture = config::USTAWFORMAT("@n14", 0);
    w.add(ui::ControlKind::Sheet, "?Sheet");
    w.add(ui::ControlKind::Tab, "?TabOgolne", "Ogólne", "?Sheet");
    w.add(ui::ControlKind::Prompt, "?DlugoscPrompt", "Długość rekordu:", "?TabOgolne");
    w.add(ui::ControlKind::Entry, "?Dlugosc", {}, "?TabOgolne").with_picture(picture).with_value(std::to_string(l.length));
    const auto& captions = mode == 2 ? kCaptions2 : kCaptions;
    for (int i = 0; i < 5; ++i) {
        // A field is judged by its end, since a start of 0 is legitimate. The position controls of
        // an absent field begin disabled.
        const bool on = l.fields[i].present();
        w.add(ui::ControlKind::Check, "?Pole" + field(i), captions[i], "?TabOgolne").with_value(on ? "1" : "0");
        w.add(ui::ControlKind::Prompt, "?OdPrompt" + field(i), "Od znaku:", "?TabOgolne").enabled = on;
        w.add(ui::ControlKind::Entry, "?Od" + field(i), {}, "?TabOgolne")
            .with_picture(picture)
            .with_value(std::to_string(l.fields[i].start))
            .enabled = on;
        w.add(ui::ControlKind::Prompt, "?DoPrompt" + field(i), "Do znaku:", "?TabOgolne").enabled = on;
        w.add(ui::ControlKind::Entry, "?Do" + field(i), {}, "?TabOgolne")
            .with_picture(picture)
            .with_value(std::to_string(l.fields[i].end))
            .enabled = on;
    }
    w.add(ui::ControlKind::Prompt, "?ZnakPrompt", "Znak wypełniający:", "?TabOgolne");
    w.add(ui::ControlKind::Entry, "?Znak", {}, "?TabOgolne").with_picture("@s1").with_value(l.fill);
    w.add(ui::ControlKind::Check, "?BrakZakonczen", "Brak zakończeń linii", "?TabOgolne")
        .with_value(l.no_line_break == 1 ? "1" : "0");
    w.add(ui::ControlKind::Button, "?Zatwierdz", "Zatwierdź").as_default();
    w.add(ui::ControlKind::Button, "?Anuluj", "Anuluj");

    // Reads through number(), so separators that the picture adds to the shown value do no harm.
    auto value = [&](const std::string& name) { return number(w[name].value); };
    auto set = [&](const std::string& name, LONG v) { w[name].value = std::to_string(v); };
    auto layout = [&] {
        CollectorLayout out;
        out.length = value("?Dlugosc");
        out.no_line_break = w["?BrakZakonczen"].value == "1" ? 1 : 0;
        for (int i = 0; i < 5; ++i) out.fields[i] = {value("?Od" + field(i)), value("?Do" + field(i))};
        out.fill = w["?Znak"].value.substr(0, 1);
        if (out.fill.empty()) out.fill = ",";
        return out;
    };
    // Gives the 0-based field index, or -1 for another control. The exact length check keeps
    // "?OdPrompt1" from matching "?Od"; "?Od3" gives 2.
    auto field_of = [](const std::string& control, const char* prefix) {
        const std::string p = prefix;
        if (control.size() != p.size() + 1 || !ui::same_name(control.substr(0, p.size()), p)) return -1;
        const int i = control.back() - '1';
        return i >= 0 && i < 5 ? i : -1;
    };

    if (frame.open()) {
        while (ui::Event* ev = frame.accept()) {
            // Saving happens on this event, not on the button press, which only starts validation.
            if (ev->kind == ui::EventKind::Completed) {
                const CollectorLayout now = layout();
                const auto [i, which] = collector_overlap(now);
                // On a clash nothing is written; the cursor goes to the offending start or end and
                // the window stays open.
                if (i >= 0) {
                    w.select((which == 0 ? "?Od" : "?Do") + field(i));
                    continue;
                }
                // If saving fails the window also stays open, with the entered values intact.
                if (write_collector_layout(mode, now)) {
                    frame.set_response(1);
                    w.close();
                }
                continue;
            }
            if (ev->kind != ui::EventKind::Accepted) continue;
            const std::string& c = ev->control;
            if (ui::same_name(c, "?Zatwierdz")) {
                w.validate_all();
            } else if (ui::same_name(c, "?Anuluj")) {
                w.close();
            } else if (const int i = field_of(c, "?Pole"); i >= 0) {
                // Unticking zeroes both positions, which is what marks a field absent.
                const bool on = w[c].value == "1";
                if (!on) {
                    set("?Od" + field(i), 0);
                    set("?Do" + field(i), 0);
                } else if (value("?Od" + field(i)) == 0 && value("?Do" + field(i)) == 0) {
                    // A newly ticked field starts two past the highest end among the others,
                    // leaving one free position, and is one character wide. With the built-in
                    // first layout, re-ticking the fifth field finds 54 and gives 56.
                    LONG highest = 0;
                    for (int j = 0; j < 5; ++j)
                        if (j != i) highest = std::max(highest, value("?Do" + field(j)));
                    set("?Od" + field(i), highest + 2);
                    set("?Do" + field(i), highest + 2);
                }
                for (const char* p : {"?OdPrompt", "?Od", "?DoPrompt", "?Do"}) w[p + field(i)].enabled = on;
            } else if (const int s = field_of(c, "?Od"); s >= 0) {
                // Keeps the range from turning inside out by moving the other end: a start of 30
                // against an end of 23 pulls the end to 30, and an end typed below the start pulls
                // the start down.
                if (value(c) >= value("?Do" + field(s))) set("?Do" + field(s), value(c));
            } else if (const int e = field_of(c, "?Do"); e >= 0) {
                if (value("?Od" + field(e)) >= value(c)) set("?Od" + field(e), value(c));
            }
        }
    }
    frame.finish();
}

}  // namespace yeb::dictionaries

YEB_PROC_EXPORT("DEFINIUJREKORDKOLEKTORA@FOS", yeb::dictionaries::DEFINIUJREKORDKOLEKTORA)
