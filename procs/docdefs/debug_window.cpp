/*
 * Shows a window for trying out document definitions by hand: the user picks a kind, centres and a
 * document, then recalculates the settings or checks rights. DOKDEBUG fills in the omitted
 * arguments, and DebugWindow::run takes the window from start through build and the event loop to
 * finish. Recalculating loads the chosen definition into the configuration of the current thread,
 * which other code on that thread also reads. The earlier state is kept in saved_, so it has to be
 * put back before another load and before the window ends.
 */
#include "procs/docdefs/debug_window.hpp"

#include <algorithm>
#include <charconv>

#include "platform/rt/thread.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/polish.hpp"
#include "platform/time/time.hpp"
#include "platform/ui/window_frame.hpp"
#include "procs/config/list_settings.hpp"
#include "procs/config/number_pictures.hpp"
#include "procs/docdefs/centres.hpp"
#include "procs/docdefs/definitions.hpp"
#include "procs/docdefs/neighbours.hpp"
#include "procs/docdefs/rights.hpp"
#include "procs/docdefs/series.hpp"
#include "procs/docdefs/stock_window.hpp"
#include "procs/docdefs/warehouses.hpp"
#include "procs/exports.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::docdefs {
namespace {

// Names both the procedure frame and the owner of the list settings that stripe() looks up.
constexpr const char* kProcedure = "DokDebug";
constexpr std::int32_t kStripe = 16316664;

// Reads what the user typed without failing: blanks around the number are ignored, "12a" gives 12,
// and empty or non-numeric text gives 0.
LONG number_of(const ui::Control& c) {
    std::string_view s = text::clip(c.value);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    LONG v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

class DebugWindow {
public:
    DebugWindow(MayBeAbsent<MozliweMagazynyQueue> magazyny, MayBeAbsent<T_G_SPR_QSERIE> serie)
        : magazyny_(magazyny), serie_(serie), w_("Definiowanie dokumentów - debug"), frame_(w_, kProcedure) {}

    void run(LONG frsId, LONG frsIdW, LONG typ, const std::optional<std::string>& gid, LONG stan);

private:
    void build(LONG frsId, LONG frsIdW, LONG typ, const shared::TGID& g, LONG stan);
    void recalculate();
    void check_right(const std::string& button);
    void restore();
    void show_warehouses(const MozliweMagazynyQueue& q);
    void show_series(const T_G_SPR_QSERIE& q);
    void stripe(const char* list, LONG number);
    LONG field(const char* name) { return number_of(w_[name]); }
    // Built from the four entries at each call, so a check uses the identifier as edited in the
    // window, not the one given to run(). The type and position are narrowed to SHORT, so 40000
    // typed there becomes -25536.
    std::string document_gid() {
        return shared::TGID{static_cast<SHORT>(field("?lGIDTyp")), field("?lGIDFirma"), field("?lGidNumer"),
                            static_cast<SHORT>(field("?lGidLp"))}
            .to_string();
    }

    MayBeAbsent<MozliweMagazynyQueue> magazyny_;
    MayBeAbsent<T_G_SPR_QSERIE> serie_;
    ui::Window w_;
    // Must stay declared after w_: members are built in declaration order, and the frame is
    // constructed from the window.
    ui::WindowFrame frame_;
    GrupaDefinicjiDokumentow saved_;
    // True from a load in recalculate() until restore() undoes it, so restore() can be called at
    // any time and acts once per load.
    bool applied_ = false;
};

void DebugWindow::build(LONG frsId, LONG frsIdW, LONG typ, const shared::TGID& g, LONG stan) {
    const std::string wide = config::USTAWFORMAT("@n-14", 0), narrow = config::USTAWFORMAT("@N-3", 0);
    // Adds an entry with its prompt and returns it for further setting. A null prompt adds none,
    // as for the later parts of the identifier, which stand behind the one "GID Dok.:" prompt.
    auto entry = [&](const char* name, const char* prompt, const std::string& picture, LONG v) -> ui::Control& {
        if (prompt) w_.add(ui::ControlKind::Prompt, std::string(name) + ":Prompt", prompt);
        auto& c = w_.add(ui::ControlKind::Entry, name).with_picture(picture);
        c.set_number(v);
        return c;
    };
    entry("?lFrsID", "FrSID:", wide, frsId);
    entry("?lFrSIDW", "FrSIDW:", wide, frsIdW);
    w_.add(ui::ControlKind::Prompt, "?lTypDok:Prompt", "TypDok:");
    auto& kinds = w_.add(ui::ControlKind::DropList, "?lTypDok")
                      .with_columns({{"", 1, 6}, {"", 2, 20}, {"", 3, 40}});
    // Sorted in a local vector by short name without regard to case; the stable sort keeps kinds
    // with equal short names in their queue order.
    std::vector<QueueDocRow> docs = queue_doc();
    std::stable_sort(docs.begin(), docs.end(), [](const auto& a, const auto& b) {
        return text::compare_ci(a.skrot, b.skrot) < 0;
    });
    for (const auto& d : docs)
        kinds.rows.push_back({{std::to_string(d.gidTyp), text::cut(d.skrot, 20), text::cut(d.nazwa, 40)}, {}});
    // The value is the kind number as text, the same form as the first column, and recalculate()
    // and check_right() read it back as a number.
    kinds.value = std::to_string(typ);
    entry("?lFrSIDPrawa", "FrSID_Prawa:", wide,
          shared::Grupa_konfiguracji::read([](const auto& c) { return c.CentrumPrawId; }));
    entry("?lGIDTyp", "GID Dok.:", wide, g.GIDTyp);
    entry("?lGIDFirma", nullptr, wide, g.GIDFirma);
    entry("?lGidNumer", nullptr, wide, g.GIDNumer);
    entry("?lGidLp", nullptr, wide, g.GIDLp);
    auto& state = entry("?lStanDokumentu", "Stan dokumentu:", wide, stan);
    // A negative state means none was given: the prompt and entry are hidden, but the entry keeps
    // the negative value, which check_right() later turns into an omitted argument.
    state.hidden = w_["?lStanDokumentu:Prompt"].hidden = stan < 0;
    w_.add(ui::ControlKind::Prompt, "?cNazwaZmiennej:Prompt", "Nazwa zmiennej:");
    w_.add(ui::ControlKind::Entry, "?cNazwaZmiennej").with_picture("@s50");
    w_.add(ui::ControlKind::Prompt, "?sWartoscZmiennej:Prompt", "Wartość :");
    w_.add(ui::ControlKind::Entry, "?sWartoscZmiennej").with_picture("@s50");
    entry("?lPrawoEdy", nullptr, narrow, 0);
    entry("?lPrawoWyst", nullptr, narrow, 0);
    entry("?lPrawoZmiany", nullptr, wide, 0);
    w_.add(ui::ControlKind::Prompt, "?BrowseQueueParametry:Prompt", "Wybrane parametry:");
    w_.add(ui::ControlKind::List, "?BrowseQueueParametry").with_columns({{"Parametr", 1, 40}, {"Wartość", 2, 30}});
    w_.add(ui::ControlKind::Prompt, "?BrowseQueue:Serie:Prompt", "Dostępne serie:");
    w_.add(ui::ControlKind::List, "?BrowseQueue:Serie").with_columns({{"Serie", 1, 6}});
    w_.add(ui::ControlKind::Prompt, "?BrowseQueue:Prompt", "Dostępne magazyny:");
    w_.add(ui::ControlKind::List, "?BrowseQueue").with_columns({{"Kod", 1, 5}, {"Nazwa", 2, 30}});
    w_.add(ui::ControlKind::Button, "?Przelicz", "Przelicz wg nowych ustawień");
    // Decided once, from the identifier the window opened with; editing the type entry later does
    // not show or hide the button.
    w_.add(ui::ControlKind::Button, "?StanRezerwacji", "Ustawienia konwersji 3.0 - nie używać").hidden = g.GIDTyp != 16;
    w_.add(ui::ControlKind::Button, "?CzyPrawoEdycji", "Sprawdź prawo do edycji");
    w_.add(ui::ControlKind::Button, "?CzyPrawo", "Sprawdź prawo do wystawienia");
    w_.add(ui::ControlKind::Button, "?CzyPrawoZmiany", "Sprawdź prawo do wystawienia");
    w_.add(ui::ControlKind::Button, "?OkButton", "OK").as_default();

    // A list whose queue was not passed is greyed out together with its prompt. For warehouses
    // this lasts until the first recalculation, while the series list stays disabled.
    if (magazyny_) show_warehouses(*magazyny_);
    else w_["?BrowseQueue"].enabled = w_["?BrowseQueue:Prompt"].enabled = false;
    if (serie_) show_series(*serie_);
    else w_["?BrowseQueue:Serie"].enabled = w_["?BrowseQueue:Serie:Prompt"].enabled = false;
}

void DebugWindow::stripe(const char* list, LONG number) {
    LONG colour1 = -1, colour2 = kStripe;
    const LONG op = shared::Grupa_konfiguracji::read([](const auto& g) { return g.OperatorGID.GIDNumer; });
    ui::Control& l = w_[list];
    // The settings are looked up by procedure, list number and operator, so each list needs a
    // number of its own: 8 for warehouses, 3 for series, 9 for parameters. A negative second
    // colour falls back to kStripe.
    const bool on = config::USTAWLISTE(kProcedure, number, op, l.index, colour1, colour2) != 0;
    ui::stripe_rows(l, on, -1, colour2 >= 0 ? colour2 : kStripe);
}

void DebugWindow::show_warehouses(const MozliweMagazynyQueue& q) {
    std::vector<ui::ListRow> rows;
    for (const auto& e : q.entries) rows.push_back({{text::cut(e.SKOD, 5), text::cut(e.SNAZWA, 30)}, {}});
    w_["?BrowseQueue"].set_rows(std::move(rows));
    // Comes after set_rows because the striping is applied to the rows the list holds at that
    // moment.
    stripe("?BrowseQueue", 8);
}

void DebugWindow::show_series(const T_G_SPR_QSERIE& q) {
    std::vector<ui::ListRow> rows;
    for (const auto& e : q.entries) rows.push_back({{text::cut(e.CNAZWA, 6)}, {}});
    w_["?BrowseQueue:Serie"].set_rows(std::move(rows));
    stripe("?BrowseQueue:Serie", 3);
}

// Hands saved_ back to DokWczytajZmienne with -1 for the kind and both centres. Without a load
// before it there is nothing to hand back, hence the early return. The empty queue only fills a
// required parameter.
void DebugWindow::restore() {
    if (!applied_) return;
    MozliweMagazynyQueue none;
    DokWczytajZmienne(-1, -1, -1, saved_, none, std::nullopt);
    applied_ = false;
}

void DebugWindow::recalculate() {
    const LONG typ = static_cast<LONG>(w_["?lTypDok"].number());
    const LONG frs = field("?lFrsID"), frsW = field("?lFrSIDW"), frsP = field("?lFrSIDPrawa");
    // Undoes the previous trial before the next load. Otherwise saved_, the only copy of the state
    // from before the window, would be taken from the trial definition, and closing the window
    // would leave that one in force.
    restore();
    MozliweMagazynyQueue none;
    DokWczytajZmienne(typ, frs, frsW, saved_, none, std::nullopt);
    applied_ = true;
    MozliweMagazynyQueue local;
    // Without a queue from the caller the warehouses are loaded into a local one, so the list can
    // be shown either way. The queue is emptied first so that rows of the last trial do not
    // remain.
    MozliweMagazynyQueue& target = magazyny_ ? *magazyny_ : local;
    target.entries.clear();
    DokWczytajMagazyny(typ, frs, frsW, target, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    show_warehouses(target);
    // build() disables this list when no queue was passed; from here on it has rows to show.
    w_["?BrowseQueue"].enabled = w_["?BrowseQueue:Prompt"].enabled = true;
    if (serie_) {
        serie_->entries.clear();
        DokWczytajSerie(typ, frs, frsW, *serie_);
        show_series(*serie_);
    }
    // Read after the load above, so the parameter list shows the definition just applied and not
    // the one from before it.
    const auto& block = shared::Grupa_KonfiguracjiThread::current().Definicja;
    std::vector<ui::ListRow> settings;
    for (const auto& f : settings_fields())
        settings.push_back({{text::cut(f.name, 40), std::string(text::clip(text::cut(setting_text(block, f), 20)))}, {}});
    w_["?BrowseQueueParametry"].set_rows(std::move(settings));
    stripe("?BrowseQueueParametry", 9);
    // Upper-cased to match the names compared below, so they can be typed in any case. With no
    // name typed, the value entry is left as it was.
    const std::string name = text::upper(text::clip(w_["?cNazwaZmiennej"].value));
    if (name.empty()) return;
    auto& value = w_["?sWartoscZmiennej"].value;
    // These names are worked out from centres and do not reach DokOdczytajZmienna; other names go
    // there together with the current value. Results are cut to 50 to fit the "@s50" entry, so a
    // long centre list shows only its beginning. A centre of 0 makes DokCentraWspolne use the
    // configured linked centre.
    if (name == "CENTRAWSPOLNE") value = text::cut(DokCentraWspolne(frs, std::nullopt), 50);
    else if (name == "CENTRAWSPOLNEPRAW") value = text::cut(DokCentraWspolne(frsP, std::nullopt), 50);
    else if (name == "CENTRUMPRAW") value = std::string(text::clip(DokCentrumBiezace(std::nullopt)));
    else value = text::cut(DokOdczytajZmienna(typ, frs, frsW, name, Untyped(value)), 50);
}

void DebugWindow::check_right(const std::string& button) {
    const std::string gid = document_gid();
    const LONG typ = static_cast<LONG>(w_["?lTypDok"].number());
    const LONG frs = field("?lFrsID"), frsW = field("?lFrSIDW"), frsP = field("?lFrSIDPrawa");
    const LONG stan = field("?lStanDokumentu");
    // State 0 is passed on as a real state; only a negative number counts as not given.
    const std::optional<LONG> state = stan < 0 ? std::nullopt : std::optional<LONG>(stan);
    // The last branch needs no test of its own, because run() passes only the three right-checking
    // buttons here.
    if (ui::same_name(button, "?CzyPrawoEdycji"))
        w_["?lPrawoEdy"].set_number(DokPrawoDoEdycji(gid, typ, frs, frsW, frsP, 3, std::nullopt, state, std::nullopt));
    else if (ui::same_name(button, "?CzyPrawo"))
        w_["?lPrawoWyst"].set_number(DokPrawoDoWystawienia(gid, typ, frs, frsW, frsP, 3, std::nullopt, std::nullopt));
    else
        w_["?lPrawoZmiany"].set_number(DokPrawoDoZmianyWlasciciela(gid, typ, frs, frsW, frsP, 3, std::nullopt, state));
}

void DebugWindow::run(LONG frsId, LONG frsIdW, LONG typ, const std::optional<std::string>& gid, LONG stan) {
    rt::GLOBALREQUEST() = 0;
    rt::GLOBALRESPONSE() = 0;
    // finish() is called after a failed start too, so each way out of run() ends the frame.
    if (!frame_.start()) {
        frame_.finish();
        return;
    }
    // Without an identifier the document is taken as a new one of the given kind with zeros for
    // the rest, so kind 16 also brings up the button that build() ties to type 16.
    const shared::TGID g = gid ? shared::TGID::from_string(*gid) : shared::TGID{static_cast<SHORT>(typ), 0, 0, 0};
    build(frsId, frsIdW, typ, g, stan);
    if (frame_.open()) {
        while (ui::Event* ev = frame_.accept()) {
            if (ev->kind != ui::EventKind::Accepted) continue;
            const std::string& c = ev->control;
            if (ui::same_name(c, "?Przelicz")) recalculate();
            else if (ui::same_name(c, "?CzyPrawoEdycji") || ui::same_name(c, "?CzyPrawo") ||
                     ui::same_name(c, "?CzyPrawoZmiany"))
                check_right(c);
            else if (ui::same_name(c, "?StanRezerwacji"))
                DokTwrStanyRez(document_gid(), "", time::TODAY(), field("?lFrsID"), field("?lFrSIDW"),
                               static_cast<LONG>(w_["?lTypDok"].number()), 0, 0);
            else if (ui::same_name(c, "?OkButton"))
                w_.close();
        }
    }
    // Placed outside the open() test and after the loop, so a trial definition is undone however
    // the loop ended, and before the frame finishes.
    restore();
    frame_.finish();
}

}  // namespace

// The unnamed second argument is accepted for the callers' sake and ignored. An omitted state
// becomes -1 and not 0, because 0 is a state that can be passed.
void DOKDEBUG(MayBeAbsent<MozliweMagazynyQueue> magazyny, std::optional<LONG>, MayBeAbsent<T_G_SPR_QSERIE> serie,
              std::optional<LONG> frsId, std::optional<LONG> frsIdW, std::optional<LONG> typDokumentu,
              std::optional<std::string> gid, std::optional<LONG> stanDokumentu) {
    DebugWindow w(magazyny, serie);
    w.run(frsId.value_or(0), frsIdW.value_or(0), typDokumentu.value_or(0), gid, stanDokumentu.value_or(-1));
}

}  // namespace yeb::docdefs

// The numbers in the name are the lengths of the queue type names that follow them: 20 for
// MOZLIWEMAGAZYNYQUEUE and 14 for T_G_SPR_QSERIE. A renamed type changes both parts.
YEB_PROC_EXPORT("DOKDEBUG@F20MOZLIWEMAGAZYNYQUEUEOL14T_G_SPR_QSERIEOLOLOLOSBOL", yeb::docdefs::DOKDEBUG)
