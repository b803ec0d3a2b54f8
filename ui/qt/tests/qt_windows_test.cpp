// Windows on the desktop backend, under the virtual X server of xvfb_run.sh: their
// pictures against the references in reference/ (YEB_QT_UPDATE_REFERENCES=1 writes them
// anew), the person's keys and clicks through QTest, windows of worker threads. The
// procedure runs on the test thread (or a worker) while a "person" thread waits for its
// windows and acts on them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QMenu>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <array>
#include <atomic>
#include <type_traits>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "platform/db/testing/company_db.hpp"
#include "platform/dictionary/currencies_tables.hpp"
#include "platform/dictionary/operators_tables.hpp"
#include "platform/dictionary/tables.hpp"
#include "platform/ext/database_collection.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/num/decimal.hpp"
#include "platform/rt/command_line.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "platform/rt/threads_table.hpp"
#include "platform/text/utf8.hpp"
#include "platform/time/time.hpp"
#include "platform/ui/dialogs.hpp"
#include "platform/ui/tests/sample_window.hpp"
#include "platform/ui/tests/test_settings.hpp"
#include "platform/ui/window.hpp"
#include "procs/config/workstation_window.hpp"
#include "procs/dictionaries/about_window.hpp"
#include "procs/dictionaries/account_list_window.hpp"
#include "procs/dictionaries/collector_layout.hpp"
#include "procs/dictionaries/exchange_rates.hpp"
#include "procs/dictionaries/rate_list_window.hpp"
#include "procs/dictionaries/tests/dictionaries_db_fixture.hpp"
#include "procs/docdefs/debug_window.hpp"
#include "procs/docdefs/stock_window.hpp"
#include "procs/docdefs/tests/definitions_fixture.hpp"
#include "procs/login/login.hpp"
#include "procs/login/neighbours.hpp"
#include "procs/login/nt_login.hpp"
#include "procs/login/operator_list.hpp"
#include "procs/startup/database_checks.hpp"
#include "procs/startup/message_catalogue.hpp"
#include "procs/startup/system_init.hpp"
#include "shared/configuration_group.hpp"
#include "ui/qt/fonts.hpp"
#include "ui/qt/qt_backend.hpp"
#include "ui/qt/qt_testing.hpp"

namespace ui = yeb::ui;
namespace Q = yeb::ui::qt::testing;
namespace L = yeb::login;
namespace db = yeb::db;
namespace dict = yeb::dict;
using Group = yeb::shared::Grupa_konfiguracji;

