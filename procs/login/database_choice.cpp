/*
 * Settles which database the module works with and keeps its name and connection text in the
 * configuration group. LOGOWANIE_USTALBAZE respects a choice already made; otherwise it works out
 * a name from its argument, the command line and the database collection, and shows a list when
 * that name leads to no connection text and silence was not asked for. LOGOWANIE_USTALBAZE_PODLACZ
 * runs it first, then opens the system table of the chosen database and checks the sort order.
 */
#include "platform/db/session.hpp"
#include "platform/dictionary/system_tables.hpp"
#include "platform/ext/database_collection.hpp"
#include "platform/frame/frame.hpp"
#include "platform/rt/command_line.hpp"
#include "platform/rt/globals.hpp"
#include "platform/store/settings.hpp"
#include "platform/text/fixed.hpp"
#include "platform/ui/window_frame.hpp"
#include "procs/exports.hpp"
#include "procs/login/login.hpp"
#include "procs/login/neighbours.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::login {

namespace {

constexpr const char* kProcedure = "Logowanie_UstalBaze";

// The connection text must be in the group before set_connection_str is called. The name goes in
// last, because a name in the group is what LOGOWANIE_USTALBAZE takes as a finished choice.
void apply_database(const std::string& name, const std::string& connection_text) {
    rt::LOKALNY_KATALOG.set("");
    shared::Grupa_konfiguracji::update(
        [&](shared::Grupa_konfiguracji& g) { g.PolaczenieBazy.Zrodlo = connection_text; });
    neighbours().set_connection_str();
    shared::Grupa_konfiguracji::update([&](shared::Grupa_konfiguracji& g) { g.PolaczenieBazy.NazwaBazy = name; });
}

// Empty parts are kept, so row numbers agree with positions in the text: "A||B" gives three names,
// and an empty text gives one empty name.
std::vector<std::string> split_names(const std::string& names) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (true) {
        std::size_t bar = names.find('|', at);
        out.push_back(names.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
        if (bar == std::string::npos) break;
        at = bar + 1;
    }
    return out;
}

// The window "Wybór bazy": Chosen when a database was applied.
DatabaseChoice choose_in_window(ui::WindowFrame& frame, const std::string& names, LONG position) {
    ui::Window& w = frame.window();
    w.add(ui::ControlKind::Sheet, "?CurrentTab");
    w.add(ui::ControlKind::Tab, "?TabOgolne", "Ogólne", "?CurrentTab");
    w.add(ui::ControlKind::Prompt, "?WybierzPrompt", "Wybierz bazę:", "?TabOgolne");
    ui::Control& list = w.add(ui::ControlKind::List, "?wybrana_baza", "", "?TabOgolne").with_columns({{"", 1, 40}});
    std::vector<ui::ListRow> rows;
    for (auto& n : split_names(names)) rows.push_back(ui::ListRow{{n}, {}});
    list.set_rows(std::move(rows));
    // Positions count from 1, and one outside the list falls back to the first row: with three
    // rows, both 0 and 4 give 1.
    list.selected = position >= 1 && position <= list.row_count() ? position : 1;
    w.add(ui::ControlKind::Button, "?AcceptButton", "Zatwierdź").as_default();
    w.add(ui::ControlKind::Button, "?Cancel", "Zamknij okno");

    DatabaseChoice result = DatabaseChoice::NotChosen;
    if (!frame.open()) return result;
    bool opened = false;
    while (ui::Event* ev = frame.accept()) {
        switch (ev->kind) {
        case ui::EventKind::OpenWindow:
            opened = true;
            w.select("?wybrana_baza");
            break;
        case ui::EventKind::NewSelection:
            // Until OpenWindow has arrived a change of row is refused, so the row set above stays.
            if (!opened) w.refuse();
            break;
        case ui::EventKind::Rejected:
            w.beep();
            w.select(ev->control);
            break;
        case ui::EventKind::Accepted:
            if (ui::same_name(ev->control, "?AcceptButton")) w.validate_all();
            else if (ui::same_name(ev->control, "?Cancel")) w.close();
            break;
        case ui::EventKind::Completed: {
            const ui::ListRow* row = w["?wybrana_baza"].highlighted();
            const std::string name = row ? std::string(text::clip(row->field(1))) : std::string();
            // No highlighted row, an empty name and a name without connection text end alike: the
            // window closes and the result stays NotChosen.
            const std::string conn = name.empty() ? std::string() : ext::KOLEKCJABAZ_POBIERZ(name);
            if (!conn.empty()) {
                apply_database(name, conn);
                result = DatabaseChoice::Chosen;
                frame.set_response(1);
            }
            w.close();
            break;
        }
        default:
            break;
        }
    }
    return result;
}

}  // namespace

