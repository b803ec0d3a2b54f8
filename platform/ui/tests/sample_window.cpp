/*
 * Builds a two-tab window, drives it through WindowFrame and reports what happened as a Result.
 * The accept loop turns each event into a line of text before acting on it, so a refused tab
 * change is recorded too. An accepted run goes from ?OK or ?Lista through validate_all, which
 * sends the entries again as validating Accepted events, to Completed, where the values are copied
 * out. The result stays 1 unless Completed is reached.
 */
#include "platform/ui/tests/sample_window.hpp"

#include "platform/ui/dialogs.hpp"
#include "platform/ui/window_frame.hpp"

namespace yeb::ui::sample {

Result run() {
    Result r;
    Window w(kTitle, "SAMPLE$WINDOW");
    w.add(ControlKind::Sheet, "?CurrentTab");
    w.add(ControlKind::Tab, "?TabDane", "Dane", "?CurrentTab");
    w.add(ControlKind::Prompt, "?NazwaPrompt", "&Nazwa:", "?TabDane");
    w.add(ControlKind::Entry, "?Nazwa", "", "?TabDane").with_max(20).with_hint("Nazwa pozycji");
    w.add(ControlKind::Prompt, "?KodPrompt", "&Kod:", "?TabDane");
    w.add(ControlKind::Entry, "?Kod", "", "?TabDane").with_picture("@n5");
    w.add(ControlKind::Prompt, "?HasloPrompt", "&Hasło:", "?TabDane");
    w.add(ControlKind::Entry, "?Haslo", "", "?TabDane").with_picture("@s8").as_password();
    w.add(ControlKind::Tab, "?TabLista", "Lista", "?CurrentTab");
    Control& list = w.add(ControlKind::List, "?Lista", "", "?TabLista")
                        .with_columns({{"Symbol", 1, 8}, {"Opis", 2, 24}});
    list.set_rows({{{"A1", "Pierwsza pozycja"}}, {{"B2", "Druga pozycja"}}, {{"C3", "Trzecia pozycja"}},
                   {{"D4", "Czwarta pozycja"}}, {{"E5", "Piąta pozycja"}}});
    stripe_rows(list, true, 0xFFFFFF, 0xF8F8F8);
    w.add(ControlKind::Button, "?OK", "Zatwierdź").as_default();
    w.add(ControlKind::Button, "?Cancel", "Anuluj");
    w.placement = {10, 10, 60, 16};

    WindowFrame frame(w, kProcedure);
    frame.state().add_sheet("?CurrentTab");
    if (frame.start() && frame.open()) {
        while (Event* ev = frame.accept()) {
            // Gives for example "TabChanging ?CurrentTab 2" or "Accepted ?Nazwa (all)"; an empty
            // control name and a code of 0 add nothing to the line.
            std::string line = event_name(ev->kind);
            if (!ev->control.empty()) line += " " + ev->control;
            if (ev->code) line += " " + std::to_string(ev->code);
            if (ev->validating) line += " (all)";
            r.events.push_back(line);
            switch (ev->kind) {
            case EventKind::OpenWindow:
                w.select("?Nazwa");
                break;
            case EventKind::TabChanging:
                // The data tab may not be left without a name.
                if (w["?CurrentTab"].number() == 1 && w["?Nazwa"].value.empty()) {
                    w.refuse();
                    w.select("?Nazwa");
                    w.beep();
                }
                break;
            case EventKind::Accepted:
                if (ev->control == "?Nazwa" && w["?Nazwa"].value.empty() && ev->validating) {
                    // The tab has to change first, because ?Nazwa is out of view when ?OK is
                    // pressed on the list tab. Taking the focus back then ends the validation pass
                    // before ?Kod.
                    w.select_tab("?CurrentTab", 1);
                    w.select("?Nazwa");
                } else if (ev->control == "?OK" || ev->control == "?Lista") {
                    w.validate_all();
                } else if (ev->control == "?Cancel") {
                    w.close();
                }
                break;
            case EventKind::Completed: {
                r.result = 0;
                r.name = w["?Nazwa"].value;
                r.code = w["?Kod"].value;
                // With no row highlighted r.row stays empty; field(1) is the symbol, "C3" for the
                // third row.
                if (const ListRow* row = w["?Lista"].highlighted()) r.row = row->field(1);
                MessageBoxRequest m{"Okno przykładowe", "Zapisano pozycję:|" + r.name, Icon::Information, button::Ok};
                dialogs().message_box(m);
                frame.set_response(1);
                // Ends the loop without a CloseWindow event, so Completed is the last line
                // recorded.
                w.close();
                break;
            }
            default:
                break;
            }
        }
    }
    frame.finish();
    return r;
}

}  // namespace yeb::ui::sample
