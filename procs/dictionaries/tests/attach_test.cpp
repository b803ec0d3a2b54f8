/*
 * Checks how a binary attachment is stored with its object link and history row, how a type is
 * found for an extension, and how an operation's run is recorded and timed. The database tests
 * call the insert function and read the result back through the shared table buffers or by plain
 * SQL, once for each engine they are instantiated with. The insert also reads global state: the
 * configuration group, the type and procedure lists and the number formatter. The fixture fills
 * these before a test and empties them afterwards. The plain tests at the end use no database, so
 * they restore the clock or the type list themselves.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "platform/db/blob.hpp"
#include "platform/db/schema.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/db/testing/company_db.hpp"
#include "platform/exports/call.hpp"
#include "platform/dictionary/attachments_tables.hpp"
#include "platform/dictionary/system_tables.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/rt/globals.hpp"
#include "platform/time/time.hpp"
#include "procs/dictionaries/attachments.hpp"
#include "procs/dictionaries/history.hpp"
#include "procs/exports.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::dictionaries {
namespace {

// Company database plus the global state that the insert and the history writer read. A test that
// needs another history switch or formatter changes it in its own body, and TearDown puts the
// empty state back so that nothing leaks into the next test.
class Attachments : public db::testing::CompanyDb {
protected:
    Attachments() : CompanyDb("attach") {}
    void SetUp() override {
        CompanyDb::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so this one
        // has to look for it and stop before relying on a database that may not be there.
        if (IsSkipped() || HasFatalFailure()) return;
        shared::Grupa_konfiguracji::reset();
        // These values come back in the rows: the third part of the operator's GID, 5, is expected
        // in DAB_OpeNumer and HtU_OpeNumer, and FirmaId 3 in HtU_GidFirma. HistoriaOperacji 1
        // switches the history on, without which the first test would find no history row.
        shared::Grupa_konfiguracji::update([](auto& g) {
            g.SesjaId = 77;
            g.OperatorGID = shared::TGID{128, 1, 5, 0};
            g.FirmaId = 3;
            g.HistoriaOperacji = 1;
        });
        // TypeArgument relies on these pairs: predefined 7 belongs to type 501 with default group
        // 40, and predefined 85 to type 502 with no group.
        set_binary_types({
            {.NAZWA = "Dokument", .ID = 501, .PLIKI = "*.docx|*.odt", .PAKOWAC = 2, .PREDEFINIOWANY = 7,
             .GRUPADOMYSLNA = 40},
            {.NAZWA = "Arkusz", .ID = 502, .PLIKI = "*.doc", .PREDEFINIOWANY = 85},
            {.NAZWA = "Obraz", .ID = 503, .PLIKI = "*.png|*.JPG", .PREDEFINIOWANY = 9},
        });
        set_system_procedures({{12, "Wydruk faktury"}});
        set_object_number_formatter({});
    }
    void TearDown() override {
        // A transaction left open by a test that stopped halfway ends first, then the tables
        // close, and the base class takes its turn last.
        db::transactions().rollback();
        db::close_thread_tables();
        CompanyDb::TearDown();
        shared::Grupa_konfiguracji::reset();
        set_binary_types({});
        set_system_procedures({});
        set_object_number_formatter({});
        time::use_system_clock();
    }

    // Reads the current version of an attachment by its two-part key, id and kCurrentVersion. The
    // record is returned by value because the buffer is shared and the next read through it would
    // overwrite a reference.
    static dict::DaneBinarneRec row(LONG id) {
        auto& t = db::thread_table<dict::DaneBinarneRec>();
        t.clear();
        t.rec.DAB_ID = id;
        t.rec.DAB_CzasArchiwizacji = kCurrentVersion;
        EXPECT_TRUE(t.get(0)) << id;
        return t.rec;
    }
    // Returns -1 when the query gives no value, so a failed query cannot pass for an expected
    // count of 0.
    static std::int64_t count(const std::string& sql, std::initializer_list<db::Param> p = {}) {
        auto v = db::query_value(sql, p);
        return v ? db::value_integer(*v) : -1;
    }
    // Short form of the insert with the name "Umowa" and extension "pdf". The arguments left as
    // nullopt let a test see the defaults the insert chooses.
    static LONG add(SHORT kind, LONG number, SHORT sub, std::optional<LONG> type, CString* data = nullptr,
                    std::optional<LONG> quenta = std::nullopt) {
        return DANEBINARNEWSTAW(kind, number, 0, sub, std::string("Umowa"), type, std::string("pdf"), data,
                                std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                quenta);
    }

};

TEST_P(Attachments, NewAttachmentWithDataLinkAndHistory) {
    // The literal is split because d, e and f are hexadecimal digits and would otherwise be read
    // as part of the \x82 escape.
    CString data("abc\xC5\x82" "def");
    const LONG id = DANEBINARNEWSTAW(2033, 900, 0, 0, std::string("Umowa  "), LONG{501}, std::string("pdf"), &data,
                                     std::nullopt, std::nullopt, BYTE{1}, BYTE{1}, std::nullopt, LONG{4},
                                     std::nullopt);
    ASSERT_GT(id, 0);
    const auto r = row(id);
    EXPECT_EQ(r.DAB_Nazwa, "Umowa");
    // No code was passed, so the name stands in for it, already without its trailing spaces.
    EXPECT_EQ(r.DAB_Kod, "Umowa");
    EXPECT_EQ(r.DAB_TypId, 501);
    EXPECT_EQ(r.DAB_Rozszerzenie, "pdf");
    // The size counts bytes, not characters: 3 for "abc", 2 for the UTF-8 letter and 3 for "def".
    EXPECT_EQ(r.DAB_Rozmiar, 8);
    EXPECT_EQ(r.DAB_Tlumaczenie, id);
    EXPECT_EQ(r.DAB_Aktywny, 0);  // the marker is cleared after the commit
    // An omitted quenta is stored as 1, while the automation wrapper tested below stores 0.
    EXPECT_EQ(r.DAB_Quenta, 1);
    EXPECT_EQ(r.DAB_OpeNumer, 5);
    EXPECT_EQ(r.DAB_OpeNumerD, 5);
    EXPECT_EQ(r.DAB_Archiwalny, 1);
    EXPECT_EQ(r.DAB_Systemowa, 1);
    EXPECT_EQ(r.DAB_ProcID, 4);
    // Type 501 has default group 40, yet a type given by its plain id leaves the group at 0.
    // TypeArgument shows the group being taken when the same type is given as -7.
    EXPECT_EQ(r.DAB_DBGId, 0);
    EXPECT_EQ(r.DAB_VendrixTypDanych, 0);
    std::ostringstream out;
    db::Position pos;
    // The blob is addressed by the same pair as the row: the id and the current version mark.
    pos.key = {db::Value(std::int64_t{id}), db::Value(std::int64_t{kCurrentVersion})};
    ASSERT_TRUE(db::read_blob(dict::DaneBinarneRec::def(), "DAB_Dane", pos, out));
    EXPECT_EQ(out.str(), "abc\xC5\x82" "def");

    auto& dao = db::thread_table<dict::DaneObiektyRec>();
    // The buffer keeps the values of its last use, so it is cleared before the key fields are
    // filled. The key parts not set here are then looked up as blank.
    dao.clear();
    dao.rec.DAO_DABId = id;
    dao.rec.DAO_ObiTyp = 2033;
    dao.rec.DAO_ObiNumer = 900;
    ASSERT_TRUE(dao.get(0));
    EXPECT_EQ(dao.rec.DAO_Pozycja, 1);
    EXPECT_EQ(dao.rec.DAO_Systemowa, 1);
    EXPECT_EQ(dao.rec.DAO_Przelacznik1, 1);
    EXPECT_EQ(dao.rec.DAO_Przelacznik2, 1);

    auto& h = db::thread_table<dict::HistoriaUruchomienRec>();
    // Walks the table from its start: one row must be there and the second next() must fail, which
    // shows that a single insert writes a single history row.
    h.set(0);
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.rec.HtU_Element, 10);
    EXPECT_EQ(h.rec.HtU_Akcja, 18);
    EXPECT_EQ(h.rec.HtU_GidTyp, 2033);
    EXPECT_EQ(h.rec.HtU_GidFirma, 3);
    EXPECT_EQ(h.rec.HtU_GidNumer, 900);
    EXPECT_EQ(h.rec.HtU_OpeNumer, 5);
    EXPECT_FALSE(h.next());

    // The next attachment of the object takes the next position.
    const LONG id2 = add(2033, 900, 0, LONG{503});
    ASSERT_GT(id2, id);
    dao.clear();
    dao.rec.DAO_DABId = id2;
    dao.rec.DAO_ObiTyp = 2033;
    dao.rec.DAO_ObiNumer = 900;
    ASSERT_TRUE(dao.get(0));
    EXPECT_EQ(dao.rec.DAO_Pozycja, 2);
}

TEST_P(Attachments, WithoutDataNoLinkOrSubposition) {
    // Object kind 0 means there is nothing to attach to, so the data row is stored without a link.
    const LONG bare = add(0, 900, 0, std::nullopt);
    ASSERT_GT(bare, 0);
    EXPECT_EQ(row(bare).DAB_Rozmiar, 0);
    // Absent data is stored as NULL, not as an empty value, although the size reads 0 either way.
    EXPECT_EQ(count("SELECT COUNT(*) FROM YEB.DaneBinarne WHERE DAB_ID = ? AND DAB_Dane IS NULL", {bare}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM YEB.DaneObiekty WHERE DAO_DABId = ?", {bare}), 0);

    const LONG sub = add(2033, 901, 2, std::nullopt);
    ASSERT_GT(sub, 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM YEB.DaneObiekty WHERE DAO_DABId = ? AND DAO_ObiSubLp = 2", {sub}), 1);
    // A kind outside the recorded ones: linked, no history.
    ASSERT_GT(add(224, 5, 0, std::nullopt), 0);
    // The count covers the three inserts above: no object, an object with subposition 2, and kind
    // 224. Neither a subposition nor an unrecorded kind leaves a history row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM YEB.HistoriaUruchomien"), 0);
}

TEST_P(Attachments, TypeArgument) {
    // One type argument with the type id, group and DAB_VendrixTypDanych it must produce. A
    // negative number is looked up among the predefined numbers: -85 finds type 502. The positive
    // 85 is stored as it stands, and both set the flag to 1.
    struct Case {
        std::optional<LONG> type;
        LONG id;
        LONG group;
        BYTE vendrix;
    } cases[] = {
        {LONG{-7}, 501, 40, 0},  // by predefined number
        {LONG{-8}, 0, 0, 0},     // unknown predefined number
        {LONG{85}, 85, 0, 1},
        {LONG{-85}, 502, 0, 1},
        {LONG{503}, 503, 0, 0},
        {std::nullopt, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const LONG id = add(0, 0, 0, c.type);
        ASSERT_GT(id, 0);
        const auto r = row(id);
        EXPECT_EQ(r.DAB_TypId, c.id) << c.type.value_or(0);
        EXPECT_EQ(r.DAB_DBGId, c.group) << c.type.value_or(0);
        EXPECT_EQ(r.DAB_VendrixTypDanych, c.vendrix) << c.type.value_or(0);
    }
}

TEST_P(Attachments, AutomationWrapperStoresQuentaZero) {
    const LONG id = DANEBINARNEWSTAWC(2033, 902, 503, "Zdjęcie", "png", "zawartość");
    ASSERT_GT(id, 0);
    const auto r = row(id);
    EXPECT_EQ(r.DAB_Quenta, 0);
    EXPECT_EQ(r.DAB_Kod, "Zdjęcie");
    // Again a byte count: the nine letters of the text take 11 bytes, as the last two need two
    // bytes each in UTF-8.
    EXPECT_EQ(r.DAB_Rozmiar, static_cast<LONG>(std::string("zawartość").size()));
    EXPECT_EQ(count("SELECT COUNT(*) FROM YEB.DaneObiekty WHERE DAO_DABId = ? AND DAO_ObiLp = 0", {id}), 1);
}

// Texts that are not UTF-8 are the callers' windows-1250: stored converted on both engines,
// never malformed, never refused without a word; the data stays bytes.
TEST_P(Attachments, TextsInTheCallersCodePageAreConverted) {
    // The length is given explicitly because the third byte is zero and would end a plain C
    // string. The stored size of 4 shows that these bytes did not go through the text conversion.
    const std::string data("\xEA\x80\x00\xFF", 4);
    // In windows-1250 the byte EA is "ę", A5 is "Ą", 8C is "Ś" and F3 is "ó". The first literal is
    // split because the "c" after EA is a hexadecimal digit.
    const LONG a = DANEBINARNEWSTAWC(2033, 903, 503, "Zdj\xEA" "cie \xA5\x8C", "p\xF3g", data);
    ASSERT_GT(a, 0);
    EXPECT_EQ(row(a).DAB_Kod, "Zdjęcie ĄŚ");
    EXPECT_EQ(row(a).DAB_Nazwa, "Zdjęcie ĄŚ");
    EXPECT_EQ(row(a).DAB_Rozszerzenie, "póg");
    EXPECT_EQ(row(a).DAB_Rozmiar, 4);
    CString buf("x");
    const LONG b = DANEBINARNEWSTAW(0, 0, 0, 0, std::string("\xB3\xF3\xBF" "ko"), std::nullopt, std::string("\x9F"),
                                    &buf, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                    std::string("K\xD3" "D \x80"), std::nullopt, std::nullopt);
    ASSERT_GT(b, 0);
    const auto r = row(b);
    EXPECT_EQ(r.DAB_Nazwa, "łóżko");
    EXPECT_EQ(r.DAB_Rozszerzenie, "ź");
    EXPECT_EQ(r.DAB_Kod, "KÓD €");
    // A well-formed text is never taken for the code page.
    EXPECT_EQ(db::value_text(*db::query_value("SELECT COUNT(*) FROM YEB.DaneBinarne WHERE DAB_Nazwa = ?",
                                              {std::string("łóżko")})),
              "1");
}

TEST_P(Attachments, DataLengthShorterThanBuffer) {
    CString data("0123456789");
    // The explicit length 4 wins over the ten bytes in the buffer, and the explicit code "KOD"
    // wins over the name.
    const LONG id = DANEBINARNEWSTAW(0, 0, 0, 0, std::string("x"), std::nullopt, std::nullopt, &data, LONG{4},
                                     std::nullopt, std::nullopt, std::nullopt, std::string("KOD"), std::nullopt,
                                     std::nullopt);
    ASSERT_GT(id, 0);
    const auto r = row(id);
    EXPECT_EQ(r.DAB_Rozmiar, 4);
    EXPECT_EQ(r.DAB_Kod, "KOD");
}

TEST_P(Attachments, FailedBlobWriteStoresNothing) {
    // The database refuses the data: the whole insert is rolled back.
    if (GetParam() == db::Engine::sqlite) {
        // The trigger fires on an update of DAB_Dane, so the plain insert of the row succeeds and
        // the failure comes when the data is written. RAISE(ABORT) undoes just that statement in
        // SQLite, which leaves the rollback of the earlier insert to the code under test.
        ASSERT_EQ(db::EXECSQL("CREATE TRIGGER YEB.dab_refuse BEFORE UPDATE OF DAB_Dane ON DaneBinarne "
                              "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                  0);
    } else {
        // PostgreSQL takes a trigger's body from a separate function, so the same refusal needs
        // two statements here.
        ASSERT_EQ(db::EXECSQL("CREATE FUNCTION yeb.dab_refuse() RETURNS trigger LANGUAGE plpgsql AS "
                              "$$ BEGIN RAISE EXCEPTION 'refused'; END $$"),
                  0);
        ASSERT_EQ(db::EXECSQL("CREATE TRIGGER dab_refuse BEFORE UPDATE OF dab_dane ON yeb.DaneBinarne "
                              "FOR EACH ROW EXECUTE FUNCTION yeb.dab_refuse()"),
                  0);
    }
    CString data("abc");
    EXPECT_EQ(add(2033, 1, 0, std::nullopt, &data), 0);
    // The failed call must end its own transaction. One left open would swallow whatever the
    // caller does next.
    EXPECT_FALSE(db::transactions().active());
    EXPECT_EQ(count("SELECT COUNT(*) FROM YEB.DaneBinarne"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM YEB.DaneObiekty"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM YEB.HistoriaUruchomien"), 0);
}

TEST_P(Attachments, TablesThatCannotOpenStoreNothing) {
    ASSERT_EQ(db::EXECSQL("DROP TABLE YEB.DaneObiekty"), 0);
    // The link table is missing while the attachment table is intact. The insert must still answer
    // 0 and leave no attachment without its link.
    EXPECT_EQ(add(2033, 1, 0, std::nullopt), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM YEB.DaneBinarne"), 0);
}

TEST_P(Attachments, HistoryShortFormSkips) {
    // Three reasons to write nothing: the history is switched off, the kind 224 is not recorded,
    // or the GID has a nonzero fourth part. The answer is 0 in these cases too, so the return
    // value does not tell whether a row was written.
    struct Case {
        BYTE on;
        shared::TGID gid;
    } cases[] = {{0, {2033, 3, 1, 0}}, {1, {224, 3, 1, 0}}, {1, {2033, 3, 1, 2}}};
    for (const auto& c : cases) {
        shared::Grupa_konfiguracji::update([&](auto& g) { g.HistoriaOperacji = c.on; });
        EXPECT_EQ(ZAPISZHISTORIEOPERACJI(5, c.gid.to_string()), 0);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM YEB.HistoriaUruchomien"), 0);
}

TEST_P(Attachments, HistoryRowFields) {
    // Takes the object's number from the third part of the GID: {2033, 3, 44, 0} gives "FS-44/26".
    // It is asked when OBIEKT is blank.
    set_object_number_formatter([](const shared::TGID& g) { return "FS-" + std::to_string(g.GIDNumer) + "/26"; });
    HistoriaUruchomieniaClass h;
    h.ELEMENT = 3;
    h.GID = {2033, 3, 44, 0};
    h.PROCEDURAID = 12;
    h.FILTR = "Trn_Stan = 1";
    ASSERT_EQ(h.ZAPISZURUCHOMIENIE(), 0);
    // A text already in OBIEKT is kept and the formatter's answer is not used.
    h.OBIEKT = "własny";
    h.PROCEDURAID = 13;  // not in the queue
    ASSERT_EQ(h.ZAPISZURUCHOMIENIE(), 0);
    auto& t = db::thread_table<dict::HistoriaUruchomienRec>();
    t.set(0);
    ASSERT_TRUE(t.next());
    EXPECT_EQ(t.rec.HtU_Obiekt, "FS-44/26");
    EXPECT_EQ(t.rec.HtU_Procedura, "Wydruk faktury");
    EXPECT_EQ(t.rec.HtU_Filtr, "Trn_Stan = 1");
    EXPECT_EQ(t.rec.HtU_TS, time::TIMESTAMP(time::TODAY()));
    ASSERT_TRUE(t.next());
    EXPECT_EQ(t.rec.HtU_Obiekt, "własny");
    // Procedure 13 has no name in the list, so the column stays blank and the row is still
    // written.
    EXPECT_EQ(t.rec.HtU_Procedura, "");
}

INSTANTIATE_TEST_SUITE_P(Engines, Attachments, db::testing::both_engines(), db::testing::engine_name);

TEST(AttachmentLookups, TypeForExtension) {
    set_binary_types({
        {.NAZWA = "Arkusz", .ID = 10, .PLIKI = "*.doc", .PREDEFINIOWANY = 155},
        {.NAZWA = "Nowy", .ID = 11, .PLIKI = "*.txt|*.docx"},
        {.NAZWA = "Stary", .ID = 12, .PLIKI = "*.doc"},
    });
    // The extension is trimmed and compared without regard to case. Type 10 also lists *.doc and
    // stands earlier, but it is passed over; it is the one entry here with a predefined number.
    // Type 12 matches exactly and comes too late.
    EXPECT_EQ(ZNAJDZTYPDLAROZSZERZENIA("doc "), 11);  // *.DOC inside *.DOCX, first in order
    EXPECT_EQ(ZNAJDZTYPDLAROZSZERZENIA("TXT"), 11);
    EXPECT_EQ(ZNAJDZTYPDLAROZSZERZENIA("pdf"), 0);
    set_binary_types({});
    EXPECT_EQ(CZYSTANDARDOWYZALACZNIK(0), 1);
    EXPECT_EQ(CZYSTANDARDOWYZALACZNIK(1), 0);
    EXPECT_EQ(CZYSTANDARDOWYZALACZNIK(-1), 0);
}

// Follows the timer through refused and accepted calls. Both operations answer 0 when they took
// effect and 1 when the timer was not in the right state for them.
TEST(HistoryTiming, StartStop) {
    time::set_fixed_now(time::TODAY(), 100000);
    HistoriaUruchomieniaClass h;
    h.OBIEKT = "FS-1";
    h.NAZWA = "x";
    h.AKCJA = 4;
    EXPECT_EQ(h.CZASSTOP(), 1);  // not timing
    EXPECT_EQ(h.CZASSTART(), 0);
    EXPECT_EQ(h.CZAS_START, 100000);
    // Starting blanks the descriptive fields of the previous run but keeps OBIEKT, so the object
    // may be set before the start.
    EXPECT_EQ(h.OBIEKT, "FS-1");
    EXPECT_EQ(h.NAZWA, "");
    EXPECT_EQ(h.AKCJA, 0);
    EXPECT_EQ(h.CZASSTART(), 1);  // already timing: unchanged
    EXPECT_EQ(h.CZAS_START, 100000);
    time::set_fixed_now(time::TODAY(), 100250);
    EXPECT_EQ(h.CZASSTOP(), 0);
    EXPECT_EQ(h.CZAS_OPERACJI, 250);
    // Stopping clears the start time, which is what lets the next CZASSTART succeed.
    EXPECT_EQ(h.CZAS_START, 0);
    // Across midnight the clock restarts: the duration comes out negative.
    time::set_fixed_now(time::TODAY(), 8639000);
    ASSERT_EQ(h.CZASSTART(), 0);
    time::set_fixed_now(time::TODAY() + 1, 1001);
    ASSERT_EQ(h.CZASSTOP(), 0);
    // With a start at 8639000 and a stop at 1001 the plain difference is 1001 - 8639000 =
    // -8637999. The change of date is not added, so code that sums durations has to expect
    // negative ones.
    EXPECT_LT(h.CZAS_OPERACJI, 0);
    time::use_system_clock();
}

// Callers bind the class's operations by name, the instance as the first argument.
TEST(HistoryTiming, OperationsThroughTheExportTable) {
    std::size_t n = 0;
    const yeb_export* t = exports::export_table(proc::kExportLibrary, &n);
    const exports::ExportTable table(t, n);
    // The exported name joins the operation and its class, and 25 is the length of the class name
    // that follows. Renaming the class or the operation breaks callers that bind by this text.
    const yeb_export* start = table.find("CZASSTART@F25HISTORIAURUCHOMIENIACLASS");
    const yeb_export* stop = table.find("CZASSTOP@F25HISTORIAURUCHOMIENIACLASS");
    ASSERT_NE(start, nullptr);
    ASSERT_NE(stop, nullptr);
    ASSERT_NE(table.find("ZAPISZURUCHOMIENIE@F25HISTORIAURUCHOMIENIACLASS"), nullptr);
    time::set_fixed_now(time::TODAY(), 5000);
    HistoriaUruchomieniaClass h;
    // Calls an exported operation on the same h each time, so the timer state carries over from
    // call to call as it does for a direct caller.
    auto on = [&](const yeb_export* e) {
        std::vector<exports::Arg> args;
        args.push_back(exports::Arg::object(&h));
        const auto r = exports::call(*e, args);
        EXPECT_TRUE(r.ok());
        return r.i;
    };
    // Stopping before a start answers 1 through the table as well, which shows that the result is
    // passed back and not just the success of the call.
    EXPECT_EQ(on(stop), 1);
    EXPECT_EQ(on(start), 0);
    EXPECT_EQ(h.CZAS_START, 5000);
    time::set_fixed_now(time::TODAY(), 5070);
    EXPECT_EQ(on(stop), 0);
    EXPECT_EQ(h.CZAS_OPERACJI, 70);
    time::use_system_clock();
}

}  // namespace
}  // namespace yeb::dictionaries