namespace {

// One backend serves the whole program: the static is initialised on the first call, and later
// calls return the same pointer. The cause is static too, so a test that runs after a failed start
// can still say why it is skipped.
std::shared_ptr<ui::qt::QtBackend> desktop(std::string* why) {
    static std::string cause;
    static std::shared_ptr<ui::qt::QtBackend> b = [] {
        auto made = ui::qt::QtBackend::start(&cause);
        if (made) Q::steady_rendering();
        return made;
    }();
    if (why) *why = cause;
    return b;
}

// Typed key by key; letters outside ASCII come as the keys of a Polish keyboard send them.
void type_keys(QWidget* w, const QString& text) {
    for (const QChar ch : text) {
        // keyClick takes a Latin-1 character and works out the key; other letters are sent as an
        // event that carries the text under an unknown key. In "Śruba" only the first letter goes
        // the second way.
        if (ch.unicode() < 128) QTest::keyClick(w, ch.toLatin1());
        else QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// The GUI ends before the program does.
struct EndTheDesktop : ::testing::Environment {
    // Runs once after the last test, when no test thread uses a window any more.
    void TearDown() override { yeb_ui_qt_shutdown(); }
};
// gtest takes ownership of the environment, hence no delete. The variable exists only so that the
// registration happens before main.
[[maybe_unused]] ::testing::Environment* const end_the_desktop = ::testing::AddGlobalTestEnvironment(new EndTheDesktop);

// The person's part, on a thread of its own. When a window it waits for does not come,
// it says so and closes whatever is shown until the procedure has returned.
class Person {
public:
    // The thread starts inside the constructor and may call back into this object at once, so the
    // flags have to be initialised before it. `act` is copied into the thread.
    explicit Person(std::function<void(Person&)> act) : thread_([this, act] { act(*this); }) {}
    // Joins even when a test leaves early; destroying a thread that can still be joined would end
    // the program.
    ~Person() { finish(); }
    void finish() {
        done_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // The procedure has returned: a person who lost the way stops closing windows.
    void procedure_returned() { returned_ = true; }

    // Returns false after recording the failure and closing what is shown, so a script simply
    // returns. The titles still visible go into the message, which tells a wrong title from a
    // window that did not open.
    bool wait(const std::string& title, bool looping = true) {
        if (Q::wait_for(title, 10000, looping)) return true;
        std::string shown;
        Q::on_gui([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible()) shown += " \"" + w->windowTitle().toStdString() + "\"";
        });
        ADD_FAILURE() << "the window \"" << title << "\" was not shown; shown:" << shown;
        give_up();
        return false;
    }
    // Closes again and again, since closing one window may bring up the next. At 50 ms a round,
    // 200 rounds make about 10 seconds; procedure_returned ends it sooner. The test thread calls
    // it too when a window hangs.
    void give_up() {
        for (int i = 0; i < 200 && !returned_; ++i) {
            Q::close_all();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // GUI-thread work on the widgets of a window.
    void on(const std::string& title, const std::string& control, const std::function<void(QWidget*)>& f) {
        // The widget is looked up and used within one hop to the GUI thread, so it cannot go away
        // in between. A missing widget is a recorded failure and `f` is not called, but the script
        // goes on.
        Q::on_gui([&] {
            QWidget* w = control.empty() ? Q::top_level(title) : Q::control(title, control);
            if (!w) {
                ADD_FAILURE() << "no " << (control.empty() ? "window" : control) << " in \"" << title << "\"";
                return;
            }
            f(w);
        });
    }
    // Through the window as the window system hands a click over: what a window that a
    // modal dialog holds does not take.
    void click(const std::string& title, const std::string& control) {
        on(title, control, [](QWidget* w) {
            QWidget* top = w->window();
            // The native window expects its own coordinates, so the middle of the control is
            // mapped to the top-level widget first.
            QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, w->mapTo(top, w->rect().center()));
        });
    }
    void type(const std::string& title, const std::string& control, const std::string& text) {
        on(title, control, [&](QWidget* w) {
            // The click gives the field the focus, as a person would, before the keys arrive. It
            // goes straight to the widget, unlike click().
            QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
            type_keys(w, QString::fromStdString(text));
        });
    }
    void key(const std::string& title, const std::string& control, Qt::Key k) {
        on(title, control, [&](QWidget* w) {
            // Without a control the key goes to whatever has the focus in the window, or to the
            // window itself when nothing has.
            QWidget* target = control.empty() ? (w->focusWidget() ? w->focusWidget() : w) : w;
            QTest::keyClick(target, k);
        });
    }

private:
    // Declared before the thread, because members are initialised in this order and the thread
    // reads returned_ from its start.
    std::atomic<bool> done_{false}, returned_{false};
    std::thread thread_;
};

// The window's picture against its reference.
void expect_picture(const std::string& title, const std::string& name) {
    // Compares within the default tolerance of compare(), or writes a new reference. A reference
    // file that is not there loads as a null image and fails, so a new picture has to be written
    // once in update mode.
    const QImage got = Q::grab(title);
    const std::string ref = std::string(YEB_QT_REFERENCE_DIR) + "/" + name + ".png";
    // In update mode the picture is saved and nothing is compared, so a pass then says only that
    // the file could be written.
    if (const char* u = std::getenv("YEB_QT_UPDATE_REFERENCES"); u && *u == '1') {
        std::filesystem::create_directories(YEB_QT_REFERENCE_DIR);
        EXPECT_TRUE(got.save(QString::fromStdString(ref))) << ref;
        return;
    }
    const Q::Difference d = Q::compare(got, QImage(QString::fromStdString(ref)));
    if (d.same) return;
    const char* dir = std::getenv("YEB_QT_SCREENSHOTS");
    // A picture that differs is kept for inspection, in /tmp unless YEB_QT_SCREENSHOTS names a
    // directory.
    const std::string taken = std::string(dir ? dir : "/tmp") + "/" + name + ".png";
    got.save(QString::fromStdString(taken));
    ADD_FAILURE() << name << ": " << d.why << " (taken: " << taken << ", reference: " << ref << ")";
}

// The window is shown with its controls and drawn, and its close box ends the procedure.
void open_and_close(const std::string& title, const std::function<void()>& run, const std::vector<std::string>& controls) {
    // The procedure runs on the calling thread and blocks there until its window closes, so the
    // checks have to come from the person's thread.
    Person p([&](Person& me) {
        if (!me.wait(title)) return;
        for (const auto& name : controls)
            Q::on_gui([&] { EXPECT_NE(Q::control(title, name), nullptr) << title << " " << name; });
        EXPECT_FALSE(Q::grab(title).isNull()) << title;
        // close() sends the same close event as the window's close box.
        me.on(title, "", [](QWidget* w) { w->close(); });
    });
    run();
    // Set before the join: a person who is giving up would otherwise keep closing windows until
    // the rounds run out.
    p.procedure_returned();
    p.finish();
}

// Every case: the desktop backend installed, its own settings, windows shown.
class Desktop : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        // GTEST_SKIP returns from SetUp, so nothing below runs without a display.
        if (!desktop(&why)) GTEST_SKIP() << "no desktop backend: " << why;
        ui::testing::fresh_settings();
        yeb::rt::QZAPIACTIVE = 0;
        ui::set_backend(desktop(nullptr));
    }
    // Only takes the backend out of use; the GUI thread stays for the next test.
    void TearDown() override { ui::set_backend(nullptr); }
};

// --- the sample window: every kind of input it has --------------------------------------

TEST_F(Desktop, KeysAndClicksReachTheSampleWindow) {
    const std::string t = ui::sample::kTitle;
    Person p([&](Person& me) {
        if (!me.wait(t)) return;
        me.type(t, "?Nazwa", "Śruba M8");
        me.type(t, "?Kod", "42");
        // The list tab by its tab, a row by the mouse.
        me.on(t, "?CurrentTab", [](QWidget* w) {
            // Qt counts tabs from 0 and the model from 1: index 1 here is the 2 in "TabChanging
            // ?CurrentTab 2" below.
            QTabBar* bar = static_cast<QTabWidget*>(w)->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        });
        // Lets the procedure finish with the tab change before the list on the new tab is used.
        if (!me.wait(t)) return;
        me.on(t, "?Lista", [](QWidget* w) {
            auto* list = static_cast<QTreeWidget*>(w);
            // Item 2 is the third row, whose code "C3" is expected in the result. The rectangle is
            // in viewport coordinates, so the click goes to the viewport.
            const QRect r = list->visualItemRect(list->topLevelItem(2));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        });
        me.click(t, "?OK");
        // The procedure says what it saved, in a message box of the same title.
        if (!Q::wait_for(t, 10000)) return me.give_up();
        bool box = false;
        for (int i = 0; i < 500 && !box; ++i) {
            Q::on_gui([&] { box = qobject_cast<QDialog*>(Q::top_level(t)) != nullptr; });
            if (!box) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(box) << "no message box";
        me.on(t, "", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); });
    });
    // Blocks on the test thread until the person has answered the message box and the window is
    // closed.
    const ui::sample::Result r = ui::sample::run();
    p.procedure_returned();
    p.finish();
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.name, "Śruba M8");
    EXPECT_EQ(r.code, "42");
    EXPECT_EQ(r.row, "C3");
    auto has = [&](const std::string& e) { return std::find(r.events.begin(), r.events.end(), e) != r.events.end(); };
    EXPECT_TRUE(has("Accepted ?Nazwa")) << ::testing::PrintToString(r.events);
    EXPECT_TRUE(has("TabChanging ?CurrentTab 2")) << ::testing::PrintToString(r.events);
    EXPECT_TRUE(has("NewSelection ?Lista")) << ::testing::PrintToString(r.events);
    EXPECT_TRUE(has("Completed (all)")) << ::testing::PrintToString(r.events);
}

