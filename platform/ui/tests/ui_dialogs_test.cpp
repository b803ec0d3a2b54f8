// The dialogs built from model windows, the message service's presenter, the list
// helpers and a window on a thread of its own, all on the headless backend.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/msg/message_service.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "platform/rt/threads_table.hpp"
#include "platform/ui/headless.hpp"
#include "platform/ui/list_classes.hpp"
#include "platform/ui/message_presenter.hpp"
#include "platform/ui/model_dialogs.hpp"
#include "platform/ui/runtime_link.hpp"
#include "platform/ui/tests/sample_window.hpp"
#include "platform/ui/tests/test_settings.hpp"
#include "platform/ui/window_frame.hpp"

using namespace yeb::ui;
namespace fs = std::filesystem;

namespace {

// Dialogs reach the backend by two routes here. Those of md are windows of the model, so a script
// presses their controls by name; those asked through the installed backend take "answer" steps
// instead and are recorded in messages().
class UiModelDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        yeb::ui::testing::fresh_settings();
        hb = std::make_shared<HeadlessBackend>();
        set_backend(hb);
    }
    void TearDown() override {
        set_backend(nullptr);
        // The presenter is installed along with the backend and is process-wide, so it is taken
        // out here to keep it from the next test.
        yeb::msg::set_presenter(nullptr);

    }
    std::shared_ptr<HeadlessBackend> hb;
    ModelDialogs md;
};

// The buttons are named after their value in the mask: No is 4 and so ?B4, Yes is 2 and so ?B2.
// The text is cut at each "|" into ?Line1, ?Line2, and the icon shows as a "(?) " mark before the
// first line.
TEST_F(UiModelDialogs, MessageBoxAnswersTheButtonPressedAndClosingFollowsTheMask) {
    hb->script("press ?B4\n");
    EXPECT_EQ(md.message_box({"Pytanie", "Usunąć rekord?|Nie można cofnąć.", Icon::Question, button::Yes | button::No,
                              button::Yes}),
              button::No);
    auto snap = hb->snapshot("Pytanie");
    EXPECT_EQ(snap["?Line1"].text, "(?) Usunąć rekord?");
    EXPECT_EQ(snap["?Line2"].text, "Nie można cofnąć.");
    EXPECT_TRUE(snap["?B2"].is_default);

    // A question without Cancel cannot be closed; with Cancel closing is Cancel.
    hb->script("close\npress ?B2\n");
    EXPECT_EQ(md.message_box({"P", "?", Icon::Question, button::Yes | button::No, button::No}), button::Yes);
    hb->script("close\n");
    EXPECT_EQ(md.message_box({"P", "?", Icon::Question, button::Yes | button::No | button::Cancel, 0}), button::Cancel);
    // Ok alone also allows closing, and the answer is then Ok.
    hb->script("close\n");
    EXPECT_EQ(md.message_box({"I", "Gotowe", Icon::Information, button::Ok, 0}), button::Ok);
}

