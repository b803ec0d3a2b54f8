#include <gtest/gtest.h>

#include <string>

#include "platform/db/server_functions.hpp"
#include "platform/db/session.hpp"
#include "platform/dictionary/groups_tables.hpp"
#include "procs/docdefs/group_trees.hpp"
#include "procs/docdefs/tests/docdefs_fixture.hpp"
#include "shared/configuration_group.hpp"

using namespace yeb;
using namespace yeb::docdefs;
using yeb::docdefs::testing::CompanyDb;

namespace {

std::string gid(SHORT typ, LONG numer) { return shared::TGID{typ, 1, numer, 0}.to_string(); }

class GroupTrees : public CompanyDb {
protected:
    void SetUp() override {
        CompanyDb::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (pg()) {
            ASSERT_TRUE(db::install_server_functions(*db::thread_connection()));
        }
        shared::Grupa_konfiguracji::update([](auto& g) { g.FirmaId = 1; });
        // Goods groups: G1 and G4 under the main group, G2 under G1, G3 under G2; G5 and G6
        // under each other with G7 under both; card 9 under G1, and G8 (oddly) under card 9;
        // card 10 under G1 and G4; card 11 under G1 and G2.
        std::string s;
        auto link = [&](int typ, int num, int up, const char* code) {
            s += "INSERT INTO YEB.TwrGrupy (TwG_GIDTyp, TwG_GIDFirma, TwG_GIDNumer, TwG_GIDLp, TwG_GrOTyp, "
                 "TwG_GrOFirma, TwG_GrONumer, TwG_GrOLp, TwG_Kod) VALUES (" +
                 std::to_string(typ) + ", 1, " + std::to_string(num) + ", 0, " + (up == 9 ? "16" : "-16") +
                 ", 1, " + std::to_string(up) + ", 0, '" + code + "');";
        };
        link(-16, 1, 0, "G1");
        link(-16, 4, 0, "G4");
        link(-16, 2, 1, "G2");
        link(-16, 3, 2, "G3");
        link(-16, 5, 6, "G5");
        link(-16, 6, 5, "G6");
        link(-16, 7, 5, "G7");
        link(-16, 7, 6, "G7");
        link(16, 9, 1, "T9");
        link(-16, 8, 9, "G8");
        link(16, 10, 1, "T10");
        link(16, 10, 4, "T10");
        link(16, 11, 1, "T11");
        link(16, 11, 2, "T11");
        // Default groups: T10 -> G1 -> main; T12 -> G5 -> G6 -> G5; T13 -> G2 -> (missing);
        // T14 -> T9 (a card); G1 -> main.
        auto dom = [&](int typ, int num, int gtyp, int gnum, const char* code) {
            s += "INSERT INTO YEB.TwrGrupyDom (TGD_GIDTyp, TGD_GIDFirma, TGD_GIDNumer, TGD_GIDLp, TGD_GrOTyp, "
                 "TGD_GrOFirma, TGD_GrONumer, TGD_GrOLp, TGD_Kod) VALUES (" +
                 std::to_string(typ) + ", 1, " + std::to_string(num) + ", 0, " + std::to_string(gtyp) + ", 1, " +
                 std::to_string(gnum) + ", 0, '" + code + "');";
        };
        dom(16, 10, -16, 1, "T10");
        dom(-16, 1, -16, 0, "G1");
        dom(16, 12, -16, 5, "T12");
        dom(-16, 5, -16, 6, "G5");
        dom(-16, 6, -16, 5, "G6");
        dom(16, 13, -16, 2, "T13");
        dom(16, 14, 16, 9, "T14");
        dom(16, 9, -16, 1, "T9");
        s += "INSERT INTO YEB.KntGrupy (KnG_GIDTyp, KnG_GIDFirma, KnG_GIDNumer, KnG_GIDLp, KnG_GrOTyp, "
             "KnG_GrOFirma, KnG_GrONumer, KnG_GrOLp, KnG_Akronim) VALUES (-32, 1, 1, 0, -32, 1, 0, 0, 'K1'), "
             "(-32, 1, 2, 0, -32, 1, 1, 0, 'K2'), (32, 1, 5, 0, -32, 1, 1, 0, 'FIRMA');"
             "INSERT INTO YEB.KntGrupyDom (KGD_GIDTyp, KGD_GIDFirma, KGD_GIDNumer, KGD_GIDLp, KGD_GrOTyp, "
             "KGD_GrOFirma, KGD_GrONumer, KGD_GrOLp, KGD_Akronim) VALUES (32, 1, 5, 0, -32, 1, 2, 0, 'FIRMA');";
        sql(s);
    }

