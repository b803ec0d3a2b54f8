// Centre paths and week codes, and rights to procedures. Database cases run on SQLite and,
// with YEB_TEST_PG set, on PostgreSQL.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/db/testing/company_db.hpp"
#include "platform/ext/init_loaders.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/error_manager.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/msg/system_log.hpp"
#include "platform/rt/procedures.hpp"
#include "platform/time/time.hpp"
#include "procs/login/operators.hpp"
#include "shared/configuration_group.hpp"

namespace L = yeb::login;
namespace db = yeb::db;
namespace msg = yeb::msg;
using yeb::LONG;
using Group = yeb::shared::Grupa_konfiguracji;

namespace {

LONG date(int y, int m, int d) { return yeb::time::day_number(y, m, d); }
LONG week_of(LONG d) { return L::TYDZIENDIN1355(d, std::nullopt); }
LONG monday(LONG code) { return L::TYDZIENDIN1355(0, code); }

// The C library's ISO-8601 week (%G%V) of a day number.
LONG iso_week_code(LONG day) {
    const yeb::time::CivilDate c = yeb::time::civil_date(day);
    std::tm t{};
    t.tm_year = c.year - 1900;
    t.tm_mon = c.month - 1;
    t.tm_mday = c.day;
    t.tm_hour = 12;
    const std::time_t s = timegm(&t);
    std::tm out{};
    gmtime_r(&s, &out);
    char buf[16];
    std::strftime(buf, sizeof buf, "%G%V", &out);
    return static_cast<LONG>(std::atol(buf));
}

// The Monday of ISO week 1 by the standard library's calendar: the Monday on or before 4 January.
LONG iso_week1_monday(int year) {
    using namespace std::chrono;
    const sys_days jan4 = sys_days{std::chrono::year{year} / January / 4};
    const sys_days mon = jan4 - (weekday{jan4} - Monday);
    const year_month_day ymd{mon};
    return date(static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                static_cast<int>(static_cast<unsigned>(ymd.day())));
}

TEST(WeekCode, EdgeCases) {
    struct Case {
        LONG day;
        LONG code;
    };
    const Case cases[] = {
        {date(2021, 1, 3), 202053},    // a Sunday still in the week of the old year
        {date(2021, 1, 4), 202101},
        {date(2024, 12, 30), 202501},  // a Monday of December in the next year's week 1
        {date(2026, 12, 31), 202653},
        {date(2027, 1, 1), 202653},
        {date(2020, 12, 31), 202053},
        {date(2019, 12, 30), 202001},
        {date(2004, 12, 31), 200453},
        {date(2005, 1, 2), 200453},
        {date(2008, 12, 29), 200901},
    };
    for (const auto& c : cases) EXPECT_EQ(week_of(c.day), c.code) << yeb::time::civil_date(c.day).year;

    const Case mondays[] = {
        {date(2019, 12, 30), 202001},
        {date(2020, 12, 28), 202053},
        {date(2021, 1, 4), 202101},
        {date(2019, 12, 23), 202000},  // week 0: the Monday before week 1
        {date(2022, 1, 3), 202153},    // week 53 of a 52-week year: week 1 of the next
        {date(2020, 1, 6), 202002},
    };
    for (const auto& c : mondays) EXPECT_EQ(monday(c.code), c.day) << c.code;
    // A given code is converted whatever it is, a given 0 too; the date is then not used.
    EXPECT_EQ(L::TYDZIENDIN1355(date(2021, 1, 3), 202101), date(2021, 1, 4));
    EXPECT_NE(L::TYDZIENDIN1355(date(2021, 1, 3), 0), week_of(date(2021, 1, 3)));
    // Week 99 is taken as it stands: 98 weeks after week 1.
    EXPECT_EQ(monday(202099), date(2019, 12, 30) + 98 * 7);
}

TEST(WeekCode, OutsideTheCalendarGivesZero) {
    for (LONG d : {LONG{-2147483647 - 1}, LONG{-1000000}, date(0, 12, 31), date(10000, 1, 1), LONG{2147483647}})
        EXPECT_EQ(week_of(d), 0) << d;
    for (LONG c : {LONG{0}, LONG{99}, LONG{-202101}, LONG{1000001}, LONG{2147483647}, LONG{-2147483647 - 1}})
        EXPECT_EQ(monday(c), 0) << c;
    // The calendar's first and last weeks still answer.
    EXPECT_EQ(week_of(date(9999, 12, 31)), 999952);
    EXPECT_EQ(monday(999952), date(9999, 12, 27));
}

TEST(WeekCode, AgreesWithIsoCalendar1990To2040) {
    for (LONG d = date(1990, 1, 1); d <= date(2040, 12, 31); ++d) {
        const LONG code = week_of(d);
        ASSERT_EQ(code, iso_week_code(d)) << d;
        // The day lies in the week that its code names.
        const LONG m = monday(code);
        ASSERT_TRUE(d >= m && d < m + 7) << d;
    }
    for (int y = 1990; y <= 2040; ++y) {
        const LONG w1 = iso_week1_monday(y);
        const LONG weeks = iso_week_code(iso_week1_monday(y + 1) - 1) % 100;  // 52 or 53
        for (LONG w = 0; w <= 53; ++w) {
            const LONG m = monday(y * 100 + w);
            ASSERT_EQ(m, w1 + (w - 1) * 7) << y << " " << w;
            ASSERT_EQ(yeb::time::weekday(m), 1);
            if (w >= 1 && w <= weeks) {
                ASSERT_EQ(iso_week_code(m), y * 100 + w);
            }
        }
        if (weeks == 52) {
            ASSERT_EQ(monday(y * 100 + 53), iso_week1_monday(y + 1));
        }
    }
}

// ---- database cases ---------------------------------------------------------------------

class Operators : public db::testing::CompanyDb {
protected:
    Operators() : CompanyDb("operators") {}
    void SetUp() override {
        CompanyDb::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Group::reset();
        L::clear_rights_cache();
        yeb::rt::clear_registered_procedures();
        msg::OGE().clear_pending();
    }
    void TearDown() override {
        if (db::transactions().active()) db::transactions().rollback();
        msg::set_system_log_sink(nullptr);
        Group::reset();
        L::clear_rights_cache();
        CompanyDb::TearDown();
    }
    static void sql(const std::string& script) {
        ASSERT_TRUE(db::thread_connection()->exec_script(script))
            << db::thread_connection()->last_error().message << "\n" << script;
    }
    // A centre node with object (1, id) under the node whose object is (1, up).
    static void centre(LONG id, LONG up, const std::string& name = "C") {
        sql("INSERT INTO YEB.FrmStruktura (FrS_Id, FrS_GIDTyp, FrS_GIDFirma, FrS_GIDNumer, FrS_GIDLp, "
            "FrS_GrOTyp, FrS_GrOFirma, FrS_GrONumer, FrS_GrOLp, FrS_Typ, FrS_Powiazanie, FrS_TypOddzialu, "
            "FrS_Warstwa, FrS_MagazynyZRodzica, FrS_Kod, FrS_Nazwa) VALUES (" +
            std::to_string(id) + ", 1, 1, " + std::to_string(id) + ", 0, " + (up ? "1" : "0") + ", 1, " +
            std::to_string(up) + ", 0, 1001, 0, 0, 0, 0, 'C', '" + name + "')");
    }
};

TEST_P(Operators, PathToRoot) {
    centre(1, 0);
    centre(4, 1);
    centre(12, 4);
    centre(7, 8);  // 7 and 8 are each other's parent
    centre(8, 7);
    centre(9, 9);  // its own parent
    ASSERT_EQ(yeb::ext::WCZYTAJCENTRA(), 1);
    EXPECT_EQ(L::SCIEZKADOKORZENIA(12), "12,4,1");
    EXPECT_EQ(L::SCIEZKADOKORZENIA(1), "1");
    EXPECT_EQ(L::SCIEZKADOKORZENIA(99), "");
    EXPECT_EQ(L::SCIEZKADOKORZENIA(0), "");
    EXPECT_EQ(L::SCIEZKADOKORZENIA(7), "7,8");
    EXPECT_EQ(L::SCIEZKADOKORZENIA(9), "9");
}

TEST_P(Operators, LongPathIsCutAt500) {
    // 100 centres in a chain, ids of 7 digits: 799 characters uncut.
    std::string script;
    for (LONG id = 1000000; id < 1000100; ++id) {
        const LONG up = id == 1000000 ? 0 : id - 1;
        script += "INSERT INTO YEB.FrmStruktura (FrS_Id, FrS_GIDTyp, FrS_GIDFirma, FrS_GIDNumer, FrS_GIDLp, "
                  "FrS_GrOTyp, FrS_GrOFirma, FrS_GrONumer, FrS_GrOLp, FrS_Typ, FrS_Nazwa) VALUES (" +
                  std::to_string(id) + ", 1, 1, " + std::to_string(id) + ", 0, " + (up ? "1" : "0") +
                  ", 1, " + std::to_string(up) + ", 0, 1001, 'C');";
    }
    sql(script);
    ASSERT_EQ(yeb::ext::WCZYTAJCENTRA(), 1);
    const std::string p = L::SCIEZKADOKORZENIA(1000099);
    EXPECT_EQ(p.size(), 500u);
    EXPECT_EQ(p.substr(0, 16), "1000099,1000098,");
    EXPECT_EQ(p.substr(496), "1000");  // 62 whole ids and the start of the next
}

TEST_P(Operators, CentreTextsHandOnAndIgnoreARefusedFrame) {
    centre(1, 0);
    centre(2, 1);
    ASSERT_EQ(yeb::ext::WCZYTAJCENTRA(), 1);
    Group::update([](Group& g) {
        g.CentrumId = 2;
        g.CentrumPowiazaneId = 1;
    });
    EXPECT_EQ(L::QZDokCentrumBiezace(), "2" + std::string(254, ' '));
    EXPECT_EQ(L::QZDokCentraWspolne(), " 1,2");
    yeb::frame::refuse("QZDokCentrumBiezace", true);
    yeb::frame::refuse("QZDokCentraWspolne", true);
    EXPECT_EQ(L::QZDokCentrumBiezace(), "2" + std::string(254, ' '));
    EXPECT_EQ(L::QZDokCentraWspolne(), " 1,2");
}

// ---- rights -----------------------------------------------------------------------------

std::vector<msg::SystemLogLine>& log_lines() {
    static std::vector<msg::SystemLogLine> v;
    return v;
}

class Rights : public Operators {
protected:
    void SetUp() override {
        Operators::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        yeb::rt::register_procedure(500, "Dokumenty handlowe");
        log_lines().clear();
        msg::set_system_log_sink([](const msg::SystemLogLine& l) { log_lines().push_back(l); });
    }
    static void as_operator(LONG number, LONG session) {
        Group::update([&](Group& g) {
            g.OperatorGID = {128, 1, number, 0};
            g.SesjaId = session;
        });
    }
    static void prohibit(LONG op, LONG proc, int bits, int attr_bits, int access) {
        sql("INSERT INTO YEB.OpeZakazy (Opz_OpeTyp, Opz_OpeFirma, Opz_OpeNumer, Opz_OpeLp, Opz_ProcId, "
            "Opz_Zakazy, Opz_ZakazyAtr, Opz_Dostep) VALUES (128, 1, " +
            std::to_string(op) + ", 0, " + std::to_string(proc) + ", " + std::to_string(bits) + ", " +
            std::to_string(attr_bits) + ", " + std::to_string(access) + ")");
    }
    static std::optional<yeb::ULONG> pending() {
        auto p = msg::OGE().pending();
        if (!p) return std::nullopt;
        return p->number;
    }
};

TEST_P(Rights, ProhibitionsAnswerByModeAndAttribute) {
    struct Case {
        int bits, attr_bits, access;  // -1 bits: no row
        LONG mode;
        yeb::BYTE attr;
        LONG allowed, mode_out;
    };
    const Case cases[] = {
        {-1, 0, 0, 2, 0, 1, 2},          // no row: everything
        {-1, 0, 0, 4, 1, 1, 4},
        {16 + 2, 0, 0, 2, 0, 1, 6},      // changing refused, viewing granted
        {16 + 2 + 8, 0, 0, 2, 0, 0, 2},  // nor viewing
        {0, 16 + 2, 0, 2, 1, 0, 2},      // an attribute is never downgraded
        {16 + 2, 16, 0, 2, 1, 1, 2},     // the attribute's own bits are clear
        {16, 0, 0, 4, 0, 0, 4},          // a mode outside 1, 2, 3, 6
        {16, 0, 0, 1, 0, 1, 1},
        {16 + 1, 0, 0, 1, 0, 0, 1},
        {16 + 1, 0, 0, 3, 0, 1, 3},
        {16 + 4, 0, 0, 3, 0, 0, 3},
        {16 + 8, 0, 0, 6, 0, 0, 6},
        {16 + 8, 0, 0, 2, 0, 1, 2},
        {0, 0, 0, 1, 0, 0, 1},           // bit 16 clear: access decides, whatever the mode
        {2, 0, 0, 6, 0, 0, 6},
        {0, 0, 1, 2, 0, 1, 2},
        {8, 0, 5, 6, 0, 1, 6},
    };
    LONG proc = 1000;
    for (const auto& c : cases) {
        ++proc;
        yeb::rt::register_procedure(proc, "P" + std::to_string(proc));
        if (c.bits >= 0) prohibit(7, proc, c.bits, c.attr_bits, c.access);
        as_operator(7, 3);
        msg::OGE().clear_pending();
        LONG mode = c.mode;
        EXPECT_EQ(L::MaPrawo(proc, mode, 0, c.attr), c.allowed) << proc;
        EXPECT_EQ(mode, c.mode_out) << proc;
        if (c.allowed == 0) {
            ASSERT_TRUE(pending()) << proc;
            EXPECT_EQ(*pending(), 6022u);
            EXPECT_EQ(msg::OGE().pending()->args[0], "P" + std::to_string(proc));
        } else {
            EXPECT_FALSE(pending()) << proc;
        }
    }
    EXPECT_TRUE(shown_numbers().empty());  // komunikaty 0 outside a transaction: silent
}

TEST_P(Rights, RepeatedQuestionIsAnsweredFromTheCacheOfThatOperatorAndSession) {
    prohibit(7, 500, 16 + 2, 0, 0);
    as_operator(7, 3);
    LONG mode = 2;
    ASSERT_EQ(L::MaPrawo(500, mode, 0, 0), 1);
    ASSERT_EQ(mode, 6);
    sql("DELETE FROM YEB.OpeZakazy");
    mode = 2;
    EXPECT_EQ(L::MaPrawo(500, mode, 0, 0), 1);
    EXPECT_EQ(mode, 6);  // kept: the table was not read again

    // Another operator in the same process and the same session id: its own answer.
    prohibit(8, 500, 16 + 2 + 8, 0, 0);
    as_operator(8, 3);
    mode = 2;
    EXPECT_EQ(L::MaPrawo(500, mode, 0, 0), 0);
    // A failed session start leaves id 0; the next operator is still asked for himself.
    as_operator(9, 0);
    mode = 2;
    EXPECT_EQ(L::MaPrawo(500, mode, 0, 0), 1);
    EXPECT_EQ(mode, 2);
    as_operator(8, 0);
    mode = 2;
    EXPECT_EQ(L::MaPrawo(500, mode, 0, 0), 0);
    // A new session of the first operator reads again.
    as_operator(7, 4);
    mode = 2;
    EXPECT_EQ(L::MaPrawo(500, mode, 0, 0), 1);
    EXPECT_EQ(mode, 2);
    // Cleared at a log-in or log-out: read again.
    prohibit(7, 500, 16 + 2 + 8, 0, 0);
    L::clear_rights_cache();
    mode = 2;
    EXPECT_EQ(L::MaPrawo(500, mode, 0, 0), 0);
}

TEST_P(Rights, CachedRefusalIsReportedAgain) {
    prohibit(7, 500, 0, 0, 0);
    as_operator(7, 3);
    LONG mode = 1;
    ASSERT_EQ(L::MaPrawo(500, mode, 1, 0), 0);
    ASSERT_EQ(L::MaPrawo(500, mode, 1, 0), 0);
    EXPECT_EQ(shown_numbers(), (std::vector<yeb::ULONG>{6022, 6022}));
    EXPECT_EQ(msg::api_messages().back().entry.text, "Brak uprawnień do procedury Dokumenty handlowe.");
}

TEST_P(Rights, UnregisteredProcedureAndReportingInsideATransaction) {
    prohibit(7, 77, 0, 0, 0);
    as_operator(7, 3);
    LONG mode = 1;
    ASSERT_EQ(L::MaPrawo(77, mode, 1, 0), 0);
    EXPECT_EQ(shown_numbers(), (std::vector<yeb::ULONG>{1002, 6022}));
    EXPECT_NE(msg::api_messages()[0].entry.text.find("Brak zarejestrowanej procedury o ID=77"), std::string::npos);

    // Inside a transaction: never shown; logged at level 4 unless -1, and left pending.
    msg::clear_api_messages();
    ASSERT_TRUE(db::transactions().start("Test"));
    ASSERT_EQ(L::MaPrawo(77, mode, 1, 0), 0);
    EXPECT_TRUE(shown_numbers().empty());
    ASSERT_EQ(log_lines().size(), 2u);
    EXPECT_NE(log_lines()[0].text.find("ID=77"), std::string::npos);
    EXPECT_EQ(log_lines()[0].kind, 4);
    EXPECT_EQ(pending(), std::optional<yeb::ULONG>(6022));
    log_lines().clear();
    ASSERT_EQ(L::MaPrawo(77, mode, -1, 0), 0);
    EXPECT_TRUE(log_lines().empty());
    EXPECT_EQ(pending(), std::optional<yeb::ULONG>(6022));
    db::transactions().rollback();
}

TEST_P(Rights, RefusedFrameOrUnreadableTableDenies) {
    as_operator(7, 3);
    LONG mode = 2;
    yeb::frame::refuse("MaPrawo", true);
    EXPECT_EQ(L::MaPrawo(500, mode, 0, 0), 0);
    yeb::frame::refuse("MaPrawo", false);
    // Nothing was kept of the refusal: with no prohibition the right is there.
    EXPECT_EQ(L::MaPrawo(500, mode, 0, 0), 1);

    // The prohibitions cannot be read: refused, and not kept.
    sql("DROP TABLE YEB.OpeZakazy");
    mode = 2;
    EXPECT_EQ(L::MaPrawo(501, mode, 0, 0), 0);
    EXPECT_EQ(L::MaPrawo(501, mode, 0, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, Operators, db::testing::both_engines(), db::testing::engine_name);
INSTANTIATE_TEST_SUITE_P(Engines, Rights, db::testing::both_engines(), db::testing::engine_name);

}  // namespace
