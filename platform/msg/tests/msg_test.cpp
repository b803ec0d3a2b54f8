/*
 * Drives the message service with a scripted presenter in place of a terminal, so a test can queue
 * answers and then look at what was shown. The fixture fills the shared catalogue with a few known
 * entries and afterwards resets the presenter, modes and error state, which outlive a single test.
 * Tests of pure functions and of the log sink run without it. The last test goes through to a real
 * log file in a scratch directory.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/msg/error_manager.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/msg/system_log.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"

namespace msg = yeb::msg;
namespace rt = yeb::rt;
using yeb::LONG;

namespace {

// Takes plain ints so the calls can use literals; kind, mask and default button are narrowed to a
// byte each, so values must stay below 256. The remedy stays empty.
msg::Entry entry(LONG id, int kind, int buttons, int def, std::string text, std::string cause = "",
                 std::string details = "") {
    msg::Entry e;
    e.id = id;
    e.kind = static_cast<std::uint8_t>(kind);
    e.buttons = static_cast<std::uint8_t>(buttons);
    e.default_button = static_cast<std::uint8_t>(def);
    e.text = std::move(text);
    e.cause = std::move(cause);
    e.details = std::move(details);
    return e;
}

struct MsgTest : ::testing::Test {
    // The test keeps its own reference, so it can still read the recorded messages after the
    // service is given another presenter.
    std::shared_ptr<msg::ScriptedPresenter> screen = std::make_shared<msg::ScriptedPresenter>();
    void SetUp() override {
        msg::set_presenter(screen);
        auto& cat = msg::GLOBALERRORS();
        cat.free_entries();
        cat.INICJUJBLEDY();
        // Mask 70 is 2 + 4 + 64 with default 2; mask 56 further down is 8 + 16 + 32 with default
        // 16, its middle button.
        cat.add_entry(entry(30445, 4, 70, 2,
                            "Występuje różnica pomiędzy czasem ustawionym na serwerze SQL %1, a czasem "
                            "bieżącym na stanowisku roboczym QZ %2.|Czy zmienić ustawienie czasu na "
                            "zgodne z czasem serwera SQL?"));
        // The entry shown for unknown numbers: its %4 receives the missing number, and its details
        // quote the other arguments and the file error.
        cat.add_entry(entry(999, 2, 1, 1, "Definicja komunikatu o numerze %4 nie została znaleziona.",
                            "", "Numer błędu=%4|@1=%1|@2=%2|@3=%3|@FileError=%FileError"));
        cat.add_entry(entry(1009, 2, 1, 1, "Błąd otwarcia tabeli %1.|%2"));
        cat.add_entry(entry(6041, 1, 56, 16, "Wybrane miejsce..."));
        msg::clear_error_state();
    }
    // The hook, capture mode and interface flag live outside the fixture, so one left set would
    // change what later tests see.
    void TearDown() override {
        msg::set_shown_hook(nullptr);
        msg::set_presenter(nullptr);
        msg::GLOBALERRORS().SETCAPTUREMODE(0);
        msg::GLOBALERRORS().INICJUJBLEDY();
        msg::GLOBALERRORS().free_entries();
        msg::clear_error_state();
        rt::QZAPIACTIVE = 0;
        msg::clear_api_messages();
    }
};

TEST(MsgBuildingBlocks, PlaceholdersAreFilledOnce) {
    msg::ErrorState s;
    s.error_code = 33;
    s.error_text = "Brak rekordu";
    s.file_error_code = "23000";
    s.file_error = "duplikat";
    s.file = "Sesje";
    s.field = "SES_Id";
    s.com_description = "Brak obiektu";
    s.message = "komunikat";
    // %[Nazwa] finds this pair and gives "Kolor"; %[NAME] has no pair and becomes empty, unlike an
    // unknown %x, which stays in the text as written.
    s.named = {{"Nazwa", "Kolor"}};
    // The second argument looks like a placeholder itself, to show that filling is a single pass.
    const std::array<std::string, 4> args{"a", "%2", "c", "d"};
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"%1|%2|%3|%4", "a|%2|c|d"},  // an argument is not scanned again
        {"%ErrorText/%ErrorCode/%Error", "Brak rekordu/33/(33) Brak rekordu"},
        {"%FileErrorCode %FileError %File.%Field", "23000 duplikat Sesje.SES_Id"},
        {"[%COMDesc] %Message %[Nazwa] %[NAME]", "[Brak obiektu] komunikat Kolor "},
        {"100% %x %", "100% %x %"},
        {"%10", "a0"},
    };
    // Longer names must win over shorter ones: if %Error were matched first, "%ErrorText" would
    // give "(33) Brak rekorduText". Numbers take one digit only, so "%10" is %1 followed by a 0.
    for (const auto& c : cases) EXPECT_EQ(msg::fill_placeholders(c.in, args, s), c.out) << c.in;
}

TEST(MsgBuildingBlocks, DefaultButtonFallsBackToTheFirstOfTheMask) {
    struct Case {
        int mask, wanted;
        LONG want;
    } cases[] = {
        {70, 2, 2}, {70, 4, 4}, {6, 1, 2}, {56, 16, 16}, {56, 64, 8},
        {65, 6, 1}, {66, 64, 64}, {1, 0, 1}, {0, 0, 1},
    };
    // Mask 56 lacks 64, so its lowest bit, 8, is the answer. Wanted 6 is two bits and neither is
    // in 65, so 1 comes back. The empty mask also gives 1.
    for (const auto& c : cases)
        EXPECT_EQ(msg::default_button(static_cast<yeb::BYTE>(c.mask), static_cast<yeb::BYTE>(c.wanted)),
                  c.want)
            << c.mask << "/" << c.wanted;
}

TEST_F(MsgTest, QuestionShowsArgumentsAndReturnsTheButton) {
    // Two answers are queued for three calls, so the calls cover a valid answer, an invalid one
    // and an empty queue in turn.
    screen->answer(30445, msg::CANCEL);
    screen->answer(30445, msg::ABORT);  // not a button of the mask
    EXPECT_EQ(msg::YEBERR(30445, "2024-01-01 10:00:00", "2024-01-01 12:00:01"), msg::CANCEL);
    EXPECT_EQ(msg::YEBERR(30445, "x", "y"), msg::YES);  // taken as the default
    EXPECT_EQ(msg::YEBERR(30445, "x", "y"), msg::YES);  // nothing scripted: the default
    const auto shown = screen->shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_NE(shown[0].entry.text.find("SQL 2024-01-01 10:00:00, a czasem"), std::string::npos);
    EXPECT_NE(shown[0].entry.text.find("QZ 2024-01-01 12:00:01."), std::string::npos);
    EXPECT_EQ(shown[0].entry.buttons, 70);
    EXPECT_EQ(shown[0].default_button, msg::YES);
    // The window flag must be back at zero once the last answer is in.
    EXPECT_EQ(rt::G_OTWARTEOKNOYEBERR.load(), 0);
}

TEST_F(MsgTest, UnknownNumberShowsEntry999) {
    msg::set_file_error("42S02", "brak tabeli");
    // The message keeps the number asked for, while its entry is 999. The caller's "p4" appears
    // nowhere, because %4 is taken over by the number.
    msg::YEBERR(123456, "p1", "p2", "p3", "p4");
    const auto shown = screen->shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].number, 123456u);
    EXPECT_EQ(shown[0].entry.id, 999);
    EXPECT_EQ(shown[0].entry.text, "Definicja komunikatu o numerze 123456 nie została znaleziona.");
    EXPECT_EQ(shown[0].entry.details, "Numer błędu=123456|@1=p1|@2=p2|@3=p3|@FileError=brak tabeli");

    // Without a catalogue the service's own 999 answers.
    msg::GLOBALERRORS().free_entries();
    msg::YEBERR(5);
    EXPECT_EQ(screen->shown().back().entry.text,
              "Definicja komunikatu o numerze 5 nie została znaleziona.");
}

TEST_F(MsgTest, CommonNumbersHaveTextsOfTheService) {
    for (LONG n : {100, 116, 1002, 5005, 5103, 5104, 5105, 5111, 6004, 6005, 6010, 6022, 6059,
                   6064, 6121, 7002, 8124, 30169, 30170, 30171, 30218}) {
        msg::YEBERR(static_cast<yeb::ULONG>(n), "Inicjalizacja_systemu");
        // The fixture adds none of these numbers, so an id equal to n proves the service used its
        // own text; a missing one would come back as 999.
        EXPECT_EQ(screen->shown().back().entry.id, n);
        EXPECT_FALSE(screen->shown().back().entry.text.empty());
    }
    msg::YEBERR(100, "Inicjalizacja_systemu");
    EXPECT_EQ(screen->shown().back().entry.text, "Nie udało się uruchomić procedury Inicjalizacja_systemu.");
    // The catalogue's own entry wins.
    msg::GLOBALERRORS().add_entry(entry(100, 3, 1, 1, "Inny tekst %1"));
    msg::YEBERR(100, "X");
    EXPECT_EQ(screen->shown().back().entry.text, "Inny tekst X");
}

TEST_F(MsgTest, CaptureModeCollectsThrowButNotYeberr) {
    auto& oge = msg::OGE();
    EXPECT_EQ(&oge, &msg::GLOBALERRORS());
    // Only THROW obeys the capture mode; YEBERR further down still reaches the screen.
    oge.SETCAPTUREMODE(3);
    EXPECT_EQ(oge.GETCAPTUREMODE(), 3);
    EXPECT_EQ(oge.THROW(6041), 16);  // collected: the default button answers
    EXPECT_EQ(oge.THROW(1009, "OpeKarty", "brak"), 1);
    EXPECT_TRUE(screen->shown().empty());
    ASSERT_EQ(oge.captured().size(), 2u);
    EXPECT_EQ(oge.captured()[1].entry.text, "Błąd otwarcia tabeli OpeKarty.|brak");
    msg::YEBERR(1009, "direct");  // direct messages are not captured
    EXPECT_EQ(screen->shown().size(), 1u);

    // Capture mode is the calling thread's own.
    const LONG t = rt::start([&] { oge.THROW(1009, "other thread"); });
    // The join must come before the counts are read, and it also keeps the captured reference
    // valid while the thread runs.
    ASSERT_TRUE(rt::join(t));
    // One is the direct message and the other came from the second thread; the captured list still
    // holds this thread's two.
    EXPECT_EQ(screen->shown().size(), 2u);
    EXPECT_EQ(oge.captured().size(), 2u);

    oge.SETCAPTUREMODE(0);
    // The pending error is this thread's last THROW. Neither the direct YEBERR nor the other
    // thread's THROW has replaced it.
    oge.THROW();  // the last raised is pending: shown again
    EXPECT_EQ(screen->shown().back().entry.text, "Błąd otwarcia tabeli OpeKarty.|brak");
}

TEST_F(MsgTest, PendingErrorsAndTexts) {
    auto& oge = msg::OGE();
    EXPECT_EQ(msg::YEBERR(), 0);  // nothing pending
    EXPECT_EQ(oge.THROW(), 0);
    msg::set_file_error("40001", "zakleszczenie");
    // Keeps the file error as it is now. The next line empties the live state, yet the message
    // shown later still quotes "zakleszczenie".
    oge.SETERRORS();
    msg::set_file_error("", "");  // later operations change the state
    // Makes 999 pending without showing it; the YEBERR call without arguments is what brings it to
    // the screen.
    oge.SET(999, "a");
    EXPECT_TRUE(screen->shown().empty());
    ASSERT_TRUE(oge.pending().has_value());
    msg::YEBERR();  // all omitted: the pending error
    ASSERT_EQ(screen->shown().size(), 1u);
    EXPECT_NE(screen->shown()[0].entry.details.find("@FileError=zakleszczenie"), std::string::npos);

    // Supplies the %1 and %2 that GETTRESC puts into entry 1009.
    oge.SETOPISY("Konfig", "powód");
    EXPECT_EQ(oge.GETTRESC(1009), "Błąd otwarcia tabeli Konfig.|powód");
    EXPECT_EQ(screen->shown().size(), 1u);  // nothing shown
}

TEST_F(MsgTest, ProgrammingInterfaceModeShowsNothing) {
    rt::QZAPIACTIVE = 1;
    EXPECT_EQ(msg::YEBERR(30445, "a", "b"), msg::YES);
    EXPECT_EQ(msg::STANDARDWARNING(25, "Sesje"), msg::CANCEL);
    msg::SHOWMESSAGE(6000, 1, "", "Trwa zmiana operatora...");
    EXPECT_TRUE(screen->shown().empty());
    EXPECT_TRUE(screen->notices().empty());
    const auto got = msg::api_messages();
    // Two, not three: the notice is neither shown nor collected.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].number, 30445u);
    EXPECT_TRUE(got[1].standard_warning);
}

TEST_F(MsgTest, StandardWarnings) {
    // The third argument files the answer under standard warnings; without it the call below would
    // not find it.
    screen->answer(25, msg::RETRY, true);
    EXPECT_EQ(msg::STANDARDWARNING(25, "YEB.Sesje"), msg::RETRY);
    EXPECT_EQ(msg::STANDARDWARNING(25, "YEB.Sesje"), msg::CANCEL);  // never retries by default
    EXPECT_EQ(msg::STANDARDWARNING(16, "Konfig"), msg::CANCEL);
    // 77 is no known warning, yet it still gets a one-button message, whose text quotes the
    // number.
    for (LONG n : {14, 18, 34, 35, 36, 77}) EXPECT_EQ(msg::STANDARDWARNING(n, "T"), msg::OK);
    const auto shown = screen->shown();
    EXPECT_NE(shown[0].entry.text.find("YEB.Sesje"), std::string::npos);
    EXPECT_EQ(shown[0].entry.buttons, msg::RETRY | msg::CANCEL);
    EXPECT_NE(shown.back().entry.text.find("77"), std::string::npos);
}

TEST_F(MsgTest, NoticesComeAndGo) {
    // For 6000 the second argument becomes the notice text and the fourth its icon.
    msg::SHOWMESSAGE(6000, 1, "", "Trwa zmiana operatora...", "", "info");
    ASSERT_EQ(screen->notices().size(), 1u);
    EXPECT_EQ(screen->notices()[0].text, "Trwa zmiana operatora...");
    EXPECT_EQ(screen->notices()[0].icon, "info");
    msg::SHOWMESSAGE(6000, 0);
    EXPECT_TRUE(screen->notices().empty());
}

// At file level because the hook is a plain function pointer, so its lambda cannot capture a
// local.
std::vector<std::pair<LONG, LONG>> g_hooked;  // (number, window-open flag)

TEST_F(MsgTest, ShownHookSeesShownMessagesOnly) {
    g_hooked.clear();
    msg::set_shown_hook([](const msg::Message& m) {
        g_hooked.emplace_back(static_cast<LONG>(m.number), rt::G_OTWARTEOKNOYEBERR.load());
        msg::YEBERR(1009, "from the hook");  // shown, but does not call the hook again
    });
    msg::YEBERR(30445);
    msg::OGE().SETCAPTUREMODE(1);
    msg::OGE().THROW(1009);
    // One call only: the message raised inside the hook and the captured THROW both leave it
    // uncalled.
    ASSERT_EQ(g_hooked.size(), 1u);
    EXPECT_EQ(g_hooked[0].first, 30445);
    EXPECT_NE(g_hooked[0].second, 0);
    // These are 30445 and the 1009 raised by the hook.
    EXPECT_EQ(screen->shown().size(), 2u);
}

std::vector<msg::SystemLogLine> g_lines;

TEST(MsgSystemLog, LinesReachTheSinkWithTheirLevel) {
    g_lines.clear();
    msg::set_system_log_sink([](const msg::SystemLogLine& l) { g_lines.push_back(l); });
    auto& log = msg::system_log();
    log.OTWORZPOZIOM("Start");
    log.DOPISZ("wiersz", 2);
    log.DOPISZ(1, "liczba", 42);
    log.ZAMKNIJPOZIOM();
    // Switching off drops the next line only; three of the four lines written reach the sink,
    // counting the title.
    log.set_enabled(false);
    log.DOPISZ("pominięty");
    log.set_enabled(true);
    // Reset before the ASSERT, which would leave the function on failure and keep the test's sink
    // installed.
    msg::set_system_log_sink(nullptr);
    ASSERT_EQ(g_lines.size(), 3u);
    EXPECT_EQ(g_lines[1].text, "wiersz");
    EXPECT_EQ(g_lines[1].kind, 2);
    // The title itself was written at depth 0, and the lines after it at depth 1.
    EXPECT_EQ(g_lines[1].depth, 1);
    EXPECT_EQ(g_lines[2].value, 42);
}

}  // namespace

// A message that says it was recorded for the administrator is, shown or collected; the
// others are not.
TEST_F(MsgTest, MessagesForTheAdministratorReachTheSystemLog) {
    // YEB_TEST_TMP and YEB_HOME must both be set, since a std::string cannot be built from a null
    // pointer. mkdtemp then writes the unique name over the X's in place.
    std::string dir = std::string(std::getenv("YEB_TEST_TMP")) + "/msg-log-XXXXXX";
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    // Copied into a string because setenv may invalidate the pointer getenv returned.
    const std::string old_home = std::getenv("YEB_HOME");
    setenv("YEB_HOME", dir.c_str(), 1);
    msg::GLOBALERRORS().add_entry(entry(7021, 1, 1, 1, "Sesja programu %1 operatora %2 nie została zakończona.|Zapisano."));
    msg::record_for_administrator(7021);
    msg::YEBERR(7021, "Handel", "JAN");
    rt::QZAPIACTIVE = 1;
    msg::YEBERR(7021, "Kasa", "EWA");
    msg::YEBERR(30445, "a", "b");
    rt::QZAPIACTIVE = 0;
    msg::YEBERR(30445, "a", "b");
    setenv("YEB_HOME", old_home.c_str(), 1);
    std::ifstream in(dir + "/system.log");
    std::vector<std::string> lines;
    // Cuts the varying prefix up to the first "] "; the later bracket around 7021 is kept.
    for (std::string l; std::getline(in, l);) lines.push_back(l.substr(l.find("] ") + 2));
    // The text after '|', "Zapisano.", is absent because only the first line of a message is
    // recorded. 30445 was raised in both modes and appears in neither.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "3 operator ?: [7021] Sesja programu Handel operatora JAN nie została zakończona.",
                         "3 operator ?: [7021] Sesja programu Kasa operatora EWA nie została zakończona."}));
    // The two raised outside programming-interface mode: 7021 for "Handel" and the last 30445.
    EXPECT_EQ(screen->shown().size(), 2u);
    std::filesystem::remove_all(dir);
}