// A window of a worker thread is shown, and what the person does reaches that thread.
TEST_F(Desktop, AWindowOfAWorkerThread) {
    const std::string t = ui::sample::kTitle;
    // Each case acts on a fresh window. Saving gives result 0 with the typed name; the ways of
    // closing give 1 and an empty name.
    struct Case {
        const char* what;
        std::function<void(Person&)> act;
        int result;
        std::string name;
    } cases[] = {
        {"Enter in a field presses the default button",
         [&](Person& me) {
             me.type(t, "?Nazwa", "Nakrętka");
             me.key(t, "?Nazwa", Qt::Key_Return);
             // Enter only queues the event for the worker; the message box appears once the worker
             // has handled it, so the script polls for up to 5 seconds.
             for (int i = 0; i < 500; ++i) {
                 bool box = false;
                 Q::on_gui([&] { box = qobject_cast<QDialog*>(Q::top_level(t)) != nullptr; });
                 if (box) break;
                 std::this_thread::sleep_for(std::chrono::milliseconds(10));
             }
             me.on(t, "", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); });
         },
         0, "Nakrętka"},
        {"Esc closes", [&](Person& me) { me.key(t, "?Nazwa", Qt::Key_Escape); }, 1, ""},
        {"the close box closes", [&](Person& me) { me.on(t, "", [](QWidget* w) { w->close(); }); }, 1, ""},
        {"a forced log-out closes",
         [&](Person&) {
             // The notification comes to the window's thread's mailbox from another thread.
             for (const auto& e : yeb::rt::OGLOBALTHREADS().GETTHREADSQUEUE())
                 if (e.name == ui::sample::kProcedure) yeb::rt::notify(e.thread, ui::kForcedLogout, 0);
         },
         1, ""},
    };
    for (const auto& c : cases) {
        // Written by the worker and read after the join, so it needs no lock.
        ui::sample::Result r;
        std::atomic<bool> finished{false};
        std::thread worker([&] {
            ui::testing::fresh_settings();
            r = ui::sample::run();
            finished = true;
        });
        Person p([&](Person& me) {
            if (me.wait(t)) c.act(me);
        });
        // Waits at most about 10 seconds instead of joining at once, so that a stuck window
        // becomes a reported failure and not a hung test.
        for (int i = 0; i < 1000 && !finished; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!finished) {
            ADD_FAILURE() << c.what << ": the window did not close";
            // Has to come before procedure_returned(), which would end its loop before the first
            // round.
            p.give_up();
        }
        p.procedure_returned();
        worker.join();
        p.finish();
        EXPECT_EQ(r.result, c.result) << c.what;
        EXPECT_EQ(r.name, c.name) << c.what;
    }
}

// --- every kind of control: its widget, and what the person does there reaches the model --

struct AllControls {
    // One line for each event, made of its name, its control if it has one and its code unless
    // that is zero.
    std::vector<std::string> events;
    std::string opis, aktywny, rodzaj, ilosc, waluta;
    std::set<int> marks;
};

// Builds a window with the control kinds side by side, runs its loop on the calling thread and
// returns the events seen and the final values. The fourth argument of add names the control that
// contains the new one.
AllControls run_all_controls() {
    using K = ui::ControlKind;
    ui::Window w("Wszystkie kontrolki", "TEST$ALL");
    w.add(K::Toolbar, "?Pasek");
    w.add(K::Button, "?Nowy", "Nowy", "?Pasek").with_icon("32516").with_hint("Nowa pozycja");
    w.add(K::Group, "?Dane", "Dane");
    w.add(K::Prompt, "?OpisPrompt", "&Opis:", "?Dane");
    w.add(K::Text, "?Opis", "", "?Dane");
    w.add(K::Check, "?Aktywny", "Aktywny", "?Dane");
    // The option holds the radio value of the chosen button: it starts at "1" for ?R1 and becomes
    // "2" when ?R2 is clicked.
    w.add(K::Option, "?Rodzaj", "Rodzaj", "?Dane").with_value("1");
    w.add(K::Radio, "?R1", "Pierwszy", "?Rodzaj").with_radio_value("1");
    w.add(K::Radio, "?R2", "Drugi", "?Rodzaj").with_radio_value("2");
    w.add(K::Prompt, "?IloscPrompt", "Ilość:", "?Dane");
    w.add(K::Spin, "?Ilosc", "", "?Dane").with_range(0, 10, 1).with_value("0");
    w.add(K::Prompt, "?WalutaPrompt", "Waluta:");
    w.add(K::DropList, "?Waluta").set_rows({{{"PLN"}}, {{"EUR"}}, {{"USD"}}});
    // Selections count from 1, so this is PLN; one step down gives the EUR expected by the test.
    w["?Waluta"].selected = 1;
    auto& list = w.add(K::List, "?Lista").with_columns({{"Kod", 1, 6}, {"Nazwa", 2, 20}, {"Kwota", 3, 10, true}}).with_multi();
    list.set_rows({{{"A1", "Pierwsza", "10,00"}}, {{"B2", "Druga", "2 000,50"}}, {{"C3", "Trzecia", "0,00"}}});
    // Rows are indexed from 0, unlike selections: this colours the text of "B2", the second row.
    // Red is the lowest byte of a colour.
    list.rows[1].colours.text = 0x0000FF;      // red
    list.rows[2].colours.background = 0xF8F8F8;
    list.selected = 1;
    w.add(K::Panel, "?Kolor", "Kolor").colours.background = 0x00C000;
    w.add(K::Image, "?Obraz").image = "aboutQZ.bmp";
    w.add(K::Button, "?OK", "OK").as_default();
    w.open();
    AllControls r;
    // next_event returns null once the window has closed, which ends the loop. Only ?OK closes it
    // here, so the other buttons merely leave their events.
    while (ui::Event* ev = w.next_event()) {
        std::string line = ui::event_name(ev->kind);
        if (!ev->control.empty()) line += " " + ev->control;
        if (ev->code) line += " " + std::to_string(ev->code);
        r.events.push_back(line);
        if (ev->kind == ui::EventKind::Accepted && ev->control == "?OK") w.close();
    }
    // The window object outlives its closing, so the values are read when no more input can change
    // them.
    r.opis = w["?Opis"].value;
    r.aktywny = w["?Aktywny"].value;
    r.rodzaj = w["?Rodzaj"].value;
    r.ilosc = w["?Ilosc"].value;
    r.waluta = w["?Waluta"].value;
    r.marks = w["?Lista"].marks;
    return r;
}

