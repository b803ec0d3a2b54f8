// GetDates: the small window that asks for the period of a period report.
#include "fiscal/reports.hpp"

#include "platform/frame/frame.hpp"
#include "platform/num/date_picture.hpp"
#include "platform/rt/thread.hpp"
#include "platform/time/time.hpp"
#include "platform/ui/window_frame.hpp"

namespace yeb::fis {

BYTE GetDates(CString& from, CString& to) {
    frame::ProcedureFrame procedure("GetDates");
    if (!procedure) return 1;
    rt::GLOBALREQUEST() = 0;
    rt::GLOBALRESPONSE() = 0;
    BYTE answer = 1;
    const LONG today = time::TODAY();
    const time::CivilDate d = time::civil_date(today);
    const LONG month_start = time::day_number(d.year, d.month, 1);

    ui::Window w("Wybierz okres dla raportu", "P16$WINDOW");
    w.add(ui::ControlKind::Sheet, "?CurrentTab");
    w.add(ui::ControlKind::Tab, "?TabOgolne", "Ogólne", "?CurrentTab");
    w.add(ui::ControlKind::Prompt, "?PoczatekPrompt", "Początek okresu:", "?TabOgolne");
    w.add(ui::ControlKind::Entry, "?Poczatek", "", "?TabOgolne")
        .with_picture("@d17")
        .with_value(num::format_date(month_start, "d17"));
    w.add(ui::ControlKind::Prompt, "?KoniecPrompt", "Koniec okresu:", "?TabOgolne");
    w.add(ui::ControlKind::Entry, "?Koniec", "", "?TabOgolne")
        .with_picture("@d17")
        .with_value(num::format_date(today, "d17"));
    w.add(ui::ControlKind::Button, "?OK", "OK").as_default();
    w.add(ui::ControlKind::Button, "?Anuluj", "Anuluj");

    // GLOBALRESPONSE stays 2 on leaving, whatever the answer: the frame's default.
    ui::WindowFrame frame(w, "GetDates");
    if (frame.start() && frame.open()) {
        while (ui::Event* ev = frame.accept()) {
            switch (ev->kind) {
            case ui::EventKind::OpenWindow:
                w.select("?Poczatek");
                break;
            case ui::EventKind::Rejected:
                w.beep();
                w.select(ev->control);
                break;
            case ui::EventKind::Accepted:
                if (ui::same_name(ev->control, "?OK")) w.validate_all();
                else if (ui::same_name(ev->control, "?Anuluj")) w.close();
                break;
            case ui::EventKind::Completed: {
                auto start = num::deformat_date(w["?Poczatek"].value, "d17");
                auto end = num::deformat_date(w["?Koniec"].value, "d17");
                // A date that cannot be read is asked for again.
                if (!start || *start <= 0) {
                    w.beep();
                    w.select("?Poczatek");
                    break;
                }
                if (!end || *end <= 0) {
                    w.beep();
                    w.select("?Koniec");
                    break;
                }
                from = CString(num::format_date(*start, "d06"));
                to = CString(num::format_date(*end, "d06"));
                answer = 0;
                w.close();
                break;
            }
            default:
                break;
            }
        }
    }
    frame.finish();
    return answer;
}

}  // namespace yeb::fis
