// The configuration library as this installation ships it: the operator picker (the
// operators of the company, marked and chosen) and the operator editor (the surname of the
// card in the calling thread's OpeKarty buffer). The ERP's own configuration module
// replaces it where it is installed.
#include <cstdint>
#include <set>

#include "platform/db/session.hpp"
#include "platform/db/table.hpp"
#include "platform/dictionary/operators_tables.hpp"
#include "platform/ext/konf.hpp"
#include "platform/rt/thread.hpp"
#include "platform/ui/window_frame.hpp"
#include "shared/tgid.hpp"

namespace {

using namespace yeb;

// Shows the operators and, on confirmation, replaces marked->rows with the chosen ones and sets
// response 1. Cancelling leaves `marked` as the caller passed it.
void pick(ext::ZAZNACZONEQUEUE* marked) {
    ui::Window w("Lista operatorów", "YEB_KONF$StaLista$WINDOW");
    ui::WindowFrame frame(w, "StaLista");
    if (!frame.start()) {
        frame.finish();
        return;
    }
    auto& list = w.add(ui::ControlKind::List, "?Lista")
                     .with_columns({{"Nazwa", 1, 8}, {"Opis", 2, 30}})
                     .with_multi();
    w.add(ui::ControlKind::Button, "?Wybierz", "Wybierz").as_default();
    w.add(ui::ControlKind::Button, "?Anuluj", "Anuluj");
    // Runs parallel to `rows`: the list counts rows from 1, so row n belongs to numbers[n - 1].
    // Both vectors must grow together.
    std::vector<std::int32_t> numbers;
    std::vector<ui::ListRow> rows;
    if (auto* t = db::open_table<dict::OpeKartyRec>()) {
        const auto saved = t->save_state();  // the caller's buffer stays as it was
        db::View<dict::OpeKartyRec> v(*t, 1);
        if (v.open() && v.first()) {
            do {
                rows.push_back({{t->rec.Ope_Ident, t->rec.Ope_Nazwisko}, {}});
                numbers.push_back(t->rec.Ope_GIDNumer);
            } while (v.next());
        }
        t->restore_state(saved);
    }
    // If the table or view cannot be opened, the list is simply empty and the window still
    // appears.
    list.set_rows(std::move(rows));
    if (frame.open()) {
        while (ui::Event* ev = frame.accept()) {
            if (ev->kind != ui::EventKind::Accepted) continue;
            if (ui::same_name(ev->control, "?Anuluj")) {
                w.close();
            } else if (ui::same_name(ev->control, "?Wybierz") || ui::same_name(ev->control, "?Lista")) {
                auto& l = w["?Lista"];
                std::set<int> chosen = l.marks;
                // With nothing marked, the highlighted row counts as the choice; 0 means no row is
                // highlighted, and the result is then an empty list.
                if (chosen.empty() && l.selected > 0) chosen.insert(l.selected);
                if (marked != nullptr) {
                    marked->rows.clear();
                    // With numbers {10, 20, 35} and rows 1 and 3 chosen, operators 10 and 35 are
                    // returned. The range check keeps a row number outside the list from indexing
                    // past the vector.
                    for (int n : chosen)
                        if (n >= 1 && n <= static_cast<int>(numbers.size()))
                            marked->rows.push_back(shared::TGID{128, 0, numbers[n - 1], 0}.to_string());
                }
                frame.set_response(1);
                w.close();
            }
        }
    }
    frame.finish();
}

// Edits the operator whose record lies in the calling thread's buffer, so the caller must have
// read that card beforehand. Only the surname can change; the identifier is shown read-only.
void edit() {
    auto& card = db::thread_table<dict::OpeKartyRec>();
    // A copy, because the buffer itself is cleared and read again on saving, and the operator's
    // number must survive that.
    dict::OpeKartyRec rec = card.rec;
    ui::Window w("Karta operatora", "YEB_KONF$OpeEdycja$WINDOW");
    ui::WindowFrame frame(w, "OpeEdycja");
    if (!frame.start()) {
        frame.finish();
        return;
    }
    w.add(ui::ControlKind::Entry, "?Ope:Ident").with_value(rec.Ope_Ident).read_only = true;
    w.add(ui::ControlKind::Entry, "?Ope:Nazwisko").with_picture("@s30").with_value(rec.Ope_Nazwisko);
    w.add(ui::ControlKind::Button, "?Zapisz", "Zapisz").as_default();
    w.add(ui::ControlKind::Button, "?Anuluj", "Anuluj");
    if (frame.open()) {
        while (ui::Event* ev = frame.accept()) {
            if (ev->kind != ui::EventKind::Accepted) continue;
            if (ui::same_name(ev->control, "?Anuluj")) {
                w.close();
            } else if (ui::same_name(ev->control, "?Zapisz")) {
                // The row is fetched afresh by its number and only the surname is replaced, so the
                // other fields are written back as they stand in the database now, not as they
                // were when the window opened.
                card.clear();
                card.rec.Ope_GIDNumer = rec.Ope_GIDNumer;
                if (card.get(0)) {
                    card.rec.Ope_Nazwisko = w["?Ope:Nazwisko"].value;
                    // Response 1 is set only after a successful write. If the row is gone or the
                    // write fails, the window closes without it.
                    if (card.put()) frame.set_response(1);
                }
                w.close();
            }
        }
    }
    frame.finish();
}

}  // namespace

// The exported name must equal what elf_symbol makes of kPickerProcedure, and extern "C" keeps it
// unmangled so that dlsym finds it. Exceptions stop here and become GLOBALRESPONSE 2, as the
// caller knows this only as a plain function pointer.
extern "C" __attribute__((visibility("default"))) void STALISTA_F15ZAZNACZONEQUEUE(yeb::ext::ZAZNACZONEQUEUE* marked) {
    try {
        pick(marked);
    } catch (...) {
        yeb::rt::GLOBALRESPONSE() = 2;
    }
}

// Matches kEditorProcedure in the same way. call_operator_editor returns 0 once this has run, even
// after an exception, so a failure inside shows only in GLOBALRESPONSE.
extern "C" __attribute__((visibility("default"))) void OPEEDYCJA_F() {
    try {
        edit();
    } catch (...) {
        yeb::rt::GLOBALRESPONSE() = 2;
    }
}