TEST_F(Desktop, EveryKindOfControl) {
    const std::string t = "Wszystkie kontrolki";
    Person p([&](Person& me) {
        if (!me.wait(t)) return;
        // Taken before the first input, so that the picture shows the window as it opened.
        expect_picture(t, "all_controls");
        me.on(t, "?Nowy", [](QWidget* w) { EXPECT_EQ(w->toolTip(), QStringLiteral("Nowa pozycja")); });
        me.click(t, "?Nowy");
        me.type(t, "?Opis", "linia 1");
        me.key(t, "?Opis", Qt::Key_Return);  // a new line, not the default button
        me.type(t, "?Opis", "linia 2");
        // A check box and a radio button take a click on their box or caption.
        for (const char* box : {"?Aktywny", "?R2"})
            me.on(t, box, [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() / 2)); });
        me.on(t, "?Ilosc", [](QWidget* w) {
            // Five pixels from the left edge is the number's field, clear of the arrows at the
            // right. Two steps up from 0 then give the expected "2".
            QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, w->height() / 2));
            QTest::keyClick(w, Qt::Key_Up);
            QTest::keyClick(w, Qt::Key_Up);
        });
        me.on(t, "?Waluta", [](QWidget* w) {
            // Focus is set directly, because a click would open the drop-down list and the arrow
            // key would go there.
            w->setFocus();
            QTest::keyClick(w, Qt::Key_Down);
        });
        // The earlier input has to be handled before the list takes keys, so that the events come
        // from a settled window.
        if (!me.wait(t)) return;
        me.on(t, "?Lista", [](QWidget* w) {
            auto* list = static_cast<QTreeWidget*>(w);
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Space);  // marks the highlighted row
            QHeaderView* h = list->header();
            // The section's position allows for scrolling; index 1 is the second column, reported
            // by the model as 2.
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 5, h->height() / 2));
            QTest::keyClick(list, Qt::Key_K);
            QTest::keyClick(list, Qt::Key_Delete);
            QTest::keyClick(list, Qt::Key_3, Qt::ControlModifier);
        });
        me.click(t, "?Kolor");
        // The coloured panel's click is handled before ?OK ends the loop.
        if (!me.wait(t)) return;
        me.click(t, "?OK");
    });
    const AllControls r = run_all_controls();
    p.procedure_returned();
    p.finish();
    EXPECT_EQ(r.opis, "linia 1\nlinia 2");
    EXPECT_EQ(r.aktywny, "1");
    EXPECT_EQ(r.rodzaj, "2");
    EXPECT_EQ(r.ilosc, "2");
    EXPECT_EQ(r.waluta, "EUR");
    // Space marked the highlighted row, which was the first, and the later keys left that mark
    // alone.
    EXPECT_EQ(r.marks, (std::set<int>{1}));
    for (const char* e : {"Accepted ?Nowy", "Accepted ?Opis", "Accepted ?Aktywny", "Accepted ?Rodzaj", "Accepted ?Ilosc",
                          "NewSelection ?Waluta", "Accepted ?Waluta", "HeaderPressed ?Lista 2", "Key ?Lista",
                          "Key ?Lista 46", "Key ?Lista 259", "Accepted ?Kolor", "Selected ?Opis"})
        EXPECT_NE(std::find(r.events.begin(), r.events.end(), e), r.events.end()) << e << " in " << ::testing::PrintToString(r.events);
    // Enter in the multi-line text was a new line: the default button came only from its click.
    EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "Accepted ?OK"), 1);
}

// --- fonts and dialog units -----------------------------------------------------------

TEST_F(Desktop, FontsAndDialogUnits) {
    namespace U = ui::qt;
    // Fonts are measured on the GUI thread, as the backend itself does its layout there.
    Q::on_gui([] {
        const QString substitute = QStringLiteral("DejaVu Sans Condensed");
        // A listed name, an empty one, another letter case with a trailing blank and an unknown
        // family all end at the same substitute; an installed family keeps its own name.
        EXPECT_EQ(U::drawn_family("Tahoma"), substitute);
        EXPECT_EQ(U::drawn_family(""), substitute);
        EXPECT_EQ(U::drawn_family("tahoma "), substitute);
        EXPECT_EQ(U::drawn_family("Czcionka, której nie ma"), substitute);
        EXPECT_EQ(U::drawn_family("DejaVu Sans Mono"), QStringLiteral("DejaVu Sans Mono"));  // installed: kept
        // The substitute at 8 points gives Tahoma 8's base units at 96 dpi, so layouts hold.
        const U::DialogUnits du = U::DialogUnits::of(U::window_font("", 8));
        // Four horizontal units make base_x pixels and eight vertical units make base_y, so one
        // unit is 1.5 pixels wide and 1.625 high.
        EXPECT_EQ(du.base_x, 6);
        EXPECT_EQ(du.base_y, 13);
        EXPECT_EQ(du.x(4), du.base_x);
        EXPECT_EQ(du.y(8), du.base_y);
        for (int v : {0, 1, 7, 100, 252})
            EXPECT_EQ(du.to_du_x(du.x(v)), v) << v;
        // A weight of 700 gives bold, and a size of 0 falls back to 8 points.
        EXPECT_TRUE(U::window_font("Tahoma", 16, 700).bold());
        EXPECT_EQ(U::window_font("Tahoma", 0).pointSize(), 8);
    });

    // Sizes given in dialog units; the window no smaller than its placement.
    ui::Window w("Rozmiary");
    // At the base units checked above, 80 units make a field 120 pixels wide.
    w.add(ui::ControlKind::Entry, "?Kod").with_geometry(0, 0, 80, 14);
    w.add(ui::ControlKind::Button, "?OK", "OK");
    // 200 units are 300 pixels, the least width the window may have although its contents need
    // less.
    w.placement = {0, 0, 200, 0};
    // Opened before the person exists; input is queued for this thread until the loop below reads
    // it.
    w.open();
    Person p([&](Person& me) {
        if (!me.wait("Rozmiary")) return;
        Q::on_gui([&] {
            const U::DialogUnits du = U::DialogUnits::of(U::window_font("", 8));
            QWidget* e = Q::control("Rozmiary", "?Kod");
            // A failed ASSERT leaves only this inner lambda, so the click on ?OK still follows and
            // the loop below ends.
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->width(), du.x(80));
            EXPECT_EQ(e->height(), du.y(14));
            EXPECT_GE(Q::top_level("Rozmiary")->width(), du.x(200));
        });
        me.click("Rozmiary", "?OK");
    });
    int accepted = 0;
    // The count goes up only for an Accepted event and is then above zero, so the first one closes
    // the window.
    while (ui::Event* ev = w.next_event())
        if (ev->kind == ui::EventKind::Accepted && ++accepted) w.close();
    p.procedure_returned();
    p.finish();
    EXPECT_EQ(accepted, 1);
}

// --- the timer and the mailbox of a window's thread -------------------------------------

