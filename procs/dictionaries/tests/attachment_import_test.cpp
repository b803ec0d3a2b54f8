/*
 * Checks the import of a file into an existing attachment: which files are accepted, whether the
 * old data is kept as a version, and how type, name and extension follow the file. A test creates
 * an attachment, writes a file into its own folder, imports it and then reads the rows and blobs
 * back by id and version. QZAPIACTIVE decides how questions and messages surface: at 1 messages
 * are collected for the caller, and at 0 the tests answer through a scripted window backend or
 * message presenter. Those have to be in place before the import, which runs its dialogs inside
 * the call.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/db/blob.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/db/testing/company_db.hpp"
#include "platform/dictionary/attachments_tables.hpp"
#include "platform/msg/message.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "platform/time/time.hpp"
#include "platform/ui/headless.hpp"
#include "procs/dictionaries/attachment_import.hpp"
#include "procs/dictionaries/attachments.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::dictionaries {
namespace {

namespace fs = std::filesystem;

// Company database, three attachment types and a folder for the files to import. The types differ
// in their patterns and size limits, which the tests use to provoke a type change or a refusal.
class AttachmentImport : public db::testing::CompanyDb {
protected:
    AttachmentImport() : CompanyDb("import") {}
    std::string dir;
    void SetUp() override {
        CompanyDb::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        shared::Grupa_konfiguracji::reset();
        shared::Grupa_konfiguracji::update([](auto& g) { g.OperatorGID = shared::TGID{128, 1, 5, 0}; });
        // MAXSIZE 0 sets no limit, since a file of over 3 MB goes into type 501. MAXSIZE 1 allows
        // 1024 bytes.
        set_binary_types({
            {.NAZWA = "Dokument", .ID = 501, .PLIKI = "*.docx|*.odt", .MAXSIZE = 0},
            {.NAZWA = "Stary", .ID = 502, .PLIKI = "*.doc", .MAXSIZE = 1},
            {.NAZWA = "Obraz", .ID = 503, .PLIKI = "*.png|*.JPG"},
        });
        // The process id and the engine name keep parallel runs out of each other's folder, and a
        // leftover with the same name is removed first.
        dir = db::testing::test_folder() + "/import-" + std::to_string(::getpid()) + "-" + engine();
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Starts in the mode without dialogs, where messages are collected. The tests that script
        // a window or an answer set it back to 0 themselves.
        rt::QZAPIACTIVE = 1;
        msg::clear_api_messages();
    }
    void TearDown() override {
        db::transactions().rollback();
        db::close_thread_tables();
        CompanyDb::TearDown();
        set_binary_types({});
        shared::Grupa_konfiguracji::reset();
        time::use_system_clock();
        rt::QZAPIACTIVE = 0;
        ui::set_backend(nullptr);
        // The error code overload does not throw, so a folder that cannot be removed does not turn
        // into a test failure.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string engine() const { return pg() ? "pg" : "sqlite"; }
    // The stream is a temporary that closes at the end of its statement, so the bytes are on disk
    // before the path is returned. Binary mode keeps them as given.
    std::string file(const std::string& name, const std::string& bytes) {
        const std::string p = dir + "/" + name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // A null pointer creates an attachment that has no data at all, which the import treats
    // differently from one with data: there is no earlier version to ask about.
    static LONG attachment(LONG type, const char* data) {
        CString d(data ? data : "");
        return DANEBINARNEWSTAW(2033, 900, 0, 0, std::string("Umowa"), type, std::string("txt"), data ? &d : nullptr,
                                std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                std::nullopt);
    }
    // The defaults overwrite the data (versioning 0) and run quietly (quiet 1). Passing nullopt as
    // versioning leaves the decision to the policy of the attachment's type.
    static LONG import(LONG id, std::optional<std::string> path, std::optional<SHORT> versioning = SHORT{0},
                       std::optional<LONG> quiet = LONG{1}) {
        return DANEBINARNEIMPORTPLIKU(id, std::move(path), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                      versioning, quiet);
    }
    // Reads the blob of one version. Older versions share the id and differ in the second key
    // part, so the default reaches the current data.
    static std::string data(LONG id, LONG version = kCurrentVersion) {
        std::ostringstream out;
        db::Position pos;
        pos.key = {db::Value(std::int64_t{id}), db::Value(std::int64_t{version})};
        EXPECT_TRUE(db::read_blob(dict::DaneBinarneRec::def(), "DAB_Dane", pos, out));
        return out.str();
    }
    static dict::DaneBinarneRec current(LONG id) {
        auto& t = db::thread_table<dict::DaneBinarneRec>();
        t.clear();
        t.rec.DAB_ID = id;
        t.rec.DAB_CzasArchiwizacji = kCurrentVersion;
        EXPECT_TRUE(t.get(0));
        return t.rec;
    }
    // Lists the version keys of one attachment in key order, where the current version comes last.
    // The view reads through the shared buffer, so next() changes t.rec.
    static std::vector<std::int32_t> versions(LONG id) {
        std::vector<std::int32_t> out;
        auto& t = db::thread_table<dict::DaneBinarneRec>();
        db::View<dict::DaneBinarneRec> v(t, 0);
        EXPECT_TRUE(v.set_filter("DAB_ID = ?", {db::Value(std::int64_t{id})}) && v.open());
        while (v.next()) out.push_back(t.rec.DAB_CzasArchiwizacji);
        return out;
    }
};

TEST_P(AttachmentImport, OnlyRegularFilesAreReadAndTheirBytesKept) {
    // The odd 17 bytes keep the size off any round block boundary, and the fixed seed gives the
    // same bytes on each run, zero bytes included.
    std::string large(3 * 1024 * 1024 + 17, '\0');
    std::mt19937 gen(7);
    for (char& c : large) c = static_cast<char>(gen());
    const std::string nul = std::string("ab\0cd\0", 6);
    const std::string unreadable = file("zamkniety.txt", "sekret");
    ::chmod(unreadable.c_str(), 0);
    // A link to a device must be judged by its target: /dev/zero has no end, so reading it would
    // never finish. The link to a regular file below is followed and accepted.
    fs::create_symlink("/dev/zero", dir + "/urzadzenie.txt");
    fs::create_symlink(file("cel.txt", "przez dowiazanie"), dir + "/dowiazanie.txt");
    fs::create_directory(dir + "/katalog.txt");
    ::mkfifo((dir + "/kolejka.txt").c_str(), 0600);
    struct Case {
        std::string path;
        LONG result;
        std::string bytes;
    } cases[] = {
        {file("zwykly.txt", nul), 1, nul},
        {file("pusty.txt", ""), 1, ""},
        {file("duzy.bin", large), 1, large},
        {dir + "/dowiazanie.txt", 1, "przez dowiazanie"},
        {dir + "/urzadzenie.txt", 0, ""},
        {dir + "/katalog.txt", 0, ""},
        {dir + "/kolejka.txt", 0, ""},
        {dir + "/brak.txt", 0, ""},
        {unreadable, ::geteuid() == 0 ? 1 : 0, "sekret"},
    };
    for (const auto& c : cases) {
        // A fresh attachment for each case, so that "stare" is still there exactly when the import
        // was refused.
        const LONG id = attachment(501, "stare");
        ASSERT_GT(id, 0);
        EXPECT_EQ(import(id, c.path), c.result) << c.path;
        EXPECT_EQ(data(id), c.result == 1 ? c.bytes : "stare") << c.path;
        if (c.result == 1) {
            EXPECT_EQ(current(id).DAB_Rozmiar, static_cast<std::int32_t>(c.bytes.size())) << c.path;
        }
    }
}

TEST_P(AttachmentImport, KeptVersionsWithinOneSecondKeepTheirOwnKeys) {
    // With the clock standing still both kept versions would get the same time stamp, and that
    // stamp is part of the key.
    time::set_fixed_now(time::TODAY(), time::clock_value(10, 0, 0));
    const LONG id = attachment(501, "pierwsza");
    ASSERT_GT(id, 0);
    EXPECT_EQ(import(id, file("b.txt", "druga"), SHORT{1}), 1);
    EXPECT_EQ(import(id, file("c.txt", "trzecia"), SHORT{2}), 1);
    const auto v = versions(id);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(data(id), "trzecia");
    EXPECT_EQ(data(id, v[0]), "pierwsza");
    EXPECT_EQ(data(id, v[1]), "druga");
    // The second kept version moves on by one instead of colliding with the first: "pierwsza"
    // stays at v[0], "druga" goes to v[0] + 1 and "trzecia" is current.
    EXPECT_EQ(v[1], v[0] + 1);
    EXPECT_EQ(v[2], kCurrentVersion);
    EXPECT_EQ(current(id).DAB_OpeNumer, 5);

    EXPECT_EQ(import(id, file("d.txt", "czwarta"), SHORT{0}), 1);  // overwrite: no new version
    EXPECT_EQ(versions(id).size(), 3u);
    EXPECT_EQ(data(id), "czwarta");
}

TEST_P(AttachmentImport, SizeLimitTypesAndNames) {
    const LONG small = attachment(502, "x");
    // The limit is inclusive: 1024 bytes pass and 1025 are refused with message 30522, leaving the
    // earlier data in place.
    EXPECT_EQ(import(small, file("limit.doc", std::string(1024, 'a'))), 1);
    EXPECT_EQ(import(small, file("wiecej.doc", std::string(1025, 'a'))), 0);
    const auto m = msg::api_messages();
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m.back().number, 30522u);
    EXPECT_EQ(data(small), std::string(1024, 'a'));

    // "*.doc" is no "*.docx": the type changes to the one that lists it, quietly.
    EXPECT_EQ(import(small, file("nowy.docx", "d")), 1);
    EXPECT_EQ(current(small).DAB_TypId, 501);
    EXPECT_EQ(current(small).DAB_Rozszerzenie, "docx");

    // A name ending in "*" that exists: taken without a dialog, the name from the file.
    const LONG named = attachment(501, "x");
    const std::string raport = file("Raport roczny.odt", "r");
    EXPECT_EQ(import(named, raport + "*"), 1);
    // The name loses its folder and extension and replaces "Umowa", while the star does not reach
    // the stored values.
    EXPECT_EQ(current(named).DAB_Nazwa, "Raport roczny");
    EXPECT_EQ(data(named), "r");
    EXPECT_EQ(import(named, file("bezkropki", "b")), 1);
    // In a file name without a dot the whole name counts as the extension.
    EXPECT_EQ(current(named).DAB_Rozszerzenie, "bezkropki");

    // No name and the dialog cancelled: nothing changes.
    EXPECT_EQ(import(named, std::nullopt), 0);
    EXPECT_EQ(data(named), "b");

    // Unknown type of the attachment.
    const LONG unknown = attachment(999, "x");
    // Earlier refusals have left messages behind, so the list is emptied to make entry 0 belong to
    // this import.
    msg::clear_api_messages();
    EXPECT_EQ(import(unknown, raport), 0);
    ASSERT_FALSE(msg::api_messages().empty());
    EXPECT_EQ(msg::api_messages()[0].number, 30193u);

    // Versioning 4 writes at once, and answers 1 also when the write fails.
    EXPECT_EQ(import(named, raport, SHORT{4}), 1);
    EXPECT_EQ(data(named), "r");
    EXPECT_EQ(import(named, dir + "/brak", SHORT{4}), 1);
    // The answer 1 says nothing about the outcome with versioning 4; that the old data survived
    // shows only in the blob.
    EXPECT_EQ(data(named), "r");
}

TEST_P(AttachmentImport, AKeptVersionIsDescribedInTheCommentWindow) {
    rt::QZAPIACTIVE = 0;
    auto hl = std::make_shared<ui::HeadlessBackend>();
    ui::set_backend(hl);
    const LONG id = attachment(501, "pierwsza");
    // The script is queued before the import because the window opens and closes inside that call.
    // The trailing spaces of the typed text are not stored.
    hl->script("type ?Opis Poprawiona umowa  \npress ?Zatwierdz\n");
    EXPECT_EQ(import(id, file("b.txt", "druga"), SHORT{1}, LONG{2}), 1);
    EXPECT_EQ(current(id).DAB_OpisArchiwizacji, "Poprawiona umowa");
    EXPECT_EQ(rt::GLOBALRESPONSE(), 2);
    // Cancelling the window drops the new description but not the import, which still answers 1
    // and keeps its version.
    hl->script("type ?Opis Inny\npress ?Anuluj\n");
    EXPECT_EQ(import(id, file("c.txt", "trzecia"), SHORT{1}, LONG{2}), 1);
    EXPECT_EQ(current(id).DAB_OpisArchiwizacji, "Poprawiona umowa");  // copied from the kept one, not changed
}

TEST_P(AttachmentImport, TheTypesPolicyAndTheTypeChangeAsk) {
    rt::QZAPIACTIVE = 0;
    auto presenter = std::make_shared<msg::ScriptedPresenter>();
    msg::set_presenter(presenter);
    // The scaled parameter is -10000 with 4 decimal places, that is -1. With this value on type
    // 501 an import without a versioning argument asks question 30514 before replacing data.
    ASSERT_EQ(db::EXECSQL("INSERT INTO YEB.Slowniki (SLW_ID, SLW_WartoscN3) VALUES (501, ?)", {db::Param::scaled(-10000, 4)}),
              0)
        << db::FILEERROR();
    const LONG empty = attachment(501, nullptr);
    EXPECT_EQ(import(empty, file("a.odt", "a"), std::nullopt, LONG{1}), 1);  // no data yet: no question
    EXPECT_TRUE(presenter->shown().empty());
    presenter->answer(30514, msg::YES);
    EXPECT_EQ(import(empty, file("b.odt", "b"), std::nullopt, LONG{1}), 1);
    // Yes keeps the old data as a version, so there are now two rows. Cancel below stops the
    // import with "b" untouched, and No further down overwrites it with "d".
    EXPECT_EQ(versions(empty).size(), 2u);
    presenter->answer(30514, msg::CANCEL);
    EXPECT_EQ(import(empty, file("c.odt", "c"), std::nullopt, LONG{1}), 0);
    EXPECT_EQ(data(empty), "b");

    // Quiet 2 asks about another type; No keeps the attachment's own.
    presenter->clear();
    // Type 501 does not list *.png and type 503 does, so the import has two things to ask: the
    // version first and the type second. The order is checked through the list of shown numbers.
    presenter->answer(30514, msg::NO);
    presenter->answer(30510, msg::NO);
    EXPECT_EQ(import(empty, file("d.png", "d"), std::nullopt, LONG{2}), 1);
    EXPECT_EQ(current(empty).DAB_TypId, 501);
    EXPECT_EQ(data(empty), "d");
    std::vector<ULONG> shown;
    for (const auto& m : presenter->shown()) shown.push_back(m.number);
    EXPECT_EQ(shown, (std::vector<ULONG>{30514, 30510}));
    EXPECT_TRUE(presenter->notices().empty());
    // The fixture's TearDown does not reset the presenter, so the test does it itself.
    msg::set_presenter(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Engines, AttachmentImport, ::testing::Values(db::Engine::sqlite, db::Engine::postgres),
                         db::testing::engine_name);

}  // namespace
}  // namespace yeb::dictionaries
