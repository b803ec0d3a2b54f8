// The record of a shown message: its row, the screenshot's file or picture, and the ways
// it fails without a word to the user.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/com/com.hpp"
#include "platform/db/blob.hpp"
#include "platform/db/schema.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/db/testing/scratch_database.hpp"
#include "platform/dictionary/system_tables.hpp"
#include "platform/dictionary/tables.hpp"
#include "platform/frame/frame.hpp"
#include "platform/log/debug_trace.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/rt/globals.hpp"
#include "platform/time/time.hpp"
#include "platform/ui/window.hpp"
#include "procs/startup/error_record.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::startup {
namespace {

namespace fs = std::filesystem;

// Each part brings its own label, and remedy and details also bring the line break before them,
// even when nothing precedes them. A part of spaces counts as empty, and trailing spaces are cut:
// "Brak sieci  " gives "Przyczyna: Brak sieci".
TEST(ErrorRecordText, FurtherTextJoinsCauseRemedyAndDetails) {
    struct Case {
        std::string cause, remedy, details, want;
    } cases[] = {
        {"", "", "", ""},
        {"   ", " ", "", ""},
        {"Brak sieci", "", "", "Przyczyna: Brak sieci"},
        {"Brak sieci  ", "Sprawdź kabel", "", "Przyczyna: Brak sieci\r\nRemedium: Sprawdź kabel"},
        {"", "Sprawdź kabel", "", "\r\nRemedium: Sprawdź kabel"},
        {"A", "B", "C", "Przyczyna: A\r\nRemedium: B\r\nZaawansowane: C"},
        {"", "", "kod 5", "\r\nZaawansowane: kod 5"},
    };
    for (const auto& c : cases) {
        msg::Entry e;
        e.cause = c.cause;
        e.remedy = c.remedy;
        e.details = c.details;
        EXPECT_EQ(detail::further_text(e), c.want) << c.cause << "/" << c.remedy << "/" << c.details;
    }
}

// Binary mode keeps the bytes as they are, for comparison with the picture in the database. A file
// that cannot be opened reads as empty text.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives each test a fresh database with the full set of tables, folders of its own for temporary
// files and screenshots, a trace log and one open window for the screenshot to show. Much of this
// is process-wide state, which TearDown has to put back.
class ErrorRecord : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override {
        std::string why;
        bool skipped = false;
        // An engine that is not available skips the test; any other trouble with the scratch
        // database fails it.
        if (!scratch_.create(GetParam(), "errrec", &why, &skipped)) {
            if (skipped) GTEST_SKIP() << why;
            FAIL() << why;
        }
        db::DriverError e;
        ASSERT_TRUE(db::upgrade_schema(*db::thread_connection(), dict::all_tables(), nullptr, &e)) << e.message;
        // Clears the screenshot folder as well, so a test that does not call use_folder takes the
        // path through the temporary folder.
        shared::Grupa_konfiguracji::reset();
        // The process id keeps parallel runs apart. The name of a parameterised test contains a
        // slash, so this is a nested path, and create_directories below makes the levels in
        // between.
        root_ = fs::path(db::testing::test_folder()) / ("errrec_" + std::to_string(::getpid()) + "_" +
                                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        temp_ = root_ / "temp";
        shots_ = root_ / "shots";
        fs::create_directories(temp_);
        fs::create_directories(shots_);
        const char* t = std::getenv("TEMP");
        had_temp_ = t != nullptr;
        // Copied at once, since the setenv below may invalidate the pointer from getenv. The
        // separate flag tells an unset variable from an empty one.
        if (had_temp_) old_temp_ = t;
        ::setenv("TEMP", temp_.c_str(), 1);
        trace_ = (root_ / "trace.log").string();
        ASSERT_TRUE(log::ODL().START(trace_));
        window_ = std::make_unique<ui::Window>("Okno testowe");
        window_->add(ui::ControlKind::Entry, "?Kod").value = "ABC123";
        window_->open();
    }

    void TearDown() override {
        window_.reset();
        // The trace is stopped before its folder is removed at the end.
        log::ODL().STOP();
        if (had_temp_)
            ::setenv("TEMP", old_temp_.c_str(), 1);
        else
            ::unsetenv("TEMP");
        frame::clear_refusals();
        msg::set_shown_hook(nullptr);
        msg::set_presenter(nullptr);
        rt::QZAPIACTIVE = 0;
        scratch_.drop();
        shared::Grupa_konfiguracji::reset();
        fs::remove_all(root_);
    }