TEST_F(Desktop, TimerAndPostedEventsReachTheWindowsThread) {
    // Guards `seen`, which the worker fills while the person and the test look into it.
    std::mutex m;
    std::vector<std::string> seen;
    std::atomic<yeb::LONG> thread{0};
    auto saw = [&](const std::string& what) {
        std::lock_guard l(m);
        return std::find(seen.begin(), seen.end(), what) != seen.end();
    };
    std::thread worker([&] {
        ui::Window w("Zegar");
        w.add(ui::ControlKind::Button, "?Zamknij", "Zamknij");
        w.set_timer(1);
        w.open();
        // Stored before the loop starts. The person's wait needs this thread to be waiting for
        // input, so the number is there when the event is posted.
        thread = yeb::rt::thread_number();
        int timers = 0;
        while (ui::Event* ev = w.next_event()) {
            // Held while an event is handled and not during next_event, which would lock the
            // person out for as long as the window waits.
            std::lock_guard l(m);
            // Only the third tick leaves an entry, so later ticks do not pile up more.
            if (ev->kind == ui::EventKind::Timer && ++timers == 3) seen.push_back("3 timers");
            if (ev->kind == ui::EventKind::Posted) seen.push_back("posted " + std::to_string(ev->code));
            if (ev->kind == ui::EventKind::Accepted) w.close();
        }
    });
    Person p([&](Person& me) {
        if (!me.wait("Zegar")) return;
        // The number comes back as the code of the Posted event, which the worker records as
        // "posted 523".
        yeb::rt::post(thread, 523);
        for (int i = 0; i < 500 && !(saw("3 timers") && saw("posted 523")); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        me.click("Zegar", "?Zamknij");
    });
    // The worker is joined before the person: if the person gave up, its closing of windows is
    // what lets this join end.
    worker.join();
    p.procedure_returned();
    p.finish();
    EXPECT_TRUE(saw("3 timers"));
    EXPECT_TRUE(saw("posted 523"));
}

// A message box holds its own thread's window only: a window of another thread goes on.
TEST_F(Desktop, AMessageBoxHoldsOnlyItsThreadsWindow) {
    // The same loop serves both threads. With `asks` set, the message box blocks its thread inside
    // the handling of the click, and the window closes only after the answer.
    auto window = [](const std::string& title, bool asks, std::atomic<bool>& done) {
        ui::Window w(title);
        w.add(ui::ControlKind::Button, "?Dalej", "Dalej");
        w.open();
        while (ui::Event* ev = w.next_event()) {
            if (ev->kind != ui::EventKind::Accepted) continue;
            if (asks) ui::dialogs().message_box({"Pytanie A", "Czy na pewno?", ui::Icon::Question, ui::button::Ok});
            w.close();
        }
        // Set after the loop has ended, so it says that the procedure is through and not merely
        // that the button was pressed.
        done = true;
    };
    std::atomic<bool> a_done{false}, b_done{false}, b_done_first{false};
    std::thread a([&] { window("Okno A", true, a_done); });
    Person p([&](Person& me) {
        if (!me.wait("Okno A")) return;
        me.click("Okno A", "?Dalej");
        // Box A is up before B is clicked, so B is used while A's thread is blocked.
        if (!me.wait("Pytanie A") || !me.wait("Okno B")) return;
        me.click("Okno B", "?Dalej");
        for (int i = 0; i < 500 && !b_done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Recorded before the box is answered: B has finished while A is still held by its
        // question.
        b_done_first = b_done && !a_done;
        me.on("Pytanie A", "", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); });
        // Closing everything lets both threads end, so the joins below do not hang and the failure
        // is reported by the checks.
        if (!b_done) me.give_up();  // the box held the other thread's window too
    });
    // Runs on the test thread while A has a thread of its own, so the two windows belong to
    // different threads.
    window("Okno B", false, b_done);
    a.join();
    p.procedure_returned();
    p.finish();
    EXPECT_TRUE(b_done_first);
    EXPECT_TRUE(a_done);
}

// --- message boxes -------------------------------------------------------------------------

TEST_F(Desktop, MessageBoxButtonsAndDefault) {
    using namespace ui::button;
    // The same question with Yes, No and Cancel is asked for each case; No is its default, so the
    // three cases expect three different answers.
    struct Case {
        const char* what;
        std::function<void(QWidget*)> act;
        unsigned answer;
    } cases[] = {
        {"Enter answers the default", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }, No},
        {"Esc answers Cancel", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }, Cancel},
        {"a click on Tak",
         [](QWidget* w) {
             // Found by its caption, since Qt decides where the buttons stand.
             for (auto* b : w->findChildren<QAbstractButton*>())
                 if (b->text() == QString::fromUtf8("Tak")) QTest::mouseClick(b, Qt::LeftButton);
         },
         Yes},
    };
    // One picture is enough for three equal boxes. The person of a round is joined before the next
    // starts, so the flag needs no lock.
    bool pictured = false;
    for (const auto& c : cases) {
        Person p([&](Person& me) {
            if (!me.wait("Pytanie")) return;
            if (!pictured) expect_picture("Pytanie", "message_box");
            pictured = true;
            me.on("Pytanie", "", c.act);
        });
        // The "|" in the text starts a new line in the box.
        const ui::MessageBoxRequest m{"Pytanie", "Czy zapisać zmiany w kursie waluty?|Zmiany zostaną zapisane w bazie.",
                                      ui::Icon::Question, Yes | No | Cancel, No};
        const unsigned got = ui::dialogs().message_box(m);
        p.procedure_returned();
        p.finish();
        EXPECT_EQ(got, c.answer) << c.what;
    }
}

// --- windows without a database: each shown, then closed as a person closes it -----------

TEST_F(Desktop, WindowsOpenAndCloseByTheirCloseBox) {
    yeb::rt::APPLICATIONID.set("Test");
    yeb::startup::set_program_version(yeb::startup::ProgramVersion{"2026  ", "1.5   "});
    // Titles are compared exactly, so the trailing blank in one of them counts.
    struct Case {
        const char* title;
        std::function<void()> run;
        std::vector<std::string> controls;  // widgets the window must have
    } cases[] = {
        {"O programie ...", [] { yeb::dictionaries::_YEBABOUT(""); }, {"?Obraz", "?Wersja", "?Zamknij"}},
        {"Test .: informacja ", [] { L::KomunikatSposobLogowania(); }, {"?Ikona", "?Tekst"}},
        {"Zmiana hasła",
         [] {
             // The procedure gets the buffer together with its length, 64 characters filled with
             // blanks.
             std::string buffer(64, ' ');
             L::ZMIEN_HASLO_EDYCJA(buffer, buffer.size(), 0);
         },
         {"?NoweHaslo", "?PowtorzHaslo"}},
        {"Definicja rekordu kolektora", [] { yeb::dictionaries::DEFINIUJREKORDKOLEKTORA(1); }, {}},
    };
    for (const auto& c : cases) open_and_close(c.title, c.run, c.controls);
    // The version is kept for the whole process, so it is taken back for the tests that follow.
    yeb::startup::set_program_version(std::nullopt);
}