TEST_F(UiModelDialogs, ColourDialogKeepsTheCustomColoursAndFollowsTheFlags) {
    std::array<std::int32_t, 16> custom{};
    custom[0] = 0x00F8F8F8;
    bool list_hidden = false;
    std::string start;
    // The steps run in order inside choose_colour. The first looks at the dialog as it opens, the
    // early select is ignored because its list is still hidden, and after ?Definiuj the typed
    // colour is stored in slot 3, which is custom[2] since slots count from 1.
    hb->script({step::call([&](Window& w) {
                    list_hidden = w["?Wlasne"].hidden;
                    start = w["?Kolor"].value;
                }),
                step::select("?ListaWlasnych", 3),  // hidden until the custom part is opened
                step::press("?Definiuj"),
                step::type("?Kolor", "#FF8000"),
                step::select("?ListaWlasnych", 3),
                step::press("?Dodaj"),
                step::press("?OK")});
    ColourRequest r{"Wybierz kolor", 0x123456, colour_flag::AnyColour, &custom};
    EXPECT_TRUE(md.choose_colour(r));
    EXPECT_TRUE(list_hidden);
    EXPECT_EQ(start, "#000000");  // without RgbInit the dialog starts from black
    // "#FF8000" has red FF, green 80 and blue 00; with red in the low byte that makes 0x000080FF.
    EXPECT_EQ(r.colour, 0x000080FF);  // Windows RGB: red in the low byte
    EXPECT_EQ(custom[2], 0x000080FF);
    EXPECT_EQ(custom[0], 0x00F8F8F8);
    auto log = hb->log();
    EXPECT_NE(std::find(log.begin(), log.end(), "ignored select ?ListaWlasnych 3"), log.end());

    // Full open, start colour given; a chosen custom colour; a bad text beeps; Cancel keeps the colour.
    hb->script({step::call([&](Window& w) {
                    list_hidden = w["?Wlasne"].hidden;
                    start = w["?Kolor"].value;
                }),
                step::select("?ListaWlasnych", 1), step::press("?ListaWlasnych"), step::press("?OK")});
    ColourRequest r2{"Wybierz kolor", 0x00FF0000, colour_flag::RgbInit | colour_flag::FullOpen, &custom};
    EXPECT_TRUE(md.choose_colour(r2));
    EXPECT_FALSE(list_hidden);
    // The start value 0x00FF0000 has its FF in the blue byte, so the text ends in FF instead of
    // beginning with it.
    EXPECT_EQ(start, "#0000FF");
    EXPECT_EQ(r2.colour, 0x00F8F8F8);

    // "zielony" is no colour text, so ?OK beeps and the dialog stays open for the ?Cancel that
    // follows.
    hb->script("type ?Kolor zielony\npress ?OK\npress ?Cancel\n");
    ColourRequest r3{"Wybierz kolor", 7, colour_flag::RgbInit, &custom};
    EXPECT_FALSE(md.choose_colour(r3));
    EXPECT_EQ(r3.colour, 7);
    log = hb->log();
    EXPECT_NE(std::find(log.begin(), log.end(), "beep"), log.end());

    std::int32_t v = 0;
    EXPECT_TRUE(parse_colour_text("#0a0B0c", v));
    // The digits may be of either case and are read as red 0A, green 0B, blue 0C; colour_text
    // turns the value round again and writes capitals. Five digits are refused.
    EXPECT_EQ(v, 0x000C0B0A);
    EXPECT_EQ(colour_text(v), "#0A0B0C");
    EXPECT_FALSE(parse_colour_text("#12345", v));
}

TEST_F(UiModelDialogs, FileAndFolderDialogsBrowseWithFilters) {
    // The folder is emptied first, since files left by an earlier run would shift the row numbers
    // the scripts select.
    fs::path dir = fs::path(std::getenv("YEB_TEST_TMP") ? std::getenv("YEB_TEST_TMP") : "/tmp") / "ui_file_dialog";
    fs::remove_all(dir);
    fs::create_directories(dir / "podkatalog");
    std::ofstream(dir / "bazy.INI") << "x";
    std::ofstream(dir / "notatki.txt") << "x";
    std::vector<std::string> first, second;
    auto names = [](Window& w) {
        std::vector<std::string> out;
        for (auto& r : w["?Pozycje"].rows) out.push_back(r.field(1));
        return out;
    };
    // The listing is read before and after the filter changes. Row 3 is "bazy.INI" under either
    // filter, as ".." and the subfolder come first and folders are shown whatever the pattern.
    hb->script({step::call([&](Window& w) { first = names(w); }),
                step::select("?Filtr", 2),
                step::call([&](Window& w) { second = names(w); }),
                step::select("?Pozycje", 3),
                step::press("?Pozycje"),
                step::press("?OK")});
    FileRequest r{"Wybierz plik z informacjami o bazach", "Pliki INI|*.INI|Wszystkie pliki|*.*", "", dir.string(), false};
    ASSERT_TRUE(md.choose_file(r));
    EXPECT_EQ(first, (std::vector<std::string>{"..", "[podkatalog]", "bazy.INI"}));
    EXPECT_EQ(second, (std::vector<std::string>{"..", "[podkatalog]", "bazy.INI", "notatki.txt"}));
    EXPECT_EQ(r.file, (dir / "bazy.INI").string());

    // Saving: a new name typed; an empty name is refused.
    hb->script("type ?Plik \npress ?OK\ntype ?Plik nowy.ini\npress ?OK\n");
    FileRequest s{"Podaj plik do eksportu", "Pliki INI|*.INI", "", dir.string(), true};
    ASSERT_TRUE(md.choose_file(s));
    EXPECT_EQ(s.file, (dir / "nowy.ini").string());

    // Pressing row 2 goes into the subfolder, and ?OK then answers with the folder being shown,
    // not with a highlighted row.
    hb->script("select ?Pozycje 2\npress ?Pozycje\npress ?OK\n");
    FolderRequest f{"Wybierz folder", dir.string()};
    ASSERT_TRUE(md.choose_folder(f));
    EXPECT_EQ(f.folder, (dir / "podkatalog").string());

    hb->script("press ?Cancel\n");
    FolderRequest g{"Wybierz folder", dir.string()};
    EXPECT_FALSE(md.choose_folder(g));
    // Cancel leaves the request's own folder as it was, so a caller can go on using it.
    EXPECT_EQ(g.folder, dir.string());
    fs::remove_all(dir);
}