    bool pg() const { return GetParam() == db::Engine::postgres; }

    // Builds the message by hand, so a test can call record_shown_message without going through
    // the message service. It has no cause, so its further text begins with the line break of the
    // remedy.
    static msg::Message message(LONG id) {
        msg::Message m;
        m.number = static_cast<ULONG>(id);
        m.entry.id = id;
        m.entry.kind = 3;
        m.entry.text = "Nie można zapisać dokumentu";
        m.entry.remedy = "Spróbuj ponownie";
        return m;
    }

    void use_folder(const std::string& f) {
        shared::Grupa_konfiguracji::update([&](auto& g) { g.KatalogZrzutow = f; });
    }

    static long long rows() {
        auto v = db::query_value("SELECT COUNT(*) FROM YEB.Komunikaty", {});
        // A failed query gives -1 and so cannot pass for an empty table.
        return v ? db::value_integer(*v) : -1;
    }
    static std::string text_of(std::string_view sql) {
        auto v = db::query_value(sql, {});
        return v ? db::value_text(*v) : std::string("<none>");
    }
    std::string trace() const { return slurp(trace_); }

    static int count_files(const fs::path& dir) {
        int n = 0;
        for (auto& e : fs::directory_iterator(dir)) (void)e, ++n;
        return n;
    }

    static void make_file(const fs::path& p, bool old) {
        // The stream is a temporary that closes at the end of this statement, so no later write
        // can undo the time set below.
        std::ofstream(p) << "x";
        if (old) {
            struct utimbuf t{};
            // Three days back, 3 * 86400 = 259200 seconds, which is an earlier day whatever the
            // hour of the run.
            t.actime = t.modtime = ::time(nullptr) - 3 * 86400;
            ::utime(p.c_str(), &t);
        }
    }