// The workstation configuration window as it first shows, over a machine of its own.
TEST_F(Desktop, WorkstationConfigurationWindow) {
    const char* tmp = std::getenv("YEB_TEST_TMP");
    // The process number keeps test programs that run at the same time out of each other's
    // directory.
    const std::filesystem::path machine =
        std::filesystem::path(tmp ? tmp : "/tmp") / ("ui-machine-" + std::to_string(::getpid()));
    // Leftovers of an earlier process with the same number would change the picture.
    std::filesystem::remove_all(machine);
    ::setenv("YEB_MACHINE_DIR", machine.c_str(), 1);
    // No fiscal driver object is registered here: its warning is collected, not shown.
    auto messages = std::make_shared<yeb::msg::ScriptedPresenter>();
    // Set before the procedure starts and taken back after it, because the presenter is shared
    // beyond this test.
    yeb::msg::set_presenter(messages);
    const std::string t = "Parametry komputera";
    Person p([&](Person& me) {
        if (!me.wait(t)) return;
        expect_picture(t, "workstation_configuration");
        me.on(t, "", [](QWidget* w) { w->close(); });
    });
    yeb::config::KONFIGURACJAKOMPUTERA();
    p.procedure_returned();
    p.finish();
    yeb::msg::set_presenter(nullptr);
    ::unsetenv("YEB_MACHINE_DIR");
}

// --- the standard dialogs on the desktop ---------------------------------------------------

TEST_F(Desktop, StandardDialogs) {
    // Esc cancels each of them.
    struct Case {
        // `ask` runs on the test thread and blocks there, while `check` looks at the open dialog
        // on the GUI thread just before Esc.
        const char* what;
        std::function<bool()> ask;
        std::function<void(QWidget*)> check;  // the dialog as shown
    } cases[] = {
        {"colour",
         [] {
             ui::ColourRequest r{"Kolor tła", 0x0000FF};
             return ui::dialogs().choose_colour(r);
         },
         [](QWidget* d) { EXPECT_EQ(d->windowTitle(), QString::fromUtf8("Kolor tła")); }},
        {"file",
         [] {
             ui::FileRequest r{"Wybierz plik", "Pliki INI|*.INI;*.CFG|Wszystkie pliki|*.*"};
             return ui::dialogs().choose_file(r);
         },
         [](QWidget* d) {
             // The "|" filter as the dialog's named filters, patterns of one entry together.
             EXPECT_EQ(static_cast<QFileDialog*>(d)->nameFilters(),
                       (QStringList{"Pliki INI (*.INI *.CFG)", "Wszystkie pliki (*.*)"}));
         }},
        {"folder",
         [] {
             ui::FolderRequest r{"Wybierz katalog", "/tmp"};
             return ui::dialogs().choose_folder(r);
         },
         [](QWidget* d) { EXPECT_EQ(static_cast<QFileDialog*>(d)->fileMode(), QFileDialog::Directory); }},
    };
    // The argument carries only a type: callers pass a null pointer that is not dereferenced. The
    // loop looks for a visible top-level widget of that type for up to 5 seconds and returns null
    // after that. It finds menus too, which are not dialogs and which wait_for would miss.
    auto shown_dialog = [](auto* type_tag) {
        QWidget* found = nullptr;
        for (int i = 0; i < 500 && !found; ++i) {
            Q::on_gui([&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->isVisible() && qobject_cast<std::remove_pointer_t<decltype(type_tag)>*>(w)) found = w;
            });
            if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return found;
    };
    for (const auto& c : cases) {
        std::thread person([&] {
            QWidget* d = shown_dialog(static_cast<QDialog*>(nullptr));
            ASSERT_NE(d, nullptr) << c.what;
            Q::on_gui([&] {
                c.check(d);
                // The key goes to the focused child, as from a keyboard; without one the dialog
                // gets it directly.
                QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Escape);
            });
        });
        // Blocks until the other thread has pressed Esc. A cancel is reported as false.
        EXPECT_FALSE(c.ask()) << c.what;
        person.join();
    }

    // The colour chosen, and the custom colours kept by the caller both ways.
    std::array<std::int32_t, 16> custom{};
    // Green in slot 3 has to reach the dialog; slot 5, set inside it, has to come back to the
    // caller.
    custom[3] = 0x00FF00;
    ui::ColourRequest r{"Kolor tła", 0x0000FF};
    r.custom = &custom;
    std::thread person([&] {
        QWidget* d = shown_dialog(static_cast<QColorDialog*>(nullptr));
        ASSERT_NE(d, nullptr);
        Q::on_gui([&] {
            auto* cd = static_cast<QColorDialog*>(d);
            EXPECT_EQ(QColorDialog::customColor(3), QColor(0, 255, 0));
            EXPECT_EQ(cd->currentColor(), QColor(255, 0, 0));
            // Red 1, green 2 and blue 3 come back as 0x030201, with red in the lowest byte.
            QColorDialog::setCustomColor(5, QColor(1, 2, 3));
            // The bytes differ so that swapped channels would show: they come back as 0x302010.
            cd->setCurrentColor(QColor(0x10, 0x20, 0x30));
            cd->accept();
        });
    });
    EXPECT_TRUE(ui::dialogs().choose_colour(r));
    person.join();
    EXPECT_EQ(r.colour, 0x302010);
    EXPECT_EQ(custom[5], 0x030201);

    // The popup menu: a separator and an unavailable item count, and are not chosen.
    std::thread chooser([&] {
        // The menu is open on the GUI thread while the test thread waits in popup_menu for its
        // answer.
        QWidget* m = shown_dialog(static_cast<QMenu*>(nullptr));
        ASSERT_NE(m, nullptr);
        Q::on_gui([&] {
            auto actions = m->actions();
            ASSERT_EQ(actions.size(), 4);
            EXPECT_TRUE(actions[1]->isSeparator());
            EXPECT_FALSE(actions[2]->isEnabled());
            // Index 3 is the fourth entry, answered as 4: the separator and the disabled item
            // before it are counted.
            static_cast<QMenu*>(m)->setActiveAction(actions[3]);
            QTest::keyClick(m, Qt::Key_Return);
        });
    });
    EXPECT_EQ(ui::dialogs().popup_menu({"Wybierz", "-", "~Usuń", "Zamknij okno"}), 4);
    chooser.join();
}

