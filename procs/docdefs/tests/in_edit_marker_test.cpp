// The in-edit marker: taken, held and given back over every header table; a live holder is
// named, a dead one's marker taken over; the four ways an object is named; the linked trade
// document; the 16-bit marker; and sixteen sessions (processes of their own) racing for one
// header, of which exactly one wins.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "platform/db/session_lock.hpp"
#include "platform/dictionary/trade_tables.hpp"
#include "procs/docdefs/document_kinds.hpp"
#include "procs/docdefs/in_edit_marker.hpp"
#include "procs/docdefs/tests/docdefs_fixture.hpp"
#include "procs/numbering/header_kinds.hpp"
#include "shared/tgid.hpp"

namespace yeb::docdefs::testing {
namespace {

using shared::TGID;
constexpr LONG kOwn = 7;

std::string gid(SHORT typ, LONG numer, SHORT lp = 0, LONG firma = 1) {
    return TGID{typ, firma, numer, lp}.to_string();
}

class InEdit : public CompanyDb {
  protected:
    void SetUp() override {
        CompanyDb::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        add_session(kOwn, "ADMIN", "STACJA1");
        shared::Grupa_konfiguracji::update([](auto& g) { g.SesjaId = kOwn; });
        msg::clear_api_messages();
    }
    void TearDown() override {
        locks_.clear();
        CompanyDb::TearDown();
    }

    // A row of Sesje; `alive` keeps its session lock for the test, else its process is gone
    // (the row stays open) unless `aktywna` closed it.
    void add_session(LONG id, const char* op, const char* computer, bool alive = true,
                     int aktywna = 0) {
        ASSERT_EQ(
            db::EXECSQL(
                "INSERT INTO YEB.Sesje (SES_SesjaID, SES_Aktywna, SES_OpeIdent, SES_Komputer) "
                "VALUES (?,?,?,?)",
                {id, aktywna, op, computer}),
            0);
        auto l = std::make_unique<db::SessionLock>();
        ASSERT_EQ(l->try_lock(source_, id), db::LockTake::taken);
        if (alive) {
            locks_.push_back(std::move(l));
        } else if (pg()) {
            l->unlock();
        }
    }
    void kill_session(std::size_t i) {
        if (pg()) locks_[i]->unlock();
        locks_[i].reset();
    }