    db::testing::ScratchDatabase scratch_;
    fs::path root_, temp_, shots_;
    std::string trace_, old_temp_;
    bool had_temp_ = false;
    std::unique_ptr<ui::Window> window_;
};

TEST_P(ErrorRecord, WithAFolderTheFileIsNamedByTheRowAndItsPathKept) {
    // The path is made as folder, row id and ".png" with nothing added between, so the setting
    // carries its own closing slash.
    use_folder(shots_.string() + "/");
    make_file(temp_ / "YEB1.png", true);
    record_shown_message(message(6005));

    ASSERT_EQ(rows(), 1);
    // The file takes its name from the row's id, which is why the row has to exist before the
    // screenshot is taken.
    const std::string id = text_of("SELECT Kom_Id FROM YEB.Komunikaty");
    const std::string want = shots_.string() + "/" + id + ".png";
    EXPECT_EQ(text_of("SELECT Kom_Sciezka FROM YEB.Komunikaty"), want);
    EXPECT_EQ(text_of("SELECT Kom_Rodzaj FROM YEB.Komunikaty"), "3");
    EXPECT_EQ(text_of("SELECT Kom_Numer FROM YEB.Komunikaty"), "6005");
    EXPECT_EQ(text_of("SELECT Kom_Tresc FROM YEB.Komunikaty"), "Nie można zapisać dokumentu");
    EXPECT_EQ(text_of("SELECT Kom_TrescDodatkowa FROM YEB.Komunikaty"), "\r\nRemedium: Spróbuj ponownie");
    // The picture lies in the file, so the row holds no size for it.
    EXPECT_EQ(text_of("SELECT Kom_Rozmiar FROM YEB.Komunikaty"), "0");
    // The screenshot shows the window open on this thread.
    const std::string shot = slurp(want);
    EXPECT_NE(shot.find("[Okno testowe]"), std::string::npos) << shot;
    EXPECT_NE(shot.find("?Kod = ABC123"), std::string::npos) << shot;
    // The temporary folder is left alone.
    EXPECT_TRUE(fs::exists(temp_ / "YEB1.png"));
}

TEST_P(ErrorRecord, WithoutAFolderThePictureGoesIntoTheRowAndOldShotsAreRemoved) {
    // The clean-up goes by the name's beginning, in either letter case and with any extension, and
    // by the date: the two old files with the prefix go, while today's file and the old one with
    // another name stay.
    make_file(temp_ / "YEB1.png", true);
    make_file(temp_ / "yeb_stary.txt", true);
    make_file(temp_ / "YEB2.png", false);  // today's
    make_file(temp_ / "inny.png", true);
    fs::create_directory(temp_ / "YEBkatalog");
    record_shown_message(message(6005));

    ASSERT_EQ(rows(), 1);
    EXPECT_FALSE(fs::exists(temp_ / "YEB1.png"));
    EXPECT_FALSE(fs::exists(temp_ / "yeb_stary.txt"));
    EXPECT_TRUE(fs::exists(temp_ / "YEB2.png"));
    EXPECT_TRUE(fs::exists(temp_ / "inny.png"));
    EXPECT_TRUE(fs::exists(temp_ / "YEBkatalog"));
    EXPECT_EQ(text_of("SELECT Kom_Sciezka FROM YEB.Komunikaty"), "");

    // The new shot's file in the temporary folder holds what the row holds.
    std::string file;
    // The new shot's name depends on the clock, so it is found as the entry with the prefix that
    // this test did not make.
    for (auto& e : fs::directory_iterator(temp_)) {
        const std::string n = e.path().filename().string();
        if (n.rfind("YEB", 0) == 0 && n != "YEB2.png" && n != "YEBkatalog") file = e.path().string();
    }
    ASSERT_FALSE(file.empty());
    const std::string shot = slurp(file);
    auto& t = db::thread_table<dict::KomunikatyRec>();
    t.clear();
    t.rec.Kom_Id = std::stoll(text_of("SELECT Kom_Id FROM YEB.Komunikaty"));
    // The row has to be read first: the picture is fetched apart from the record, by the position
    // this read leaves in the table.
    ASSERT_TRUE(t.get(0));
    std::ostringstream picture;
    std::uint64_t size = 0;
    ASSERT_TRUE(db::read_blob(t.def(), "Kom_Obraz", t.position(), picture, &size));
    EXPECT_EQ(picture.str(), shot);
    // With the picture in the row, its size is the number of bytes in the file.
    EXPECT_EQ(t.rec.Kom_Rozmiar, static_cast<std::int32_t>(shot.size()));
    EXPECT_NE(shot.find("[Okno testowe]"), std::string::npos);
}

TEST_P(ErrorRecord, AllTemporaryNamesTakenGivesNoScreenshot) {
    // The name comes from the clock, so the clock is fixed: 4000001 % 100000 is 1, and the next
    // line occupies YEB1.png. That file is new, so the clean-up of old shots does not free the
    // name.
    time::set_fixed_now(time::TODAY(), 4000001);
    make_file(temp_ / ("YEB" + std::to_string(time::CLOCK() % 100000) + ".png"), false);
    record_shown_message(message(6005));
    // Put back before the assertions, because a failed ASSERT leaves the test at once and the
    // clock would stay fixed for later ones.
    time::use_system_clock();
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(text_of("SELECT Kom_Rozmiar FROM YEB.Komunikaty"), "0");
}

TEST_P(ErrorRecord, AFailedInsertTakesNoScreenshot) {
    use_folder(shots_.string() + "/");
    std::string sql;
    // A trigger makes the insert fail inside the database. PostgreSQL needs a function for it,
    // while SQLite can raise the error in the trigger itself.
    if (pg())
        sql = "CREATE OR REPLACE FUNCTION yeb.odmowa() RETURNS trigger LANGUAGE plpgsql AS "
              "$$ BEGIN RAISE EXCEPTION 'zapis zablokowany'; END $$;"
              "CREATE TRIGGER odmowa BEFORE INSERT ON yeb.Komunikaty FOR EACH ROW EXECUTE FUNCTION yeb.odmowa();";
    else
        sql = "CREATE TRIGGER YEB.odmowa BEFORE INSERT ON Komunikaty BEGIN SELECT RAISE(ABORT, 'zapis zablokowany'); END;";
    ASSERT_TRUE(db::thread_connection()->exec_script(sql)) << db::thread_connection()->last_error().message;

    record_shown_message(message(6005));
    EXPECT_EQ(rows(), 0);
    // Without a row there is no id to name a file by, so the folder stays empty; the failure is
    // left in the trace.
    EXPECT_EQ(count_files(shots_), 0);
    EXPECT_NE(trace().find("Błąd dodawania do tabeli YEB.Komunikaty. "), std::string::npos) << trace();
}

TEST_P(ErrorRecord, AMissingAddOnsObjectKeepsTheRowWithoutAPicture) {
    use_folder(shots_.string() + "/");
    {
        // Replaces the add-ons class for the length of the block. This one throws on creation, the
        // one below returns a null object; either way the row must be kept.
        com::ScopedClass failing(kAddOnsProgId, {}, []() -> std::shared_ptr<com::Object> {
            throw com::Error(com::kClassNotRegistered, "Klasa nie jest zarejestrowana");
        });
        record_shown_message(message(6005));
        EXPECT_NE(trace().find("Klasa nie jest zarejestrowana"), std::string::npos) << trace();
    }
    {
        com::ScopedClass none(kAddOnsProgId, {}, [] { return std::shared_ptr<com::Object>(); });
        record_shown_message(message(6010));
    }
    // Registers the usual class again after the two replacements, so later tests can take
    // screenshots.
    register_add_ons();
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(text_of("SELECT COUNT(*) FROM YEB.Komunikaty WHERE Kom_Sciezka <> ''"), "0");
    EXPECT_EQ(count_files(shots_), 0);
}

TEST_P(ErrorRecord, AFailingScreenshotCallKeepsTheRow) {
    // Joining an empty last part adds the closing slash the setting needs.
    use_folder((shots_ / "brak" / "").string());  // a folder that does not exist
    record_shown_message(message(6005));
    EXPECT_EQ(rows(), 1);
    // The path is kept only for a file that was really written; here it stays empty and the reason
    // goes to the trace.
    EXPECT_EQ(text_of("SELECT Kom_Sciezka FROM YEB.Komunikaty"), "");
    EXPECT_NE(trace().find("Nie można zapisać pliku"), std::string::npos) << trace();
}

TEST_P(ErrorRecord, TheHookRecordsShownMessagesOnly) {
    install_error_record_hook();
    auto p = std::make_shared<msg::ScriptedPresenter>();
    msg::set_presenter(p);
    use_folder(shots_.string() + "/");
    // Goes the whole way: the message service shows the message to the scripted presenter, and the
    // hook then writes the row.
    msg::YEBERR(6005);
    EXPECT_EQ(rows(), 1);
    ASSERT_EQ(p->shown().size(), 1u);  // the record itself shows nothing

    rt::QZAPIACTIVE = 1;  // collected, not shown
    msg::YEBERR(6010);
    // Still the one row from before: a collected message does not reach the hook.
    EXPECT_EQ(rows(), 1);
}

TEST_P(ErrorRecord, ARefusedFrameOrNoMessageWritesNothing) {
    msg::ErrorManagerClass& em = msg::GLOBALERRORS();
    ZapiszBladZeZrzutem(em);  // no message shown on this thread
    // The refusal goes by the procedure's name and stays in force until TearDown clears it. It has
    // to stop the record before the insert, even though a complete message is passed.
    frame::refuse("ZapiszBladZeZrzutem", true);
    record_shown_message(message(6005));
    EXPECT_EQ(rows(), 0);
}

TEST_P(ErrorRecord, TextsAreCutTo2000Characters) {
    msg::Message m = message(6005);
    // The limit counts characters, not bytes: 1999 letters and "ą" make 2000 characters in 2001
    // bytes, and "ę" is dropped. A cut by bytes would split "ą".
    m.entry.text = std::string(1999, 'a') + "ąę";
    m.entry.cause = std::string(2100, 'b');
    record_shown_message(m);
    EXPECT_EQ(text_of("SELECT Kom_Tresc FROM YEB.Komunikaty"), std::string(1999, 'a') + "ą");
    // The further text is cut after it has been joined, so the label counts too: "Przyczyna: "
    // takes 11 characters and leaves 1989 for the cause, and the remedy falls away.
    EXPECT_EQ(text_of("SELECT Kom_TrescDodatkowa FROM YEB.Komunikaty"), "Przyczyna: " + std::string(1989, 'b'));
}

INSTANTIATE_TEST_SUITE_P(Engines, ErrorRecord, ::testing::Values(db::Engine::sqlite, db::Engine::postgres),
                         [](const auto& i) { return i.param == db::Engine::sqlite ? "SQLite" : "PostgreSQL"; });

}  // namespace
}  // namespace yeb::startup
