/*
 * Checks the window frame, the window model, the dialog helpers and the script parser without a
 * screen. Most frame tests feed a script to the headless backend, run the sample window to its
 * end, and then compare the event lines of the procedure, the backend's log and snapshot, and the
 * runtime's global request and response. The backend, the hooks, the translator and the runtime
 * flags are shared by the whole process, so a test that sets one has to put it back. The model
 * tests go lower and call Window::apply or next_event themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "platform/text/polish.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "platform/rt/threads_table.hpp"
#include "platform/ui/headless.hpp"
#include "platform/ui/runtime_link.hpp"
#include "platform/ui/tests/sample_window.hpp"
#include "platform/ui/tests/test_settings.hpp"
#include "platform/ui/window_frame.hpp"

using namespace yeb::ui;

namespace {

// Counts the hook calls of every window.
struct CountingHooks : WindowHooks {
    // The counters show how often the frame called a hook. An answer of 1 lets the window go on; a
    // test sets one of them to 0 to refuse the start or to consume the opening event.
    int init = 0, opened = 0, returned = 0, exited = 0;
    int init_answer = 1, opening_answer = 1;
    std::vector<ControlId> ids;
    int on_init(HookContext&) override { ++init; return init_answer; }
    int after_window_opening(HookContext&) override { ++opened; return opening_answer; }
    void on_return(HookContext&) override { ++returned; }
    void on_exit(HookContext&) override { ++exited; }
    void set_control_ids(HookContext&, const std::vector<ControlId>& v) override { ids = v; }
};

// Entries of the procedure in the global threads table (any thread).
int registered(const std::string& procedure) {
    int n = 0;
    for (auto& e : yeb::rt::OGLOBALTHREADS().GETTHREADSQUEUE()) n += e.name == procedure;
    return n;
}

// Runtime flags back to their defaults when a test ends.
struct RuntimeReset {
    // This runs after TearDown, and as the fixture's first member it goes after the backend and
    // hooks pointers. The mailbox is drained because an event left in it, such as a 280, would
    // reach the window of the next test.
    ~RuntimeReset() {
        yeb::rt::QZAPIACTIVE = 0;
        yeb::rt::G_OTWARTEOKNOYEBERR = 0;
        while (yeb::rt::take_event()) {
        }
    }
};

class UiFrame : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before any window runs: placement and the last tab are stored settings, and those
        // of an earlier test would change where and on which tab the sample opens.
        yeb::ui::testing::fresh_settings();
        backend = std::make_shared<HeadlessBackend>();
        set_backend(backend);
        hooks = std::make_shared<CountingHooks>();
        attach_hooks(hooks);
    }
    void TearDown() override {
        detach_hooks(hooks);
        set_backend(nullptr);
    }
    // Can be called more than once in a test. The settings are kept between the calls, which the
    // tests of placement and of the last tab rely on.
    sample::Result run(const std::string& script) {
        backend->script(script);
        return sample::run();
    }
    RuntimeReset reset;
    std::shared_ptr<HeadlessBackend> backend;
    std::shared_ptr<CountingHooks> hooks;
};

TEST_F(UiFrame, SampleWindowAcceptedRunsEventsInOrderAndExitsOnce) {
    // Values the frame has to overwrite. Left at 0, the request could not show that it was
    // cleared, and 7 is neither the response for accepted, 1, nor for cancelled, 2.
    yeb::rt::GLOBALREQUEST() = 4;
    yeb::rt::GLOBALRESPONSE() = 7;
    auto r = run(R"(
        type ?Nazwa Śruba M6
        type ?Kod 123
        tab ?CurrentTab ?TabLista
        select ?Lista 3
        press ?OK
    )");
    // TabChanging carries the number of the tab asked for and comes before the change,
    // NewSelection after it. ?OK then validates the entries in the order they were added, although
    // their tab is no longer shown, and Completed follows only because none of them took the focus
    // back.
    std::vector<std::string> expected = {
        "OpenWindow",
        "Accepted ?Nazwa",
        "Accepted ?Kod",
        "TabChanging ?CurrentTab 2",
        "NewSelection ?CurrentTab",
        "NewSelection ?Lista",
        "Accepted ?OK",
        "Accepted ?Nazwa (all)",
        "Accepted ?Kod (all)",
        "Accepted ?Haslo (all)",
        "Completed (all)",
    };
    EXPECT_EQ(r.events, expected);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.name, "Śruba M6");
    EXPECT_EQ(r.code, "123");
    EXPECT_EQ(r.row, "C3");
    EXPECT_EQ(yeb::rt::GLOBALRESPONSE(), 1);
    EXPECT_EQ(yeb::rt::GLOBALREQUEST(), 0);
    EXPECT_EQ(registered(sample::kProcedure), 0);
    EXPECT_EQ(hooks->init, 1);
    EXPECT_EQ(hooks->returned, 1);
    EXPECT_EQ(hooks->exited, 1);
    ASSERT_EQ(backend->messages().size(), 1u);
    EXPECT_EQ(backend->messages()[0].text, "Zapisano pozycję:|Śruba M6");
    auto snap = backend->snapshot(sample::kTitle);
    // The sheet holds the number of its tab, even though the script named the tab by its control.
    EXPECT_EQ(snap["?CurrentTab"].value, "2");
    EXPECT_EQ(snap["?Lista"].selected, 3);
    // Indexes count from 0 and the stripes from row 1: rows[1] is the second row and has the
    // second colour, rows[2] is the third and has the first colour again.
    EXPECT_EQ(snap["?Lista"].rows[1].colours.background, 0xF8F8F8);
    EXPECT_EQ(snap["?Lista"].rows[2].colours.background, 0xFFFFFF);
    EXPECT_TRUE(backend->script_done());
}

TEST_F(UiFrame, RefusedTabChangeKeepsTheTabAndOffTabControlsAreUnreachable) {
    int tab_seen = -1;
    // The first tab change is refused because ?Nazwa is still empty, so the callback must see tab
    // 1. Once a name is typed the same change goes through. A tab may be given by its control name
    // or by the text on it.
    backend->script({step::select("?Lista", 2),          // on the tab not shown: ignored
                     step::select_tab("?CurrentTab", "?TabLista"),
                     step::call([&](Window& w) { tab_seen = static_cast<int>(w["?CurrentTab"].number()); }),
                     step::type("?Nazwa", "Klucz"),
                     step::select_tab("?CurrentTab", "Lista"),
                     step::select("?Lista", 2),
                     step::close()});
    auto r = sample::run();
    EXPECT_EQ(tab_seen, 1);
    auto log = backend->log();
    EXPECT_NE(std::find(log.begin(), log.end(), "ignored select ?Lista 2"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "beep"), log.end());
    // Both attempts ask the procedure, but only the one that was not refused is followed by
    // NewSelection.
    EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "TabChanging ?CurrentTab 2"), 2);
    EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "NewSelection ?CurrentTab"), 1);
    auto snap = backend->snapshot(sample::kTitle);
    EXPECT_EQ(snap["?CurrentTab"].value, "2");
    EXPECT_EQ(snap["?Lista"].selected, 2);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(yeb::rt::GLOBALRESPONSE(), 2);
}

TEST_F(UiFrame, ValidationStopsWhereAControlTakesTheFocusBack) {
    // The first ?OK finds ?Nazwa empty, and the procedure selects that entry, which drops the rest
    // of the pass. The typed name then arrives as a plain Accepted, without "(all)", and the
    // second ?OK starts a new pass from the beginning.
    auto r = run(R"(
        press ?OK
        type ?Nazwa Nakrętka
        press ?OK
    )");
    // The first validation ends at ?Nazwa: no ?Kod, no completion.
    std::vector<std::string> expected = {
        "OpenWindow",          "Accepted ?OK",        "Accepted ?Nazwa (all)", "Accepted ?Nazwa",
        "Accepted ?OK",        "Accepted ?Nazwa (all)", "Accepted ?Kod (all)", "Accepted ?Haslo (all)",
        "Completed (all)",
    };
    EXPECT_EQ(r.events, expected);
    EXPECT_EQ(r.result, 0);
}

TEST_F(UiFrame, ForcedLogoutClosesAsCancelledAndExitRunsOnce) {
    // 280 is handed to the procedure as a last event and then closes the window with no word from
    // the procedure, so the result stays 1 and the response is 2, as for Cancel.
    auto r = run(R"(
        type ?Nazwa Podkładka
        post 280
        press ?OK
    )");
    ASSERT_FALSE(r.events.empty());
    EXPECT_EQ(r.events.back(), "Notify 280");
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(yeb::rt::GLOBALRESPONSE(), 2);
    EXPECT_EQ(registered(sample::kProcedure), 0);
    EXPECT_EQ(hooks->exited, 1);
    EXPECT_EQ(hooks->returned, 1);
    EXPECT_FALSE(backend->script_done());  // "press ?OK" never reached the closed window
}

TEST_F(UiFrame, OtherNotificationsAndPostedEventsReachTheProcedure) {
    // Unlike 280, code 281 leaves the window open. The second number of "notify" does not show in
    // the event line, which holds just the code.
    auto r = run(R"(
        notify 281 5
        event 523
        timer
        close
    )");
    std::vector<std::string> expected = {"OpenWindow", "Notify 281", "Posted 523", "Timer", "CloseWindow"};
    EXPECT_EQ(r.events, expected);
}

TEST_F(UiFrame, WindowEndsAtOnceWhileAMessageWindowIsOpen) {
    // The window is turned away before on_init and before the script is touched, hence no events,
    // no log and no hook call. The request is still cleared and the response set to cancelled, so
    // the caller sees an ordinary refusal.
    yeb::rt::G_OTWARTEOKNOYEBERR = 1;
    yeb::rt::GLOBALREQUEST() = 4;
    auto r = run("type ?Nazwa X\n");
    EXPECT_TRUE(r.events.empty());
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(yeb::rt::GLOBALRESPONSE(), 2);
    EXPECT_EQ(yeb::rt::GLOBALREQUEST(), 0);
    EXPECT_TRUE(backend->log().empty());
    EXPECT_EQ(hooks->init, 0);
}

TEST_F(UiFrame, ApiModeShowsNeitherWindowsNorQuestions) {
    // The procedure still gets OpenWindow and then CloseWindow, so its own set-up and closing code
    // runs, but the script is left alone. A message box answers with its default button and is not
    // recorded.
    yeb::rt::QZAPIACTIVE = 1;
    auto r = run("type ?Nazwa X\npress ?OK\n");
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.events, (std::vector<std::string>{"OpenWindow", "CloseWindow"}));
    EXPECT_TRUE(backend->log().empty());
    EXPECT_EQ(dialogs().message_box({"T", "Czy?", Icon::Question, button::Yes | button::No, button::No}), button::No);
    EXPECT_TRUE(backend->messages().empty());
    EXPECT_EQ(registered(sample::kProcedure), 0);
}

TEST_F(UiFrame, PlacementIsSavedAndRestoredThroughTheSettingsStore) {
    run("move 5,6,70,20\nclose\n");
    // The key is the procedure's name, "$" and the window's name, which has a "$" of its own.
    EXPECT_EQ(get_setting("PolozenieOkien", std::string(sample::kProcedure) + "$SAMPLE$WINDOW"), "5,6,70,20");
    Placement seen;
    // run() sets the placement to 10,10,60,16 before it starts the frame, so finding 5,6,70,20
    // here shows that the stored value is applied after that.
    backend->script({step::call([&](Window& w) { seen = w.placement; }), step::close()});
    sample::run();
    EXPECT_EQ(seen, (Placement{5, 6, 70, 20}));
}

TEST_F(UiFrame, TheTabShownLastIsShownAgain) {
    // The name is typed because the procedure does not let the data tab be left without one. In
    // the second run the name is empty and tab 2 is still shown: restoring the tab is not held
    // back by that rule.
    run("type ?Nazwa Kołek\ntab ?CurrentTab ?TabLista\nclose\n");
    int tab = 0;
    backend->script({step::call([&](Window& w) { tab = static_cast<int>(w["?CurrentTab"].number()); }), step::close()});
    sample::run();
    EXPECT_EQ(tab, 2);
}

TEST_F(UiFrame, HooksCanRefuseConsumeAndSeeTheControlIds) {
    // A refusal in on_init keeps even OpenWindow from the procedure, yet on_return and on_exit
    // each run once, so a hook that counts on them for its cleaning up still gets them.
    hooks->init_answer = 0;
    auto r = run("close\n");
    EXPECT_TRUE(r.events.empty());
    EXPECT_EQ(hooks->returned, 1);
    EXPECT_EQ(hooks->exited, 1);
    EXPECT_EQ(registered(sample::kProcedure), 0);

    hooks->init_answer = 1;
    // Now on_init agrees and the opening hook consumes the event: the window ends without the
    // procedure having seen OpenWindow.
    hooks->opening_answer = 0;
    r = run("close\n");
    EXPECT_TRUE(r.events.empty());
    ASSERT_GE(hooks->ids.size(), 3u);
    // The ids follow the order in which the controls were added; their numbers count from 1 while
    // the vector counts from 0.
    EXPECT_EQ(hooks->ids[0].number, 1);
    EXPECT_EQ(hooks->ids[0].name, "?CurrentTab");
    EXPECT_EQ(hooks->ids[3].name, "?Nazwa");

    struct Eater : WindowHooks {
        // A non-zero answer consumes the event. The procedure then sees nothing of the "7" typed
        // into ?Kod, only the opening and the closing.
        int events(HookContext&, const Event& e) override { return e.kind == EventKind::Accepted && e.control == "?Kod"; }
    };
    auto eater = std::make_shared<Eater>();
    attach_hooks(eater);
    hooks->opening_answer = 1;
    r = run("type ?Kod 7\nclose\n");
    detach_hooks(eater);
    EXPECT_EQ(r.events, (std::vector<std::string>{"OpenWindow", "CloseWindow"}));
}

TEST_F(UiFrame, AnAttachedTranslatorTranslatesTheWindow) {
    struct Shout : Translator {
        std::string translate_text(const std::string& t) override { return yeb::text::upper(t); }
    };
    set_translator(std::make_shared<Shout>());
    std::string title, tab, column;
    // The texts are read from inside the script, while the window is open, since translation
    // changes the model itself: its title, the text of its controls and the headers of its
    // columns.
    backend->script({step::call([&](Window& w) {
                         title = w.title();
                         tab = w["?TabLista"].text;
                         column = w["?Lista"].columns[1].header;
                     }),
                     step::close()});
    sample::run();
    // TearDown does not reset the translator, so it is done here. With none attached, translator()
    // still gives one that returns the text unchanged.
    set_translator(nullptr);
    EXPECT_EQ(title, "OKNO PRZYKŁADOWE");
    EXPECT_EQ(tab, "LISTA");
    EXPECT_EQ(column, "OPIS");
    EXPECT_EQ(translator().translate_text("Zatwierdź"), "Zatwierdź");
}

TEST(UiModel, ResizerKeepsProportions) {
    Window w("Okno");
    // init() takes this size as the base for the proportions, so the placement and the geometry
    // have to be set before it is called.
    w.placement = {0, 0, 100, 50};
    w.add(ControlKind::List, "?L").with_geometry(10, 10, 20, 5);
    WindowResizer r;
    r.init(w);
    // Twice the base in both directions: x goes from 10 to 20, the width from 20 to 40 and the
    // height from 5 to 10. Going back to 100 by 50 must give x 10 again, with no drift from the
    // step between.
    r.resize(200, 100);
    EXPECT_EQ(w["?L"].x, 20);
    EXPECT_EQ(w["?L"].width, 40);
    EXPECT_EQ(w["?L"].height, 10);
    r.resize(100, 50);
    EXPECT_EQ(w["?L"].x, 10);
    EXPECT_EQ(w.placement, (Placement{0, 0, 100, 50}));
}

// The model's input rules, shared by every backend.
TEST(UiModel, InputFollowsPicturesLimitsAndAvailability) {
    Window w("Model");
    w.add(ControlKind::Entry, "?Ident").with_max(5);
    w.add(ControlKind::Entry, "?Pass").with_picture("@s3").as_password();
    w.add(ControlKind::Spin, "?Size").with_range(1, 72);
    w.add(ControlKind::Entry, "?Kwota").with_picture("@n13`2");
    w.add(ControlKind::Spin, "?Xml").with_picture("@n8.2~ MB~");
    w.add(ControlKind::Entry, "?Off").enabled = false;
    w.add(ControlKind::Option, "?Port");
    w.add(ControlKind::Radio, "?Com1", "COM 1", "?Port").with_radio_value("1");
    w.add(ControlKind::Radio, "?Com2", "COM 2", "?Port").with_radio_value("2.5").hidden = true;
    w.add(ControlKind::Check, "?Aktywna").with_check_values("T", "N");
    // With from set to 2 the value is taken from the second field of the chosen row, so choosing
    // row 2 gives "Beta" and not "b".
    w.add(ControlKind::DropList, "?Model").from = 2;
    w["?Model"].set_rows({{{"a", "Alfa"}}, {{"b", "Beta"}}});
    w.add(ControlKind::List, "?Many").with_multi().set_rows({{{"1"}}, {{"2"}}, {{"3"}}});

    // taken is what apply() answers: whether the input reached a control that can take it. It is
    // true also for text the control then rejects, where value shows that the old content was
    // kept. control may differ from the one in the input, because pressing a radio button changes
    // the option that holds it.
    struct Case {
        Input in;
        bool taken;
        const char* control;
        const char* value;
    };
    const Case cases[] = {
        {{Input::Kind::Type, "?Ident", "ŁÓDŹ-Bałuty"}, true, "?Ident", "ŁÓDŹ-"},  // characters, not bytes
        {{Input::Kind::Type, "?Pass", "sekret"}, true, "?Pass", "sek"},
        {{Input::Kind::Type, "?Ident", "ab\ncd"}, true, "?Ident", "ab"},
        {{Input::Kind::Type, "?Size", "12"}, true, "?Size", "12"},
        {{Input::Kind::Type, "?Size", "100"}, true, "?Size", "12"},  // out of range: rejected
        {{Input::Kind::Type, "?Size", "x"}, true, "?Size", "12"},
        {{Input::Kind::Type, "?Kwota", "1 234,50"}, true, "?Kwota", "1234.5"},  // as the picture shows it
        {{Input::Kind::Type, "?Kwota", "-7"}, true, "?Kwota", "-7"},
        {{Input::Kind::Type, "?Kwota", "12a"}, true, "?Kwota", "-7"},
        {{Input::Kind::Type, "?Xml", "8.00 MB"}, true, "?Xml", "8"},
        {{Input::Kind::Type, "?Off", "x"}, false, "?Off", ""},
        {{Input::Kind::Press, "?Com1"}, true, "?Port", "1"},
        {{Input::Kind::Press, "?Com2"}, false, "?Port", "1"},  // hidden radio
        {{Input::Kind::Press, "?Aktywna"}, true, "?Aktywna", "T"},
        {{Input::Kind::Press, "?Aktywna"}, true, "?Aktywna", "N"},
        {{Input::Kind::Select, "?Model", "", 2}, true, "?Model", "Beta"},
        {{Input::Kind::Select, "?Model", "", 3}, false, "?Model", "Beta"},
        {{Input::Kind::Press, "?Nothing"}, false, "?Model", "Beta"},
    };
    // The cases share one window and build on each other: "100" leaves the "12" typed before it,
    // and the second press of ?Aktywna turns "T" back to "N". Their order therefore matters.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.control + " " + c.in.text);
        EXPECT_EQ(w.apply(c.in), c.taken);
        EXPECT_EQ(w[c.control].value, c.value);
    }
    // The same press was refused in the table; it is the hidden flag alone that made the
    // difference.
    w["?Com2"].hidden = false;
    EXPECT_TRUE(w.apply({Input::Kind::Press, "?Com2"}));
    EXPECT_DOUBLE_EQ(w["?Port"].real(), 2.5);
    // Each Mark turns the mark of its row round: 1 on, 3 on, 1 off, which leaves row 3.
    EXPECT_TRUE(w.apply({Input::Kind::Mark, "?Many", "", 1}));
    EXPECT_TRUE(w.apply({Input::Kind::Mark, "?Many", "", 3}));
    EXPECT_TRUE(w.apply({Input::Kind::Mark, "?Many", "", 1}));
    EXPECT_EQ(w["?Many"].marks, (std::set<int>{3}));
    // Keys and header presses reach lists only.
    EXPECT_TRUE(w.apply({Input::Kind::Key, "?Many", "ż", key::Char}));
    EXPECT_FALSE(w.apply({Input::Kind::Key, "?Ident", "x", key::Char}));
    EXPECT_FALSE(w.apply({Input::Kind::Header, "?Many", "", 1}));  // no columns
    w["?Many"].columns = {{"Nr", 1, 3}};
    EXPECT_TRUE(w.apply({Input::Kind::Header, "?Many", "right", 1}));
    // Control names are compared without regard to case, so "?IDENT" counts as a duplicate of
    // "?Ident" and is refused by an exception.
    EXPECT_THROW(w.add(ControlKind::Entry, "?IDENT"), std::invalid_argument);
    EXPECT_EQ(&w["?ident"], w.find("?Ident"));
}

TEST(UiModel, RejectedInputBeepsAndKeepsTheFocusWithoutReachingTheProcedure) {
    auto hb = std::make_shared<HeadlessBackend>();
    set_backend(hb);
    Window w("Kod");
    w.add(ControlKind::Entry, "?Kod").with_picture("@n5");
    w.add(ControlKind::Entry, "?Opis");
    std::vector<std::string> seen;
    // ?Opis comes first, so the focus must really move to ?Kod and stay there when "12a" does not
    // fit the picture. The beep is the one sign of it: no Accepted ?Kod reaches the procedure.
    hb->script("type ?Opis x\ntype ?Kod 12a\nclose\n");
    {
        WindowFrame f(w, "Kod");
        ASSERT_TRUE(f.start());
        ASSERT_TRUE(f.open());
        while (Event* e = f.accept()) seen.push_back(std::string(event_name(e->kind)) + " " + e->control);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"OpenWindow ", "Accepted ?Opis", "CloseWindow "}));
    auto log = hb->log();
    EXPECT_NE(std::find(log.begin(), log.end(), "beep"), log.end());
    EXPECT_EQ(hb->snapshot("Kod").focus, "?Kod");
    EXPECT_EQ(hb->snapshot("Kod")["?Kod"].value, "");
    set_backend(nullptr);
}

TEST(UiModel, CloseCanBeRefusedAndPostedEventsComeAfterThoseWaiting) {
    auto hb = std::make_shared<HeadlessBackend>();
    set_backend(hb);
    Window w("Pytanie");
    w.add(ControlKind::Button, "?OK");
    w.add(ControlKind::Entry, "?A");
    w.add(ControlKind::Entry, "?B");
    hb->script("close\npress ?OK\n");
    int closes = 0;
    std::vector<std::string> seen;
    w.open();
    while (Event* e = w.next_event()) {
        // closes goes up only for a CloseWindow, as the kind is tested first. The first is refused
        // and the window lives on; the second is let through and ends the loop.
        if (e->kind == EventKind::CloseWindow && ++closes == 1) w.refuse();
        if (e->kind == EventKind::Accepted && e->control == "?OK") {
            // validate_all queues its events before post() adds 549, so the posted event comes
            // after ?A, ?B and Completed.
            w.validate_all();
            w.post(549);
        }
        // An event without a control leaves a blank at the end, which is why the expected lines
        // read "OpenWindow " and "Posted 549 ".
        seen.push_back(std::string(event_name(e->kind)) + (e->code ? " " + std::to_string(e->code) : "") + " " +
                       e->control);
    }
    EXPECT_EQ(closes, 2);  // the second came when the script ran out
    EXPECT_EQ(seen, (std::vector<std::string>{"OpenWindow ", "CloseWindow ", "Accepted ?OK", "Accepted ?A",
                                              "Accepted ?B", "Completed ", "Posted 549 ", "CloseWindow "}));
    set_backend(nullptr);
}

TEST(UiDialogs, FiltersPatternsLinesAndDefaults) {
    // A filter is read in pairs, a name and then its patterns, with several patterns parted by
    // ";".
    auto f = parse_filter("Pliki INI|*.INI|Wszystkie pliki|*.*");
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].name, "Pliki INI");
    EXPECT_EQ(f[0].patterns, (std::vector<std::string>{"*.INI"}));
    EXPECT_EQ(parse_filter("Obrazy|*.bmp;*.png")[0].patterns.size(), 2u);
    // Case is ignored, but the whole name has to match, so "yebqz.ini.bak" fails. "*.*" stands for
    // any file, also one without a dot.
    EXPECT_TRUE(matches_pattern("yebqz.ini", "*.INI"));
    EXPECT_FALSE(matches_pattern("yebqz.ini.bak", "*.INI"));
    EXPECT_TRUE(matches_pattern("README", "*.*"));
    EXPECT_TRUE(matches_pattern("a1c.dll", "a?c.*"));
    EXPECT_EQ(split_lines("Wystąpił błąd. |Plik :|x.log"), (std::vector<std::string>{"Wystąpił błąd. ", "Plik :", "x.log"}));
    // Without a default, or with one that is not among the buttons offered, the answer falls back
    // to Yes here.
    EXPECT_EQ(default_answer({"", "", Icon::Question, button::Yes | button::No, 0}), button::Yes);
    EXPECT_EQ(default_answer({"", "", Icon::Question, button::Yes | button::No, button::No}), button::No);
    EXPECT_EQ(default_answer({"", "", Icon::Question, button::Yes | button::No, button::Cancel}), button::Yes);
}

TEST(UiDialogs, FontListHasNoAtNamesAndIsSorted) {
    // An empty list passes both checks, so the test does not depend on the fonts installed.
    auto fonts = system_fonts_central_european();
    for (auto& f : fonts) EXPECT_NE(f[0], '@') << f;
    EXPECT_TRUE(std::is_sorted(fonts.begin(), fonts.end(), [](auto& a, auto& b) {
        return yeb::text::compare_ci(a, b) < 0;
    }));
}

TEST(UiDialogs, HeadlessAnswersComeFromTheScriptInOrder) {
    auto hb = std::make_shared<HeadlessBackend>();
    set_backend(hb);
    std::array<std::int32_t, 16> custom{};
    // One answer is used up by each call below, in this order. "cancel" makes choose_colour return
    // false and leaves the colour of the call before it.
    hb->script("answer 4\nanswer 0x00FF00\nanswer cancel\nanswer /tmp/a.ini\nanswer 2\n");
    EXPECT_EQ(dialogs().message_box({"Pytanie", "Usunąć?", Icon::Question, button::Yes | button::No, button::Yes}), button::No);
    ColourRequest c{"Wybierz kolor", 0x123456, colour_flag::RgbInit | colour_flag::FullOpen, &custom};
    EXPECT_TRUE(dialogs().choose_colour(c));
    EXPECT_EQ(c.colour, 0x00FF00);
    EXPECT_FALSE(dialogs().choose_colour(c));
    EXPECT_EQ(c.colour, 0x00FF00);
    FileRequest fr{"Wybierz plik", "Pliki INI|*.INI", "", "", false};
    EXPECT_TRUE(dialogs().choose_file(fr));
    EXPECT_EQ(fr.file, "/tmp/a.ini");
    // The answer 2 is used up although it falls on the separator. The message box after it finds
    // no answer left and gives its Ok.
    EXPECT_EQ(dialogs().popup_menu({"Wybierz", "-", "Edycja"}), 0);  // a separator is no choice
    EXPECT_EQ(dialogs().message_box({"Info", "Gotowe", Icon::Information, button::Ok, 0}), button::Ok);
    set_backend(nullptr);
}

TEST(UiScript, ParsesEveryVerbAndRefusesNonsense) {
    // The comment and the empty line make no step, which leaves 12. The text of "type" runs to the
    // end of the line, blanks included.
    auto s = parse_script("type ?A x y\npress ?B\nselect ?L 3\ntab ?S ?T\nmark ?L 1\nfocus ?A\n"
                          "# comment\n\nclose\ntimer\nmove 1,2,3,4\npost 280\nevent 523\nanswer 2\n");
    ASSERT_EQ(s.size(), 12u);
    EXPECT_EQ(s[0].input.text, "x y");
    EXPECT_EQ(s[2].input.n, 3);
    EXPECT_EQ(s[3].input.text, "?T");
    // The verbs and the kinds of step cross over: "post" makes a Notify step and "event" a Post
    // step.
    EXPECT_EQ(s[9].kind, Step::Kind::Notify);
    EXPECT_EQ(s[9].code, 280);
    EXPECT_EQ(s[10].kind, Step::Kind::Post);
    auto k = parse_script("key ?L ł\nkey ?L Delete\nkey ?L Ctrl+3\nkey ?L Ctrl+Shift+9\nheader ?L 2 right\n");
    ASSERT_EQ(k.size(), 5u);
    // A single character, also one of two bytes such as "ł", goes into the text with the code
    // Char. Named keys have a code of their own, and a digit is added to the base of its Ctrl
    // group.
    EXPECT_EQ(k[0].input.text, "ł");
    EXPECT_EQ(k[0].input.n, key::Char);
    EXPECT_EQ(k[1].input.n, key::Delete);
    EXPECT_EQ(k[2].input.n, key::CtrlDigit + 3);
    EXPECT_EQ(k[3].input.n, key::CtrlShiftDigit + 9);
    EXPECT_EQ(k[4].input.n, 2);
    EXPECT_EQ(k[4].input.text, "right");
    // Each string must fail by itself: an unknown verb, a row that is no number, a missing
    // control, a placement cut short, a word too many, a key that is neither a single character
    // nor a known name, and a header press with a side other than "right".
    for (const char* bad : {"fly ?A", "select ?L x", "press", "move 1,2", "press ?A ?B", "key ?L ab", "header ?L 1 left"})
        EXPECT_THROW(parse_script(bad), std::invalid_argument) << bad;
}

}  // namespace