    static long long marker(std::string_view table, std::string_view where,
                            std::initializer_list<db::Param> p) {
        const auto* k = numbering::header_of(table);
        auto v = db::query_value("SELECT " + std::string(k->marker) + " FROM YEB." +
                                     std::string(k->table) + " WHERE " + std::string(where),
                                 p);
        return v ? db::value_integer(*v) : -999;
    }
    static std::vector<std::array<std::string, 4>> messages_of(ULONG n) {
        std::vector<std::array<std::string, 4>> out;
        for (const auto& m : msg::api_messages())
            if (m.number == n) out.push_back(m.args);
        return out;
    }
    std::vector<std::unique_ptr<db::SessionLock>> locks_;
};

// One header of each of the 43 tables: taken, refused to the same session (which is named),
// tested, given back.
TEST_P(InEdit, EveryTableTakesHoldsAndGivesBackItsMarker) {
    enum R { G, I, D };
    struct Case {
        SHORT kind;
        const char* table;
        R read;
    };
    const Case cases[] = {{1089, "MagNag", G},
                          {1088, "TwrCenyNag", I},
                          {3344, "ImpNag", G},
                          {3376, "SadNag", G},
                          {3584, "ReklNag", I},
                          {4345, "ZlcRemNag", G},
                          {4700, "SrwZlcNag", I},
                          {4192, "ZlcNag", G},
                          {960, "ZamNag", G},
                          {340, "WysPaczki", I},
                          {337, "Wysylki", G},
                          {3840, "IstNag", G},
                          {5104, "PrmKarty", I},
                          {435, "RozniceKursowe", I},
                          {434, "KompNag", I},
                          {14448, "BstNag", I},
                          {4180, "CRMWizytyNag", I},
                          {14450, "PlanSprzedazy", I},
                          {14400, "DaneBinarne", D},
                          {14451, "SekDokumenty", I},
                          {2048, "SrtHistNag", G},
                          {2600, "UmlNag", I},
                          {2650, "ImtNag", I},
                          {448, "Konta", G},
                          {4800, "UmwNag", I},
                          {4710, "SrwPlanPrzegladu", I},
                          {14362, "PlanyObciazeniaGniazd", I},
                          {14363, "ProdRekomendacje", I},
                          {5113, "RetroKarty", I},
                          {4595, "BudzetPrjNag", I},
                          {12293, "Zadania", I},
                          {14360, "ProdPlany", I},
                          {2752, "KsoNag", G},
                          {2983, "Wnioski", G},
                          {2984, "Delegacje", G},
                          {4608, "KBNNag", I},
                          {64, "TwrCeny", I},
                          {880, "PrzelewyNag", I},
                          {2832, "Uponag", G},
                          {2976, "PikNag", G},
                          {7942, "ProlongNag", I},
                          {14340, "ProdTechnologia", I},
                          {2033, "TraNag", G}};
    ASSERT_EQ(std::size(cases), 43u);
    set_object_kind(14448, "BST");
    LONG n = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        ++n;
        EXPECT_EQ(marker_table_of(c.kind), c.table);
        const auto* k = numbering::header_of(c.table);
        ASSERT_NE(k, nullptr);
        std::string where, g;
        std::vector<db::Param> key;
        if (c.read == G) {
            const std::string p(k->gid);
            where = p + "_GIDTyp=? AND " + p + "_GIDFirma=1 AND " + p + "_GIDNumer=? AND " + p +
                    "_GIDLp=0";
            g = gid(c.kind, n);
            key = {c.kind, n};
        } else if (c.read == I) {
            where = std::string(k->id) + "=?";
            g = std::to_string(n);
            key = {n};
        } else {
            where = "DAB_ID=? AND DAB_CzasArchiwizacji=2000000000";
            g = TGID{14400, 2000000000, n, 0}.to_string();
            key = {n};
        }
        // The row: its key columns (and an account code, which Konta keys uniquely).
        std::string ins = "INSERT INTO YEB." + std::string(k->table) + " (";
        if (c.read == G) {
            const std::string p(k->gid);
            ins += p + "_GIDTyp," + p + "_GIDFirma," + p + "_GIDNumer," + p + "_GIDLp" +
                   (std::string(c.table) == "Konta" ? ",KKS_Konto" : "") + ") VALUES (?,1,?,0" +
                   (std::string(c.table) == "Konta" ? ",'201-1'" : "") + ")";
        } else if (c.read == I) {
            ins += std::string(k->id) + ") VALUES (?)";
        } else {
            ins += "DAB_ID, DAB_CzasArchiwizacji, DAB_Nazwa) VALUES (?, 2000000000, 'umowa.pdf')";
        }
        ASSERT_EQ(db::EXECSQL(ins, key), 0) << db::FERROR();
        auto stored = [&] {
            auto v = db::query_value("SELECT " + std::string(k->marker) + " FROM YEB." +
                                         std::string(k->table) + " WHERE " + where,
                                     key);
            return v ? db::value_integer(*v) : -999;
        };
        msg::clear_api_messages();
        EXPECT_EQ(USTAWAKTYWNY(c.kind, 1, 1, g, nullptr), 1);
        EXPECT_EQ(stored(), kOwn);
        // The same session again: refused, and told who edits it (itself).
        EXPECT_EQ(USTAWAKTYWNY(c.kind, 1, 1, g, nullptr), 0);
        EXPECT_EQ(USTAWAKTYWNY(c.kind, -1, 1, g, nullptr), 0);
        const bool account = std::string(c.table) == "Konta";
        const auto shown = messages_of(account ? 30572 : 2001);
        ASSERT_EQ(shown.size(), 2u);
        if (account) {
            EXPECT_EQ(shown[0][0], "Konto");
            EXPECT_EQ(shown[0][1], "201-1");
            EXPECT_EQ(shown[0][2], "ADMIN");
        } else {
            EXPECT_EQ(shown[0][1], "ADMIN");
            EXPECT_EQ(shown[0][2], "STACJA1");
        }
        EXPECT_EQ(USTAWAKTYWNY(c.kind, 0, 1, g, nullptr), 1);
        EXPECT_EQ(stored(), 0);
        EXPECT_EQ(USTAWAKTYWNY(c.kind, -1, 1, g, nullptr), 1);
        EXPECT_EQ(stored(), 0);
        EXPECT_FALSE(db::transactions().active());
    }
    // The kinds are tested in order: 4345 is a repair order, 14345 a production order, a
    // reservation (2576, no table of its own) a trade document; a negative trade kind works
    // in the alias buffer.
    EXPECT_EQ(marker_table_of(14345), "ZlcNag");
    EXPECT_EQ(marker_table_of(2576), "TraNag");
    EXPECT_EQ(marker_table_of(-2033), "TraNagAlias");
    EXPECT_EQ(marker_table_of(-1089), "MagNag");
}

TEST_P(InEdit, TheObjectIsNamedInFourWaysOrByTheBuffer) {
    ASSERT_EQ(db::EXECSQL("INSERT INTO YEB.MagNag (MaN_GIDTyp, MaN_GIDFirma, MaN_GIDNumer, "
                          "MaN_GIDLp, MaN_TrNTyp, "
                          "MaN_TrNRok, MaN_TrNMiesiac, MaN_TrNSeria, MaN_TrNNumer, MaN_TrNLp) "
                          "VALUES (1089, 1, 5, 0, 8, 2024, 3, 'MM', 12, 127)"),
              0);
    ASSERT_EQ(db::EXECSQL(
                  "INSERT INTO YEB.SrtHistNag (SHN_GIDTyp, SHN_GIDFirma, SHN_GIDNumer, SHN_GIDLp) "
                  "VALUES (2048, 1, 6, 3)"),
              0);
    ASSERT_EQ(db::EXECSQL("INSERT INTO YEB.UmwNag (UMN_Id) VALUES (42)"), 0);
    ASSERT_EQ(
        db::EXECSQL(
            "INSERT INTO YEB.DaneBinarne (DAB_ID, DAB_CzasArchiwizacji) VALUES (9, 2000000000)"),
        0);
    ASSERT_EQ(
        db::EXECSQL(
            "INSERT INTO YEB.DaneBinarne (DAB_ID, DAB_CzasArchiwizacji) VALUES (9, 1700000000)"),
        0);
    struct Case {
        SHORT kind;
        std::string gid;
        BYTE result;
        const char* table;
        const char* where;
    };
    const Case cases[] = {
        {1089, gid(1089, 5, 4), 1, "MagNag", "MaN_GIDNumer=5"},      // the line forced to 0
        {2048, gid(2048, 6, 3), 1, "SrtHistNag", "SHN_GIDNumer=6"},  // the identifier unchanged
        {2048, gid(2048, 6, 0), 0, "SrtHistNag", "SHN_GIDNumer=6"},  // ... so line 0 is another row
        {4800, "42", 1, "UmwNag", "UMN_Id=42"},                      // the id as text
        {4800, "4x2", 0, "UmwNag", "UMN_Id=42"},
        {14400, TGID{14400, 1700000000, 9, 0}.to_string(), 1, "DaneBinarne",  // an archived version
         "DAB_ID=9 AND DAB_CzasArchiwizacji=1700000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gid.size() == 12 ? c.table : c.gid);
        msg::clear_api_messages();
        EXPECT_EQ(USTAWAKTYWNY(c.kind, 1, 1, c.gid, nullptr), c.result);
        EXPECT_EQ(marker(c.table, c.where, {}), c.result ? kOwn : 0);
        if (c.result == 0) {
            ASSERT_EQ(messages_of(120).size(), 1u);
            EXPECT_EQ(messages_of(120)[0][0], c.table);
            EXPECT_EQ(messages_of(120)[0][2], "UstawAktywny-1");
        }
        ASSERT_EQ(USTAWAKTYWNY(c.kind, 0, 0, c.gid, nullptr), c.result);
    }
    EXPECT_EQ(marker("DaneBinarne", "DAB_ID=9 AND DAB_CzasArchiwizacji=2000000000", {}), 0);

    // Omitted: the row in the thread's buffer, which afterwards holds the caller's own copy
    // with the new marker.
    auto& m = db::thread_table<dict::MagNagRec>();
    ASSERT_TRUE(m.open());
    m.rec.MaN_GIDNumer = 5;
    ASSERT_TRUE(m.get(0));
    m.rec.MaN_Data = 12345;  // not saved by the caller yet
    EXPECT_EQ(USTAWAKTYWNY(1089, 1, 1, std::nullopt, nullptr), 1);
    EXPECT_EQ(m.rec.MaN_Aktywny, kOwn);
    EXPECT_EQ(m.rec.MaN_Data, 12345);
    EXPECT_EQ(marker("MagNag", "MaN_GIDNumer=5", {}), kOwn);
    EXPECT_EQ(USTAWAKTYWNY(1089, 0, 1, std::nullopt, nullptr), 1);
    EXPECT_EQ(marker("MagNag", "MaN_GIDNumer=5", {}), 0);
}

TEST_P(InEdit, AChangedTradeHeaderInTheBufferIsRefused) {
    ASSERT_EQ(db::EXECSQL("INSERT INTO YEB.TraNag (TrN_GIDTyp, TrN_GIDFirma, TrN_GIDNumer, "
                          "TrN_GIDLp, TrN_TrNTyp, "
                          "TrN_TrNRok, TrN_TrNMiesiac, TrN_TrNSeria, TrN_TrNNumer, TrN_TrNLp) "
                          "VALUES (2033, 1, 8, 0, 1, 2024, 3, 'FA', 3, 127)"),
              0);
    auto& t = db::thread_table<dict::TraNagRec>();
    ASSERT_TRUE(t.open());
    t.rec.TrN_GIDNumer = 8;
    ASSERT_TRUE(t.get(0));
    const dict::TraNagRec read = t.rec;
    // Somebody else saves the header after the caller read it.
    ASSERT_EQ(db::EXECSQL("UPDATE YEB.TraNag SET TrN_Data=99 WHERE TrN_GIDNumer=8"), 0);
    for (LONG tryb : {1, 2, -1}) {
        t.rec = read;
        EXPECT_EQ(USTAWAKTYWNY(2033, tryb, 1, std::nullopt, nullptr), 0) << tryb;
    }
    t.rec = read;
    EXPECT_EQ(messages_of(2001).size(), 3u);
    EXPECT_EQ(marker("TraNag", "TrN_GIDNumer=8", {}), 0);
    EXPECT_EQ(USTAWAKTYWNY(2033, 0, 1, std::nullopt, nullptr), 1);  // clearing is always allowed
    EXPECT_EQ(USTAWAKTYWNY(2033, 1, 1, gid(2033, 8), nullptr), 1);  // named by gid: the stored row
    EXPECT_EQ(t.rec.TrN_Data, 99);
    EXPECT_EQ(t.rec.TrN_Aktywny, kOwn);
}

// A marker of another session: refused while it lives, taken over once it is gone (a closed
// row, a missing row, or an open row whose process died); the stale id is reported by the
// tables that report it.
TEST_P(InEdit, ALiveHolderIsNamedADeadOnesMarkerIsTakenOver) {
    add_session(20, "JAN", "KOMP-20");
    add_session(21, "EWA", "KOMP-21", false);     // the process died, the row stayed open
    add_session(22, "OLA", "KOMP-22", false, 1);  // closed
    ASSERT_EQ(
        db::EXECSQL(
            "INSERT INTO YEB.MagNag (MaN_GIDTyp, MaN_GIDFirma, MaN_GIDNumer, MaN_GIDLp) VALUES "
            "(1089, 1, 1, 0)"),
        0);
    ASSERT_EQ(
        db::EXECSQL(
            "INSERT INTO YEB.ZamNag (ZaN_GIDTyp, ZaN_GIDFirma, ZaN_GIDNumer, ZaN_GIDLp) VALUES "
            "(960, 1, 1, 0)"),
        0);
    struct Case {
        LONG holder;
        BYTE result;
        LONG prev_mag;
    };
    for (const Case c :
         {Case{20, 0, -5}, Case{21, 1, 21}, Case{22, 1, 22}, Case{23, 1, 23}, Case{0, 1, 0}}) {
        SCOPED_TRACE(c.holder);
        ASSERT_EQ(db::EXECSQL("UPDATE YEB.MagNag SET MaN_Aktywny=?", {c.holder}), 0);
        ASSERT_EQ(db::EXECSQL("UPDATE YEB.ZamNag SET ZaN_Aktywny=?", {c.holder}), 0);
        msg::clear_api_messages();
        LONG prev = -5, prev_zam = -5;
        EXPECT_EQ(USTAWAKTYWNY(1089, 1, 1, gid(1089, 1), &prev), c.result);
        EXPECT_EQ(USTAWAKTYWNY(960, 1, 1, gid(960, 1), &prev_zam), c.result);
        EXPECT_EQ(prev, c.prev_mag);
        EXPECT_EQ(prev_zam, -5);  // orders do not report it
        const LONG expected = c.result ? kOwn : c.holder;
        EXPECT_EQ(marker("MagNag", "MaN_GIDNumer=1", {}), expected);
        EXPECT_EQ(marker("ZamNag", "ZaN_GIDNumer=1", {}), expected);
        if (c.result == 0) {
            const auto shown = messages_of(2001);
            ASSERT_EQ(shown.size(), 2u);
            EXPECT_EQ(shown[0][1], "JAN");
            EXPECT_EQ(shown[0][2], "KOMP-20");
        }
    }
    // A live session's marker: a plain clear leaves it, the clear with the linked document
    // takes it off.
    ASSERT_EQ(db::EXECSQL("UPDATE YEB.MagNag SET MaN_Aktywny=20"), 0);
    EXPECT_EQ(USTAWAKTYWNY(1089, 0, 0, gid(1089, 1), nullptr), 0);
    EXPECT_EQ(marker("MagNag", "MaN_GIDNumer=1", {}), 20);
    EXPECT_EQ(USTAWAKTYWNY(1089, -2, 0, gid(1089, 1), nullptr), 1);
    EXPECT_EQ(marker("MagNag", "MaN_GIDNumer=1", {}), 0);
    // Session 20 dies: its marker is free.
    ASSERT_EQ(db::EXECSQL("UPDATE YEB.MagNag SET MaN_Aktywny=20"), 0);
    kill_session(1);
    EXPECT_EQ(USTAWAKTYWNY(1089, -1, 1, gid(1089, 1), nullptr), 1);
    EXPECT_EQ(USTAWAKTYWNY(1089, 0, 1, gid(1089, 1), nullptr), 1);
    EXPECT_EQ(marker("MagNag", "MaN_GIDNumer=1", {}), 0);
}

TEST_P(InEdit, TheLinkedTradeDocumentIsMarkedAndClearedWithItsHeader) {
    add_session(30, "JAN", "KOMP-30");
    ASSERT_EQ(
        db::EXECSQL("INSERT INTO YEB.TraNag (TrN_GIDTyp, TrN_GIDFirma, TrN_GIDNumer, TrN_GIDLp, "
                    "TrN_SpiTyp, "
                    "TrN_SpiFirma, TrN_SpiNumer, TrN_SpiLp, TrN_TrNNumer) VALUES (2009, 1, 1, 0, 2041, 1, 2, 0, 1), "
                    "(2041, 1, 2, 0, 0, 0, 0, 0, 2), (2001, 1, 3, 0, 2041, 1, 2, 0, 3)"),
        0);
    auto tra = [](LONG n) { return marker("TraNag", "TrN_GIDNumer=" + std::to_string(n), {}); };
    // The linked document held by a live session: neither is marked.
    ASSERT_EQ(db::EXECSQL("UPDATE YEB.TraNag SET TrN_Aktywny=30 WHERE TrN_GIDNumer=2"), 0);
    EXPECT_EQ(USTAWAKTYWNY(2009, 2, 1, gid(2009, 1), nullptr), 0);
    EXPECT_EQ(tra(1), 0);
    EXPECT_EQ(tra(2), 30);
    ASSERT_EQ(messages_of(2001).size(), 1u);
    EXPECT_EQ(messages_of(2001)[0][1], "JAN");
    // Free: both are marked, and the linked document is left in its buffer.
    ASSERT_EQ(db::EXECSQL("UPDATE YEB.TraNag SET TrN_Aktywny=0"), 0);
    EXPECT_EQ(USTAWAKTYWNY(2009, 2, 1, gid(2009, 1), nullptr), 1);
    EXPECT_EQ(tra(1), kOwn);
    EXPECT_EQ(tra(2), kOwn);
    EXPECT_EQ(db::thread_table<dict::TraNagAlias1Rec>().rec.TrN_GIDNumer, 2);
    EXPECT_EQ(USTAWAKTYWNY(2009, -2, 1, gid(2009, 1), nullptr), 1);
    EXPECT_EQ(tra(1), 0);
    EXPECT_EQ(tra(2), 0);
    // Another kind marks only its own header; mode 1 only the header too.
    EXPECT_EQ(USTAWAKTYWNY(2001, 2, 1, gid(2001, 3), nullptr), 1);
    EXPECT_EQ(USTAWAKTYWNY(2009, 1, 1, gid(2009, 1), nullptr), 1);
    EXPECT_EQ(tra(2), 0);
    // A negative kind works in the alias buffer.
    EXPECT_EQ(USTAWAKTYWNY(-2041, 1, 1, gid(2041, 2), nullptr), 1);
    EXPECT_EQ(db::thread_table<dict::TraNagAliasRec>().rec.TrN_Aktywny, kOwn);
}

// The 16-bit marker holds only the low half of the session id: any live session whose id
// ends so may be the holder, and is named; none alive, it is taken over.
TEST_P(InEdit, AShortMarkerIsMaybeAliveWhileAnySessionMatches) {
    add_session(65539, "JAN", "KOMP-J");  // low half 3
    add_session(3, "EWA", "KOMP-E", false, 1);
    ASSERT_EQ(db::EXECSQL("INSERT INTO YEB.ProdRekomendacje (PRK_Id, PRK_Aktywny) VALUES (1, 3)"),
              0);
    EXPECT_EQ(USTAWAKTYWNY(14363, 1, 1, "1", nullptr), 0);
    ASSERT_EQ(messages_of(2001).size(), 1u);
    EXPECT_EQ(messages_of(2001)[0][1], "JAN");
    kill_session(1);
    shared::Grupa_konfiguracji::update([](auto& g) { g.SesjaId = 65536 * 2 + 9; });
    add_session(65536 * 2 + 9, "ADMIN", "STACJA1");
    EXPECT_EQ(USTAWAKTYWNY(14364, 1, 1, "1", nullptr), 1);
    EXPECT_EQ(marker("ProdRekomendacje", "PRK_Id=1", {}), 9);
    EXPECT_EQ(USTAWAKTYWNY(14364, 1, 1, "1", nullptr), 0);  // its own, still alive
}

// ---------------------------------------------------------------------------------------
// Sixteen sessions, each a process of its own with its session row and lock, race for one
// header: exactly one takes it; every other is told the winner's operator and computer.

std::string path_of(const std::string& dir, const char* name, int k = -1) {
    return dir + "/" + name + (k >= 0 ? std::to_string(k) : std::string());
}

bool wait_for(const std::string& file, int tenths) {
    for (int i = 0; i < tenths * 100; ++i) {
        if (std::filesystem::exists(file)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST_P(InEdit, SixteenSessionsRaceForOneHeader) {
    constexpr int kRacers = 16;
    ASSERT_EQ(
        db::EXECSQL(
            "INSERT INTO YEB.MagNag (MaN_GIDTyp, MaN_GIDFirma, MaN_GIDNumer, MaN_GIDLp) VALUES "
            "(1089, 1, 77, 0)"),
        0);
    for (int k = 0; k < kRacers; ++k)
        ASSERT_EQ(
            db::EXECSQL(
                "INSERT INTO YEB.Sesje (SES_SesjaID, SES_Aktywna, SES_OpeIdent, SES_Komputer) "
                "VALUES (?,0,?,?)",
                {100 + k, "OP" + std::to_string(k), "KOMP" + std::to_string(k)}),
            0);
    const std::string dir =
        std::filesystem::temp_directory_path() / ("yeb-race-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::vector<pid_t> pids;
    for (int k = 0; k < kRacers; ++k) {
        std::string env = "YEB_INEDIT_RACER=" + source_ + "|" + dir + "|" + std::to_string(k);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            putenv(env.data());
            execl("/proc/self/exe", "racer", "--gtest_filter=InEditRacer.TakesTheMarker",
                  "--gtest_brief=1", static_cast<char*>(nullptr));
            _exit(127);
        }
        pids.push_back(pid);
    }
    for (int k = 0; k < kRacers; ++k) EXPECT_TRUE(wait_for(path_of(dir, "ready", k), 200)) << k;
    std::ofstream(path_of(dir, "go")).put('1');
    std::vector<std::string> results;
    for (int k = 0; k < kRacers; ++k) {
        EXPECT_TRUE(wait_for(path_of(dir, "result", k), 200)) << k;
        std::ifstream in(path_of(dir, "result", k));
        std::string line;
        std::getline(in, line);
        results.push_back(line);
    }
    std::ofstream(path_of(dir, "done")).put('1');
    for (pid_t p : pids) {
        int status = 0;
        waitpid(p, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    std::filesystem::remove_all(dir);
    const long long winner = marker("MagNag", "MaN_GIDNumer=77", {});
    ASSERT_GE(winner, 100);
    ASSERT_LT(winner, 100 + kRacers);
    const int w = static_cast<int>(winner - 100);
    int won = 0;
    for (int k = 0; k < kRacers; ++k) {
        if (results[k] == "won") {
            ++won;
            EXPECT_EQ(k, w);
        } else {
            EXPECT_EQ(results[k], "2001 OP" + std::to_string(w) + " KOMP" + std::to_string(w)) << k;
        }
    }
    EXPECT_EQ(won, 1);
}

// The body of one racer (skipped unless started by the test above).
TEST(InEditRacer, TakesTheMarker) {
    const char* e = std::getenv("YEB_INEDIT_RACER");
    if (e == nullptr) GTEST_SKIP() << "started only as a racing session";
    const std::string spec(e);
    const auto a = spec.find('|'), b = spec.find('|', a + 1);
    const std::string source = spec.substr(0, a), dir = spec.substr(a + 1, b - a - 1);
    const int k = std::stoi(spec.substr(b + 1));
    ASSERT_TRUE(db::open_main(source)) << db::FILEERROR();
    db::SessionLock lock;
    ASSERT_EQ(lock.try_lock(source, 100 + k), db::LockTake::taken);
    rt::QZAPIACTIVE = 1;
    shared::Grupa_konfiguracji::update([&](auto& g) { g.SesjaId = 100 + k; });
    std::ofstream(path_of(dir, "ready", k)).put('1');
    ASSERT_TRUE(wait_for(path_of(dir, "go"), 200));
    const BYTE r = USTAWAKTYWNY(1089, 1, 1, gid(1089, 77), nullptr);
    std::string out = "won";
    if (r == 0) {
        out = "refused";
        for (const auto& m : msg::api_messages())
            if (m.number == 2001) out = "2001 " + m.args[1] + " " + m.args[2];
    }
    {
        std::ofstream o(path_of(dir, "result", k) + ".tmp");
        o << out << "\n";
    }
    std::filesystem::rename(path_of(dir, "result", k) + ".tmp", path_of(dir, "result", k));
    // The winner lives until every racer has answered.
    ASSERT_TRUE(wait_for(path_of(dir, "done"), 300));
}

INSTANTIATE_TEST_SUITE_P(Engines, InEdit, db::testing::both_engines(), engine_name);

}  // namespace
}  // namespace yeb::docdefs::testing