TEST_F(UiModelDialogs, PopupMenusSkipSeparatorsAndUnavailableItems) {
    hb->script("select ?Menu 2\npress ?Menu\nselect ?Menu 3\npress ?Menu\n");
    // The separator and the unavailable item are refused; then the script runs out.
    EXPECT_EQ(md.popup_menu({"Wybierz", "-", "~Edycja", "Odłącz"}), 0);
    // Positions count separators and unavailable items too, so "Odłącz" is 4 although it is the
    // second item that can be chosen.
    hb->script("select ?Menu 4\npress ?Menu\n");
    EXPECT_EQ(md.popup_menu({"Wybierz", "-", "~Edycja", "Odłącz"}), 4);

    PopupMenu menu;
    menu.add("Wybierz");
    menu.add_separator();
    // An item added with a name is known by it, here "edit"; one added without a name answers with
    // its text, and a separator has an empty name.
    menu.add("Edycja", "edit");
    menu.set_enabled("edit", false);
    EXPECT_EQ(menu.name_at(1), "Wybierz");
    EXPECT_EQ(menu.name_at(2), "");
    // Item 3 is unavailable, so the first ask() gives an empty name; the second takes item 1.
    hb->script("answer 3\nanswer 1\n");
    EXPECT_EQ(menu.ask(), "");
    EXPECT_EQ(menu.ask(), "Wybierz");
    auto log = hb->log();
    EXPECT_NE(std::find(log.begin(), log.end(), "popup Wybierz|-|~Edycja -> 0"), log.end());
}

TEST_F(UiModelDialogs, MessagesOfTheMessageServiceAreShownAsMessageBoxes) {
    // Installing the backend installed the presenter.
    hb->script({step::answer("1")});
    EXPECT_EQ(yeb::msg::YEBERR(100, "Inicjalizacja_systemu"), 1);
    ASSERT_EQ(hb->messages().size(), 1u);
    MessageBoxRequest m = hb->messages()[0];
    EXPECT_EQ(m.caption, "Błąd (100)");
    EXPECT_EQ(m.icon, Icon::Stop);
    EXPECT_NE(m.text.find("Inicjalizacja_systemu"), std::string::npos);

    yeb::msg::Message q;
    q.number = 4102;
    q.entry.kind = 4;
    // The blanks at the end are there to be cut: the remedy follows the text directly after an
    // empty line, "rekord?||Remedium: ...".
    q.entry.text = "Czy chcesz usunąć podświetlony rekord?   ";
    q.entry.remedy = "Sprawdź dane.";
    q.entry.buttons = button::Yes | button::No;
    q.default_button = button::No;
    MessageBoxRequest b = message_box_for(q);
    EXPECT_EQ(b.text, "Czy chcesz usunąć podświetlony rekord?||Remedium: Sprawdź dane.");
    EXPECT_EQ(b.default_button, button::No);
    // Yes is 2. It differs from the default No, so the result shows that the answer came from the
    // dialog and not from the default.
    hb->script("answer 2\n");
    EXPECT_EQ(DialogPresenter().present(q), button::Yes);
}