    // The moved goods group in the thread's buffer, as a caller leaves it.
    LONG place(int moved, int under) {
        auto& t = db::thread_table<dict::TwrGrupyRec>();
        t.rec = {};
        t.rec.TwG_GIDTyp = -16;
        t.rec.TwG_GIDFirma = 1;
        t.rec.TwG_GIDNumer = moved;
        t.rec.TwG_Kod = "G" + std::to_string(moved);
        const LONG r = CanInsertGroupTwG(gid(-16, under) + std::string(321, ' '));
        EXPECT_EQ(t.rec.TwG_GIDNumer, moved);  // the caller's row is back in the buffer
        return r;
    }
};

TEST_P(GroupTrees, PlacingAGroupWithoutACycle) {
    struct Case {
        int moved, under;
        LONG expected;
    };
    const Case cases[] = {
        {1, 1, 0},  // under itself
        {1, 3, 0},  // under its own grandchild
        {2, 3, 0},
        {1, 4, 1},  // another branch
        {3, 1, 1},
        {1, 8, 1},  // G8 hangs under a card, which is not followed
        {5, 4, 1},  // a stored cycle below the moved group ends the walk
        {5, 7, 0},
        {6, 5, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(place(c.moved, c.under), c.expected) << c.moved << " under " << c.under;
    // No group in the buffer.
    db::thread_table<dict::TwrGrupyRec>().rec = {};
    EXPECT_EQ(CanInsertGroupTwG(gid(-16, 4)), 0);
    // Contractor groups walk their own table.
    auto& k = db::thread_table<dict::KntGrupyRec>();
    ASSERT_NE(db::open_table<dict::KntGrupyRec>(), nullptr);
    k.rec = {};
    k.rec.KnG_GIDTyp = -32;
    k.rec.KnG_GIDFirma = 1;
    k.rec.KnG_GIDNumer = 1;
    EXPECT_EQ(CanInsertGroupKnG(gid(-32, 2)), 0);
    EXPECT_EQ(CanInsertGroupKnG(gid(-32, 7)), 1);
    EXPECT_EQ(CanInsertGroupSrG(gid(-48, 7)), 0);  // nothing in its buffer
}

TEST_P(GroupTrees, UnlinkingAnElement) {
    struct Case {
        SHORT typ;
        int element;
        SHORT gtyp;
        int group;
        LONG expected;
    };
    const Case cases[] = {
        {16, 9, -16, 1, 1},    // linked once
        {16, 9, -16, 4, 1},
        {16, 10, -16, 1, 0},   // linked twice, the default group
        {16, 10, -16, 4, 1},
        {16, 11, -16, 1, 0},   // linked twice, no default-group row
        {-16, 7, -16, 5, 0},   // G7 twice, no default-group row
        {32, 5, -32, 1, 1},
        {48, 5, -48, 1, 1},    // a kind without groups counts no links
    };
    for (const auto& c : cases)
        EXPECT_EQ(MoznaUsunacLisc(gid(c.typ, c.element), gid(c.gtyp, c.group)), c.expected) << c.element;
}

TEST_P(GroupTrees, PathOfDefaultGroups) {
    struct Case {
        SHORT typ;
        int element;
        const char* expected;
    };
    const Case cases[] = {
        {-16, 0, "Grupa główna"},
        {16, 99, "Brak grupy domyślnej"},
        {16, 10, "\\\\G1\\T10"},
        {16, 12, "Zapętlenie grup domyślnych \\G6\\G5\\T12"},
        {16, 13, "Niekompletne drzewo domyślne \\T13"},
        {16, 14, "Grupą domyślną jest towar lub kontrahent \\T14"},
        {32, 5, "Niekompletne drzewo domyslne \\FIRMA"},
        {-32, 0, "Grupa główna"},
        {48, 5, ""},
    };
    for (const auto& c : cases) {
        CString path("left by the caller");
        SciezkaDoElementu(gid(c.typ, c.element), path);
        EXPECT_EQ(path, c.expected) << c.element;
    }
}

TEST_P(GroupTrees, CaretakerOnADay) {
    sql("INSERT INTO YEB.PrcKarty (Prc_GIDTyp, Prc_GIDFirma, Prc_GIDNumer, Prc_GIDLp, Prc_Akronim) VALUES "
        "(944, 1, 100, 0, 'JKOWAL'), (944, 1, 101, 0, 'ANOWAK');"
        "INSERT INTO YEB.KntOpiekun (KtO_KntNumer, KtO_PrcNumer, KtO_DataOd, KtO_DataDo) VALUES "
        "(7, 100, 1000, 0), (7, 101, 2000, 2100), (8, 101, 90000, 0);");
    struct Case {
        LONG day;
        LONG expected;
        const char* acronym;
    };
    const Case cases[] = {{1500, 100, "JKOWAL"}, {2050, 101, "ANOWAK"}, {2100, 101, "ANOWAK"},
                          {2200, 100, "JKOWAL"}, {999, 0, ""}};
    for (const auto& c : cases) {
        CString acronym("old");
        EXPECT_EQ(GetKntOpiekun(7, c.day, &acronym), c.expected) << c.day;
        EXPECT_EQ(acronym, c.acronym);
    }
    EXPECT_EQ(GetKntOpiekun(7, std::nullopt, nullptr), 100);  // today
    EXPECT_EQ(GetKntOpiekun(8, std::nullopt, nullptr), 0);    // from a day far ahead
}

INSTANTIATE_TEST_SUITE_P(Engines, GroupTrees, db::testing::both_engines(), db::testing::engine_name);

}  // namespace