LONG LOGOWANIE_USTALBAZE(std::string name, std::optional<SHORT> silent_arg) {
    // Any value but 0 keeps the window closed: a missing name then returns NoName and one without
    // connection text returns UnknownName.
    const SHORT silent = silent_arg.value_or(0);
    frame::ProcedureFrame pf(kProcedure);
    if (!pf) return static_cast<LONG>(DatabaseChoice::NotChosen);
    DatabaseChoice result = DatabaseChoice::NotChosen;
    const std::string app = rt::APPLICATIONID.get();
    // Read at the start and written back at the end, unchanged.
    const std::string stara = store::GETCONFIGW(app, "Logowanie_UstalBaze", "Stara_baza", 20);

    ui::Window w("Wybór bazy", "YEB_PROC$LOGOWANIE_USTALBAZE");
    ui::WindowFrame frame(w, kProcedure);
    if (frame.start()) {
        // A database already in the group ends the search, and neither the argument nor the
        // command line is looked at.
        const bool chosen = shared::Grupa_konfiguracji::read(
            [](const shared::Grupa_konfiguracji& g) { return !g.PolaczenieBazy.NazwaBazy.empty(); });
        if (chosen) {
            result = DatabaseChoice::Chosen;
        } else {
            std::string chosen_name = rt::command_parameter("BAZA");
            // A name passed by the caller goes before the BAZA parameter.
            if (!text::clip(name).empty()) chosen_name = std::string(text::clip(name));
            std::string names;
            LONG position = 0;
            ext::KOLEKCJABAZ_NAZWY(names, position);
            // With no name given and no question wanted, the collection's own position decides:
            // "A|B|C" with position 2 gives "B".
            if (text::clip(chosen_name).empty() && ext::KOLEKCJABAZ_CZYPYTAC() == 0)
                chosen_name = ext::GETITEMN(names, "|", position);
            // Without a bar the collection holds at most one name, and that one replaces whatever
            // was asked for.
            if (names.find('|') == std::string::npos) chosen_name = std::string(text::clip(names));
            chosen_name = std::string(text::clip(chosen_name));

            bool decided = false;
            if (!chosen_name.empty()) {
                const std::string conn = ext::KOLEKCJABAZ_POBIERZ(chosen_name);
                // When this text is empty and silence was not asked for, the choice stays
                // undecided and passes to the window.
                if (!conn.empty()) {
                    apply_database(chosen_name, conn);
                    result = DatabaseChoice::Chosen;
                    decided = true;
                } else if (silent != 0) {
                    result = DatabaseChoice::UnknownName;
                    decided = true;
                }
            } else if (silent != 0) {
                result = DatabaseChoice::NoName;
                decided = true;
            }
            // An empty collection gives nothing to list, so the result stays NotChosen without a
            // window.
            if (!decided && !text::clip(names).empty()) result = choose_in_window(frame, names, position);
        }
        if (result == DatabaseChoice::Chosen) frame.set_response(1);
    }
    frame.finish();
    store::PUTCONFIGW(app, "Logowanie_UstalBaze", "Stara_baza", 20, stara);
    return static_cast<LONG>(result);
}

LONG LOGOWANIE_USTALBAZE_PODLACZ(std::string name, std::optional<SHORT> silent) {
    const LONG code = LOGOWANIE_USTALBAZE(std::move(name), SHORT{silent.value_or(0)});
    if (code != static_cast<LONG>(DatabaseChoice::Chosen)) return code;
    auto& sys = db::thread_table<dict::SystemYebRec>();
    // Closed first, so that CHECKOPEN opens the table in the database just chosen and not in an
    // earlier one.
    sys.close();
    db::use_counter<dict::SystemYebRec>() = 1;
    // The sort order is checked once the table has opened; a failure of either turns the answer
    // into NotChosen.
    if (db::CHECKOPEN(rt::LOKALNY_KATALOG.get(), sys) != 0 || neighbours().check_sort_order() == 0)
        return static_cast<LONG>(DatabaseChoice::NotChosen);
    // Comes after both checks, so no company id is read from a database that failed them.
    neighbours().read_company_id();
    return static_cast<LONG>(DatabaseChoice::Chosen);
}

}  // namespace yeb::login

YEB_PROC_EXPORT("LOGOWANIE_USTALBAZE@FSBOS", yeb::login::LOGOWANIE_USTALBAZE)
YEB_PROC_EXPORT("LOGOWANIE_USTALBAZE_PODLACZ@FSBOS", yeb::login::LOGOWANIE_USTALBAZE_PODLACZ)