TEST(UiLists, SortHeaderSortsTextAsPolishAndNumbersAsNumbersKeepingHighlightAndMarks) {
    Control list;
    list.kind = ControlKind::List;
    list.columns = {{"Nazwa", 1, 10}, {"Ilość", 2, 5}};
    list.set_rows({{{"Maków", "10"}}, {{"łódź", "9"}}, {{"Lublin", "100"}}, {{"Zgierz", "2"}}});
    // The highlight and the marks are row numbers from 1, so sorting has to move them with their
    // rows: "Maków" goes from row 1 to row 3, and its mark with it.
    list.selected = 2;  // łódź
    list.marks = {1};   // Maków
    SortHeader sort;
    sort.sort_rows(list, 1);
    std::vector<std::string> got;
    for (auto& r : list.rows) got.push_back(r.field(1));
    // The Polish order puts "łódź" between "Lublin" and "Maków" and ignores case; comparing bytes
    // would put it after "Zgierz".
    EXPECT_EQ(got, (std::vector<std::string>{"Lublin", "łódź", "Maków", "Zgierz"}));
    EXPECT_EQ(list.highlighted()->field(1), "łódź");
    EXPECT_EQ(list.marks, (std::set<int>{3}));
    // The same column again turns the order round, while another column starts ascending. Compared
    // as text, the second column would give 10, 100, 2, 9.
    sort.sort_rows(list, 1);
    EXPECT_TRUE(sort.descending());
    EXPECT_EQ(list.rows[0].field(1), "Zgierz");
    sort.sort_rows(list, 2);
    EXPECT_FALSE(sort.descending());
    got.clear();
    for (auto& r : list.rows) got.push_back(r.field(2));
    EXPECT_EQ(got, (std::vector<std::string>{"2", "9", "10", "100"}));
}

// A window on a thread of its own ends as cancelled when the main thread sends it 280.
TEST(UiThreads, ForcedLogoutFromAnotherThreadClosesTheWindow) {
    yeb::ui::testing::fresh_settings();
    auto hb = std::make_shared<HeadlessBackend>();
    set_backend(hb);
    std::atomic<yeb::LONG> window_thread{0};
    // These are plain variables written by the window's thread, so they may be read here only
    // after join() has returned.
    sample::Result result;
    long response = 0;
    // The wait keeps the script from running out before 280 arrives; the window would otherwise be
    // closed by the end of the script, and "Notify 280" would not be the last event.
    hb->script({step::type("?Nazwa", "Wkręt"), step::call([&](Window&) {
                    // Wait, as a person would, until the notification is in the mailbox.
                    while (yeb::rt::pending_events() == 0) std::this_thread::yield();
                })});
    yeb::LONG t = yeb::rt::start([&] {
        window_thread = yeb::rt::thread_number();
        result = sample::run();
        response = yeb::rt::GLOBALRESPONSE();
    });
    ASSERT_NE(t, 0);
    // The window is up once it is in the threads table.
    for (;;) {
        // Both name and thread must match, so an entry of the same procedure on another thread
        // does not count as this window.
        bool up = false;
        for (auto& e : yeb::rt::OGLOBALTHREADS().GETTHREADSQUEUE()) up |= e.name == sample::kProcedure && e.thread == t;
        if (up) break;
        std::this_thread::yield();
    }
    // Sent only now that the window is registered. The callback in the script sees the waiting
    // event and returns, after which the window takes the event and ends.
    EXPECT_TRUE(yeb::rt::notify(t, kForcedLogout));
    ASSERT_TRUE(yeb::rt::join(t));
    EXPECT_EQ(result.events.back(), "Notify 280");
    EXPECT_EQ(result.result, 1);
    EXPECT_EQ(response, 2);
    // The window's entry must be gone from the table once its thread has ended, also after a
    // forced logout.
    for (auto& e : yeb::rt::OGLOBALTHREADS().GETTHREADSQUEUE()) EXPECT_NE(e.name, sample::kProcedure);
    set_backend(nullptr);
}

}  // namespace