// --- the splash ----------------------------------------------------------------------------

TEST_F(Desktop, SplashShowsTheModuleOnItsPicture) {
    yeb::rt::APPLICATIONID.set("YEB_PROC");
    ui::Window splash("", "P95$WINDOW");
    yeb::startup::prepare_splash(splash);
    splash["2"].text = "Business";
    splash["3"].text = "Intelligence";
    splash["4"].text = "Wersja 2020.2";
    // As the start-up lays the lines out: right-aligned on the picture.
    for (const char* n : {"2", "3", "4"}) {
        auto& c = splash[n];
        // Four units for each character, not byte: "Business" has 8, so it is 32 wide and starts
        // at 220, and "Intelligence" with 12 is 48 wide and starts at 204. Both end at 252.
        c.width = static_cast<int>(yeb::text::char_count(c.text)) * 4;
        c.x = 252 - c.width;
    }
    splash.open();
    Person p([&](Person& me) {
        // This thread runs no event loop for the splash, so the wait is satisfied once the window
        // is shown.
        if (me.wait("", false)) expect_picture("", "splash");
    });
    // Joined before the splash closes, so that the picture is taken while it is still up.
    p.finish();
    splash.close();
    // A closed window has no more events, so this returns at once instead of waiting.
    EXPECT_EQ(splash.next_event(), nullptr);
}

// --- the login windows, over a database of each engine ----------------------------------

const yeb::LONG kToday = yeb::time::day_number(2024, 5, 10);

// A database fixture with the desktop backend over it: its own settings, windows shown.
// The case's own state comes in prepare() and goes in clean_up().
template <class Base>
class OnDesktop : public Base {
protected:
    using Base::Base;
    // The display is checked first, so no database is prepared for a test that cannot run.
    void SetUp() override {
        std::string why;
        if (!desktop(&why)) GTEST_SKIP() << "no desktop backend: " << why;
        Base::SetUp();
        // A skip or a failed ASSERT in the base leaves only the base's SetUp, so it has to be
        // asked for here; the same holds after prepare().
        if (this->IsSkipped() || this->HasFatalFailure()) return;
        ui::testing::fresh_settings();
        yeb::rt::QZAPIACTIVE = 0;
        prepare();
        if (this->HasFatalFailure()) return;
        // Comes after prepare(), which may reset the group and would wipe the company number.
        Group::update([](Group& g) { g.FirmaId = 1; });
        ui::set_backend(desktop(nullptr));
    }
    void TearDown() override {
        // Undone in the opposite order: windows first, then the case's own state, then the
        // database beneath them.
        ui::set_backend(nullptr);
        clean_up();
        Base::TearDown();
    }
    virtual void prepare() {}
    virtual void clean_up() {}
};

class LoginOnDesktop : public OnDesktop<db::testing::CompanyDb> {
protected:
    LoginOnDesktop() : OnDesktop("qtlogin") {}
    void prepare() override {
        Group::reset();
        yeb::rt::G_SOPEPASS.wipe();
        yeb::rt::APPLICATIONID.set("Test");
        yeb::rt::set_command_line({});
        // A fixed clock makes the picture and the comparison with the password's date the same on
        // whatever day the test runs.
        yeb::time::set_fixed_now(kToday, yeb::time::clock_value(10, 0, 0));
        yeb::startup::ZaladujDefinicjeKomunikatow();
        // The login's neighbours that reach outside the database: no pauses, no connection.
        L::reset_neighbours();
        L::reset_failures();
        L::neighbours().pause = [](int) {};
        L::neighbours().set_connection_str = [] {};
        L::neighbours().disconnect_login_tables = [] {};
        // One operator, JAN, is written to the test database. The record keeps the encoded form of
        // the password, while the test types the plain one.
        auto& t = db::thread_table<dict::OpeKartyRec>();
        ASSERT_NE(db::open_table<dict::OpeKartyRec>(), nullptr);
        t.rec = dict::OpeKartyRec{};
        t.rec.Ope_GIDTyp = 128;
        t.rec.Ope_Ident = "JAN";
        t.rec.Ope_Nazwisko = "Jan Kowalski";
        t.rec.Ope_Klucz = "Qx";
        t.rec.Ope_Haslo = L::ZAKODUJHASLOSHA256("Tajne1");
        t.rec.Ope_DataHasla = kToday - 1;
        ASSERT_TRUE(t.add_identity()) << db::FILEERROR();
    }
    void clean_up() override {
        // The neighbours, the presenter and the clock are shared by the whole process, so later
        // tests would otherwise inherit them.
        L::reset_neighbours();
        yeb::msg::set_presenter(nullptr);
        yeb::time::use_system_clock();
    }
};

TEST_P(LoginOnDesktop, KeysAndClicksToALoggedInSession) {
    const std::string t = "Rejestracja operatora";
    Person p([&](Person& me) {
        if (!me.wait(t)) return;
        // Taken before the first key, while both fields are as the window opened them.
        expect_picture(t, "operator_login");
        // A wrong password first: the window stays and takes the focus back.
        me.type(t, "?OperIdent", "JAN");
        // Tab leaves the field, so the name is accepted before the password is typed.
        me.key(t, "?OperIdent", Qt::Key_Tab);
        me.type(t, "?Haslo", "zle");
        me.click(t, "?AcceptButton");
        // The window has turned the wrong password down once its thread waits for input again.
        if (!me.wait(t)) return;
        me.on(t, "?Haslo", [](QWidget* w) {
            auto* e = static_cast<QLineEdit*>(w);
            // Clears whatever the field still holds, so the right password does not end up
            // appended to the wrong one. Return then presses the default button.
            e->selectAll();
            QTest::keyClick(e, Qt::Key_Backspace);
            type_keys(e, QStringLiteral("Tajne1"));
            QTest::keyClick(e, Qt::Key_Return);
        });
    });
    yeb::CString oper(""), haslo("");
    // Blocks until the second attempt succeeds; 0 is the result of a completed login.
    const yeb::LONG rc = L::Logowanie_UstalUsera(oper, haslo, 0, 0, 0);
    p.procedure_returned();
    p.finish();
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(Group::get().OperatorIdent.str(), "JAN");
}

TEST_P(LoginOnDesktop, DatabaseChoice) {
    // Three databases are stored, and the test picks FIRMA, which is neither the first nor the
    // last.
    yeb::ext::save_collection({true, "C", {{"DEMO", "NET:demo,sqlite"}, {"FIRMA", "NET:firma,sqlite"}, {"C", "NET:c,sqlite"}}});
    const std::string t = "Wybór bazy";
    Person p([&](Person& me) {
        if (!me.wait(t)) return;
        expect_picture(t, "database_choice");
        me.on(t, "?wybrana_baza", [](QWidget* w) {
            auto* list = static_cast<QTreeWidget*>(w);
            const QRect r = list->visualItemRect(list->topLevelItem(1));
            // The double click picks the row and the window stays; the script waits until it has
            // been handled and then accepts.
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
        });
        if (!me.wait(t)) return;
        me.click(t, "?AcceptButton");
    });
    const yeb::LONG rc = L::LOGOWANIE_USTALBAZE("", yeb::SHORT{0});
    p.procedure_returned();
    p.finish();
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(Group::get().PolaczenieBazy.NazwaBazy.str(), "FIRMA");
}

// Each login test runs once for each database engine, with the engine's name in the test's name.
INSTANTIATE_TEST_SUITE_P(Engines, LoginOnDesktop, db::testing::both_engines(), db::testing::engine_name);

// --- the rate list -------------------------------------------------------------------------

class RateListOnDesktop : public OnDesktop<yeb::dictionaries::testing::CompanyDb> {
protected:
    // Fills the test database with four EUR rates over three days, under two numbers in WaE_Lp.
    void prepare() override {
        Group::update([](auto& g) {
            g.WalutaSystemowa = "PLN";
            g.TypKursu = 2;
        });
        yeb::dictionaries::set_QueueKursy({{1, "Średni NBP"}});
        auto& t = db::thread_table<dict::WalElemRec>();
        ASSERT_NE(db::open_table<dict::WalElemRec>(), nullptr);
        // The last row holds 425.0 with a multiplier field of 100 where the others have 1; 425 /
        // 100 is 4.25, the same as today's row under the first number.
        struct Row {
            yeb::SHORT lp;
            yeb::LONG day;
            std::int32_t m;
            double l;
        } rows[] = {{1, kToday - 2, 1, 4.30}, {1, kToday, 1, 4.25}, {2, kToday - 1, 1, 4.30}, {2, kToday, 100, 425.0}};
        for (const auto& r : rows) {
            // The record is reused, so it is emptied to keep values of the previous row out of the
            // next.
            t.clear();
            t.rec.WaE_Symbol = "EUR";
            t.rec.WaE_Lp = r.lp;
            t.rec.WaE_KursTS = yeb::time::TIMESTAMP(r.day, yeb::time::clock_value(9, 0, 0));
            t.rec.WaE_KursM = r.m;
            t.rec.WaE_KursL = *yeb::num::Decimal::from_double(r.l);
            ASSERT_TRUE(t.add()) << db::FILEERROR();
        }
    }
    // The queue outlives the fixture, so it is emptied for the tests that follow.
    void clean_up() override { yeb::dictionaries::set_QueueKursy({}); }
};

TEST_P(RateListOnDesktop, ChoosingARateByTheKeyboard) {
    const std::string t = "Wybierz kurs - EUR";
    Person p([&](Person& me) {
        if (!me.wait(t)) return;
        expect_picture(t, "rate_list");
        me.key(t, "?List", Qt::Key_Down);
        // The new selection has to reach the procedure before the button reads it.
        if (!me.wait(t)) return;
        me.click(t, "?Wybierz");
    });
    // WAELISTA takes no arguments: the currency comes from this thread's WalNagRec record and the
    // mode from GLOBALREQUEST, so both are set before the call. The expected title ends in this
    // symbol.
    db::thread_table<dict::WalNagRec>().rec.WaN_Symbol = "EUR";
    yeb::rt::GLOBALREQUEST() = 4;
    yeb::dictionaries::WAELISTA();
    p.procedure_returned();
    p.finish();
    // The procedure reports through this global; 1 is the answer after a rate was chosen.
    EXPECT_EQ(yeb::rt::GLOBALRESPONSE(), 1);
}

TEST_P(RateListOnDesktop, ListsOverTheDatabaseOpenAndClose) {
    // Set explicitly, as the test above leaves 4 here and the lists would open in another mode.
    yeb::rt::GLOBALREQUEST() = 0;
    // Adds an administrator's card to the database before the operator list opens over it.
    auto& cards = db::thread_table<dict::OpeKartyRec>();
    ASSERT_NE(db::open_table<dict::OpeKartyRec>(), nullptr);
    cards.rec = dict::OpeKartyRec{};
    cards.rec.Ope_GIDTyp = 128;
    cards.rec.Ope_Ident = "ADMIN";
    cards.rec.Ope_Administrator = 1;
    ASSERT_TRUE(cards.add_identity()) << db::FILEERROR();
    // The two lists run one after the other on this thread; the first has returned before the
    // second opens.
    open_and_close("Plan kont", [] { yeb::dictionaries::KontaLista(); }, {"?List"});
    open_and_close("Lista operatorów", [] { L::OPELISTA(); }, {"?List"});
}

INSTANTIATE_TEST_SUITE_P(Engines, RateListOnDesktop, db::testing::both_engines(), db::testing::engine_name);

// --- the document definitions' windows, over their fixture company ---------------------

using DefinitionsOnDesktop = OnDesktop<yeb::docdefs::testing::DefinitionsDb>;

// Both windows are opened for document definition data of the fixture and closed by their close
// box; a control missing from the list given for a window is a failure.
TEST_P(DefinitionsOnDesktop, StockAndDiagnosticsWindowsOpenAndClose) {
    open_and_close("Stany rezerwacji wszystkich [x]",
                   [] { yeb::docdefs::DokTwrStanyRez(yeb::shared::TGID{16, 1, 10, 0}.to_string(), "x", 0, 2, 0, 2033, 0, 0); },
                   {"?BrowseQueue"});
    open_and_close("Definiowanie dokumentów - debug",
                   [] { yeb::docdefs::DOKDEBUG({}, std::nullopt, {}, 1, 0, 2033, std::nullopt, std::nullopt); },
                   {"?BrowseQueue", "?cNazwaZmiennej"});
}

INSTANTIATE_TEST_SUITE_P(Engines, DefinitionsOnDesktop, db::testing::both_engines(), db::testing::engine_name);

}  // namespace
