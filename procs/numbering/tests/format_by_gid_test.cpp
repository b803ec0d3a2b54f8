// A document's number from its identifier alone, over one header of each table the
// identifier leads to; the caller's buffers are put back whatever the outcome.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/db/testing/company_db.hpp"
#include "platform/dictionary/documents_tables.hpp"
#include "platform/dictionary/trade_tables.hpp"
#include "platform/frame/frame.hpp"
#include "procs/numbering/formatters.hpp"
#include "procs/numbering/formatters_context.hpp"
#include "shared/configuration_group.hpp"
#include "shared/tgid.hpp"

namespace yeb::numbering {
namespace {

using shared::TGID;

// Every test runs with a known scheme and a known abbreviation list. Both are state outside the
// fixture object, so TearDown has to undo them or they would reach the next test.
class ByGid : public db::testing::CompanyDb {
  protected:
    ByGid() : CompanyDb("bygid") {}
    void SetUp() override {
        CompanyDb::SetUp();
        // A skip or fatal failure inside the base SetUp only returns from that function, so it has
        // to be checked here before going on.
        if (IsSkipped() || HasFatalFailure()) return;
        // The scheme orders the parts as number, four-digit year, series and month, which is why
        // most expected texts below read 12/2024/A/03.
        shared::Grupa_konfiguracji::update([](auto& g) { g.SchematNumeracji = "1/4/5/7"; });
        // Only these five abbreviations come from the list. Prefixes such as ZW, TP or WYS in the
        // expected texts must be found without it.
        thread_queue_doc() = {{"FS", 2033, ""},
                              {"PW", 1089, ""},
                              {"FZI", 3344, ""},
                              {"SAD", 3376, ""},
                              {"REK", 3584, ""}};
    }
    // GoogleTest calls this even when SetUp skipped or failed, so these steps must work on a
    // fixture that is only partly set up.
    void TearDown() override {
        thread_queue_doc().clear();
        CompanyDb::TearDown();
        shared::Grupa_konfiguracji::reset();
    }
    // ASSERT needs a void function and returns only from this helper: a failed statement marks the
    // test as failed, but the calling test goes on to its next line.
    static void sql(const std::string& s) {
        ASSERT_EQ(db::EXECSQL(s), 0) << s << "\n" << db::FERROR();
    }
    // Returns the result code with the text. In the cases below 0 is success, 1 a missing row and
    // 2 an unknown kind.
    static std::pair<LONG, std::string> format(const std::string& gid,
                                               std::optional<SHORT> lp = std::nullopt) {
        // A value no formatter gives, so that a number set to empty can be told from one that was
        // not written at all.
        std::string out = "untouched";
        const LONG r = FormatujNumerDok(gid, out, lp);
        return {r, out};
    }
};

// "rok, miesiac, seria, numer" of every block below: 2024, March, series A, number 12.
constexpr const char* kShort = "2024, 3, 'A', 12";

// All cases share one database and run in order, and some depend on rows of earlier ones: resource
// 10 leads through activity 31 and process 30 to order 8, and service rows 15 and 16 both point at
// service order 14. Moving or removing those earlier cases breaks the later ones.
TEST_P(ByGid, EveryTableOfTheDispatch) {
    // For tables whose block also has a kind in front and a line at the end. The kind here is the
    // number's kind, 1, which differs from the row's identifier kind, such as 2033.
    const std::string full = "1, 2024, 3, 'A', 12, 127";
    struct Case {
        SHORT kind;
        // The row's GIDNumer, or its plain Id in tables without an identifier. It has to match the
        // value in the insert text, because the two are written separately.
        LONG numer;
        // May hold several statements separated by semicolons, when the number is reached through
        // linked rows.
        std::string insert;
        // Not every register follows the scheme. UmlNag and ImtNag have no month, so their text
        // ends after the series. UpoNag, PrzelewyNag and ProlongNag start with a two-digit year,
        // as in PAP-24/A/05/15, and ZestKsNag gives its stored text.
        std::string expected;
    };
    const Case cases[] = {
        {2033, 1,
         "INSERT INTO YEB.TraNag (TrN_GIDTyp, TrN_GIDFirma, TrN_GIDNumer, TrN_GIDLp, TrN_TrNTyp, "
         "TrN_TrNRok, "
         "TrN_TrNMiesiac, TrN_TrNSeria, TrN_TrNNumer, TrN_TrNLp) VALUES (2033, 1, 1, 0, " +
             full + ")",
         "(S)FS-12/2024/A/03"},
        {1089, 2,
         "INSERT INTO YEB.MagNag (MaN_GIDTyp, MaN_GIDFirma, MaN_GIDNumer, MaN_GIDLp, MaN_TrNTyp, "
         "MaN_TrNRok, "
         "MaN_TrNMiesiac, MaN_TrNSeria, MaN_TrNNumer, MaN_TrNLp) VALUES (1089, 1, 2, 0, " +
             full + ")",
         "PW-12/2024/A/03"},
        {960, 3,
         "INSERT INTO YEB.ZamNag (ZaN_GIDTyp, ZaN_GIDFirma, ZaN_GIDNumer, ZaN_GIDLp, ZaN_ZamTyp, "
         "ZaN_ZamRok, "
         "ZaN_ZamMiesiac, ZaN_ZamSeria, ZaN_ZamNumer, ZaN_ZamLp, ZaN_Stan) VALUES (960, 1, 3, 0, "
         "1280, 2024, 3, "
         "'A', 12, 0, 8)",
         "ZW-12/2024/A/03"},  // the prefix of its block's kind, by its state
        {4192, 4,
         "INSERT INTO YEB.ZlcNag (ZcN_GIDTyp, ZcN_GIDFirma, ZcN_GIDNumer, ZcN_GIDLp, ZcN_ZlcRok, "
         "ZcN_ZlcMiesiac, "
         "ZcN_ZlcSeria, ZcN_ZlcNumer) VALUES (4192, 1, 4, 0, " +
             std::string(kShort) + ")",
         "ZK-12/2024/A/03"},
        {3344, 5,
         "INSERT INTO YEB.ImpNag (ImN_GIDTyp, ImN_GIDFirma, ImN_GIDNumer, ImN_GIDLp, ImN_ImNTyp, "
         "ImN_ImNRok, "
         "ImN_ImNMiesiac, ImN_ImNSeria, ImN_ImNNumer, ImN_ImNLp) VALUES (3344, 1, 5, 0, " +
             full + ")",
         "FZI-12/2024/A/03"},
        {3376, 6,
         "INSERT INTO YEB.SadNag (SaN_GIDTyp, SaN_GIDFirma, SaN_GIDNumer, SaN_GIDLp, SaN_SaNTyp, "
         "SaN_SaNRok, "
         "SaN_SaNMiesiac, SaN_SaNSeria, SaN_SaNNumer, SaN_SaNLp) VALUES (3376, 1, 6, 0, " +
             full + ")",
         "SAD-12/2024/A/03"},
        {14340, 7,
         "INSERT INTO YEB.ProdTechnologia (PTE_Id, PTE_Rok, PTE_Miesiac, PTE_Seria, PTE_Numer) "
         "VALUES (7, " +
             std::string(kShort) + ")",
         "TP-12/2024/A/03"},
        {14343, 8,
         "INSERT INTO YEB.ProdZlecenia (PZL_Id, PZL_Rok, PZL_Miesiac, PZL_Seria, PZL_Numer) VALUES "
         "(8, " +
             std::string(kShort) + ")",
         "ZP-12/2024/A/03"},
        {14350, 9,
         "INSERT INTO YEB.ProdZlecenia (PZL_Id, PZL_Rok, PZL_Miesiac, PZL_Seria, PZL_Numer, "
         "PZL_Wariant) VALUES (9, " +
             std::string(kShort) + ", 1)",
         "HPR-12/2024/A/03"},  // a variant order
        {14346, 10,
         "INSERT INTO YEB.ProdProcesy (PPC_Id, PPC_Zlecenie) VALUES (30, 8); INSERT INTO "
         "YEB.ProdCzynnosci (PCZ_Id, "
         "PCZ_Proces) VALUES (31, 30); INSERT INTO YEB.ProdZasoby (PZA_Id, PZA_Czynnosc) VALUES "
         "(10, 31)",
         "ZP-12/2024/A/03"},  // a resource: the number of the order it belongs to
        {14360, 11,
         "INSERT INTO YEB.ProdPlany (PPL_Id, PPL_Rok, PPL_Miesiac, PPL_Seria, PPL_Numer) VALUES "
         "(11, " +
             std::string(kShort) + ")",
         "PP-12/2024/A/03"},
        {14347, 12,
         "INSERT INTO YEB.PlanNag (PLN_Id, PLN_Rok, PLN_Miesiac, PLN_Seria, PLN_Numer) VALUES "
         "(12, " +
             std::string(kShort) + ")",
         "PLZ-12/2024/A/03"},
        {435, 13,
         "INSERT INTO YEB.RozniceKursowe (RKU_Id, RKU_Rok, RKU_Miesiac, RKU_Seria, RKU_Numer) "
         "VALUES (13, " +
             std::string(kShort) + ")",
         "RK-12/2024/A/03"},
        {4700, 14,
         "INSERT INTO YEB.SrwZlcNag (SZN_Id, SZN_Rok, SZN_Miesiac, SZN_Seria, SZN_Numer) VALUES "
         "(14, " +
             std::string(kShort) + ")",
         "ZSR-12/2024/A/03"},
        {4703, 15, "INSERT INTO YEB.SrwZlcSkladniki (SZS_Id, SZS_SZNId) VALUES (15, 14)",
         "ZSR-12/2024/A/03"},
        {4702, 16, "INSERT INTO YEB.SrwZlcCzynnosci (SZC_Id, SZC_SZNId) VALUES (16, 14)",
         "ZSR-12/2024/A/03"},
        {4608, 17,
         "INSERT INTO YEB.KBNNag (KBN_Id, KBN_Rok, KBN_Miesiac, KBN_Seria, KBN_Numer) VALUES "
         "(17, " +
             std::string(kShort) + ")",
         "KBN-12/2024/A/03"},
        {4595, 18,
         "INSERT INTO YEB.BudzetPrjNag (BPN_Id, BPN_Rok, BPN_Miesiac, BPN_Seria, BPN_Numer) VALUES "
         "(18, " +
             std::string(kShort) + ")",
         "BDT-12/2024/A/03"},
        {337, 19,
         "INSERT INTO YEB.Wysylki (WYS_GIDTyp, WYS_GIDFirma, WYS_GIDNumer, WYS_GIDLp, WYS_Rok, "
         "WYS_Miesiac, "
         "WYS_Seria, WYS_Numer) VALUES (337, 1, 19, 0, " +
             std::string(kShort) + ")",
         "WYS-12/2024/A/03"},
        {340, 20,
         "INSERT INTO YEB.WysPaczki (WPA_Id, WPA_Rok, WPA_Miesiac, WPA_Seria, WPA_Numer) VALUES "
         "(20, " +
             std::string(kShort) + ")",
         "PC-12/2024/A/03"},
        {4180, 21,
         "INSERT INTO YEB.CRMWizytyNag (CWN_Id, CWN_Rok, CWN_Miesiac, CWN_Seria, CWN_Numer) VALUES "
         "(21, " +
             std::string(kShort) + ")",
         "WH-12/2024/A/03"},
        {4800, 22,
         "INSERT INTO YEB.UmwNag (UMN_Id, UMN_Rok, UMN_Miesiac, UMN_Seria, UMN_Numer) VALUES "
         "(22, " +
             std::string(kShort) + ")",
         "UM-12/2024/A/03"},
        {3584, 23,
         "INSERT INTO YEB.ReklNag (ReN_Id, ReN_Typ, ReN_Rok, ReN_Miesiac, ReN_Seria, ReN_Numer) "
         "VALUES (23, 3584, " +
             std::string(kShort) + ")",
         "REK-12/2024/A/03"},
        {4350, 24,
         "INSERT INTO YEB.ZlcRemNag (ZrN_GIDTyp, ZrN_GIDFirma, ZrN_GIDNumer, ZrN_GIDLp, ZrN_Rok, "
         "ZrN_Miesiac, "
         "ZrN_Seria, ZrN_Numer) VALUES (4345, 1, 40, 0, " +
             std::string(kShort) +
             "); INSERT INTO YEB.ZrnMaterialy (ZRM_GIDTyp, ZRM_GIDFirma, ZRM_GIDNumer, ZRM_GIDLp, "
             "ZRM_ZrNTyp, "
             "ZRM_ZrNFirma, ZRM_ZrNNumer, ZRM_ZrNLp) VALUES (4350, 1, 24, 0, 4345, 1, 40, 3)",
         "ZSE-12/2024/A/03"},  // a material: its repair order's number
        {2600, 25,
         "INSERT INTO YEB.UmlNag (ULN_Id, ULN_ULNTyp, ULN_ULNRok, ULN_ULNSeria, ULN_ULNNumer) "
         "VALUES (25, 1, "
         "2024, 'A', 12)",
         "UML-12/2024/A"},
        {2650, 26,
         "INSERT INTO YEB.ImtNag (ITN_Id, ITN_Rok, ITN_Seria, ITN_Numer) VALUES (26, 2024, 'A', "
         "12)",
         "IMT-12/2024/A"},
        {2784, 27,
         "INSERT INTO YEB.ZestKsNag (ZKN_GIDTyp, ZKN_GIDFirma, ZKN_GIDNumer, ZKN_GIDLp, ZKN_Numer) "
         "VALUES (2784, 1, "
         "27, 0, 'ZK/7/2024')",
         "ZK/7/2024"},  // the number as stored
        {784, 28,
         "INSERT INTO YEB.Raporty (KRP_GIDTyp, KRP_GIDFirma, KRP_GIDNumer, KRP_GIDLp, KRP_Numer) "
         "VALUES (800, 1, 5, "
         "0, 7); INSERT INTO YEB.Zapisy (KAZ_GIDTyp, KAZ_GIDFirma, KAZ_GIDNumer, KAZ_GIDLp, "
         "KAZ_KRPTyp, "
         "KAZ_KRPFirma, KAZ_KRPNumer, KAZ_KRPLp, KAZ_Rok, KAZ_Symbol) VALUES (784, 1, 28, 0, 800, "
         "1, 5, 0, 2024, "
         "'KB')",
         "24/KB/7"},  // an entry: by its report
        {2832, 29,
         "INSERT INTO YEB.UpoNag (UPN_GIDTyp, UPN_GIDFirma, UPN_GIDNumer, UPN_GIDLp, UPN_Rok, "
         "UPN_Seria, UPN_Numer) "
         "VALUES (2832, 1, 29, 0, 2024, 'A', 15)",
         "NO-24/A/15"},
        {880, 30,
         "INSERT INTO YEB.PrzelewyNag (PRZ_Id, PRZ_Seria, PRZ_Rok, PRZ_Miesiac, PRZ_Numer) VALUES "
         "(30, 'A', 2024, 5, "
         "15)",
         "PAP-24/A/05/15"},
        {7943, 31,
         "INSERT INTO YEB.ProlongNag (PRN_Id, PRN_GIDTyp, PRN_Rok, PRN_Numer) VALUES (31, 7943, "
         "2024, 3)",
         "PRK-24/3"},
    };
    for (const Case& c : cases) {
        // Adds the kind to any failure message, since all cases fail on the same source line.
        SCOPED_TRACE(c.kind);
        // Stops the whole test on a failed insert, because later cases may need the row. It runs
        // as a script since some cases hold more than one statement.
        ASSERT_TRUE(db::thread_connection()->exec_script(c.insert)) << c.insert;
        EXPECT_EQ(format(TGID{c.kind, 1, c.numer, 0}.to_string()),
                  (std::pair<LONG, std::string>{0, c.expected}));
    }
}

// The registers whose own formatter reads the row: the same text as that formatter gives
// over the row read by the caller.
TEST_P(ByGid, RegistersFormattedByTheirOwnFormatter) {
    // Each row is written twice in this test, here in SQL and below as a record literal. The two
    // must hold the same values, or the texts compared at the end describe different documents.
    sql("INSERT INTO YEB.SrtHistNag (SHN_GIDTyp, SHN_GIDFirma, SHN_GIDNumer, SHN_GIDLp, SHN_Nr, "
        "SHN_RokO, SHN_Seria) "
        "VALUES (2048, 1, 1, 0, 12, 2024, 'A')");
    sql("INSERT INTO YEB.MemNag (MEN_GIDTyp, MEN_GIDFirma, MEN_GIDNumer, MEN_GIDLp, MEN_Seria, "
        "MEN_Okres, MEN_Numer) "
        "VALUES (4144, 1, 2, 0, 'A', 202403, 12)");
    sql("INSERT INTO YEB.PikNag (PIK_GIDTyp, PIK_GIDFirma, PIK_GIDNumer, PIK_GIDLp, PIK_Rok, "
        "PIK_Miesiac, PIK_Numer) "
        "VALUES (2976, 1, 3, 0, 2024, 3, 12)");
    sql("INSERT INTO YEB.KompNag (KMN_Id, KMN_Rok, KMN_Seria, KMN_Numer) VALUES (4, 2024, 'A', "
        "12)");
    sql("INSERT INTO YEB.Preliminarz (PRE_GIDTyp, PRE_GIDFirma, PRE_GIDNumer, PRE_GIDLp, PRE_Rok, "
        "PRE_Seria, "
        "PRE_Numer) VALUES (7684, 1, 5, 0, 2024, 'A', 12)");
    sql("INSERT INTO YEB.ZlecWewNag (ZWN_Id, ZWN_GIDTyp, ZWN_GIDFirma, ZWN_GIDNumer, ZWN_GIDLp, "
        "ZWN_Numer, ZWN_Rok) "
        "VALUES (6, 4336, 1, 6, 0, 12, 2024)");
    struct Case {
        SHORT kind;
        LONG numer;
        // Fills the thread's record buffer with the same row and calls the register's own
        // formatter, which takes no argument and works from that buffer.
        std::function<std::string()> own;
    };
    const Case cases[] = {
        {2048, 1,
         [] {
             auto& t = db::thread_table<dict::SrtHistNagRec>();
             // The literal is positional, so its values must follow the order of the record's
             // fields, whatever order the insert above names its columns in.
             t.rec = {2048, 1, 1, 0, 12, 2024, "A"};
             return FORMATUJNUMERDOKUMENTUSRT();
         }},
        {4144, 2,
         [] {
             db::thread_table<dict::MemNagRec>().rec = {4144, 1, 2, 0, "A", 202403, 12};
             return FORMATUJNUMERDOKUMENTUMEM();
         }},
        {2976, 3,
         [] {
             db::thread_table<dict::PikNagRec>().rec = {2976, 1, 3, 0, 2024, 3, 12};
             return FORMATUJNUMERDOKUMENTUPIK();
         }},
        {434, 4,
         [] {
             // This record has no four-part identifier: its first field is the plain KMN_Id, 4,
             // which is the number given in the identifier.
             db::thread_table<dict::KompNagRec>().rec = {4, 2024, "A", 12};
             return FORMATUJNUMERKMN();
         }},
        {7684, 5,
         [] {
             db::thread_table<dict::PreliminarzRec>().rec = {7684, 1, 5, 0, 2024, "A", 12};
             return FORMATUJNUMERPRELIMINARZA();
         }},
        {4336, 6,
         [] {
             // The plain id comes first, ahead of the four identifier fields, and the number 12
             // stands before the year 2024, the reverse of the two records above.
             db::thread_table<dict::ZlecWewNagRec>().rec = {6, 4336, 1, 6, 0, 12, 2024};
             return FORMATUJNUMERZLECENIAWEWNETRZNEGO();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Must run before own(), which leaves the expected row in the buffer. In the other order
        // the call could find its values there without having read the database.
        const auto got = format(TGID{c.kind, 1, c.numer, 0}.to_string());
        const std::string own = c.own();
        // Without this check two empty texts would count as a match.
        EXPECT_FALSE(own.empty());
        EXPECT_EQ(got, (std::pair<LONG, std::string>{0, own}));
    }
}

TEST_P(ByGid, MissingRowsUnknownKindsAndTheCallersBuffer) {
    // Two headers that differ in number, 12 and 13, and in TrN_SpiTyp, 1 and 0. The first is
    // formatted while the caller's buffer holds the second.
    sql("INSERT INTO YEB.TraNag (TrN_GIDTyp, TrN_GIDFirma, TrN_GIDNumer, TrN_GIDLp, TrN_TrNTyp, "
        "TrN_TrNRok, "
        "TrN_TrNMiesiac, TrN_TrNSeria, TrN_TrNNumer, TrN_TrNLp, TrN_SpiTyp) VALUES (2033, 1, 1, 0, "
        "1, 2024, 3, 'A', "
        "12, 127, 1), (2033, 1, 2, 0, 1, 2024, 3, 'A', 13, 127, 0)");
    // The caller works on header 2, changed in its buffer and not saved yet.
    auto& t = db::thread_table<dict::TraNagRec>();
    ASSERT_TRUE(t.open());
    t.rec.TrN_GIDNumer = 2;
    ASSERT_TRUE(t.get(0));
    // This value is in the buffer only. Had FormatujNumerDok put the row back by reading it again
    // from the database, 777 would be gone and the comparisons with mine would fail.
    t.rec.TrN_Data = 777;
    // A copy by value, since t.rec itself is what the calls under test may change.
    const dict::TraNagRec mine = t.rec;
    // A linked kind that is not 0 or negative: no state marker.
    EXPECT_EQ(format(TGID{2033, 1, 1, 0}.to_string()),
              (std::pair<LONG, std::string>{0, "FS-12/2024/A/03"}));
    // Compares the whole record, so a single field left over from header 1 is enough to fail.
    EXPECT_EQ(t.rec, mine);
    // A missing row returns 1 and clears the text; it does not leave "untouched". The buffer is
    // compared again afterwards because the failing path has to restore it too.
    EXPECT_EQ(format(TGID{2033, 1, 99, 0}.to_string()), (std::pair<LONG, std::string>{1, ""}));
    EXPECT_EQ(t.rec, mine);
    // A kind no table is known for gives 2, which sets it apart from the 1 of a known kind without
    // a row.
    EXPECT_EQ(format(TGID{12345, 1, 1, 0}.to_string()), (std::pair<LONG, std::string>{2, ""}));
    // A resource reaches its number through several tables; here the chain already breaks at its
    // first row.
    EXPECT_EQ(format(TGID{14346, 1, 5, 0}.to_string()),
              (std::pair<LONG, std::string>{1, ""}));  // no resource
    EXPECT_EQ(format(TGID{4702, 1, 5, 0}.to_string()),
              (std::pair<LONG, std::string>{1, ""}));  // no activity
    // The caller's position too: the walk goes on from its row.
    t.set(0);
    // The walk starts again from the beginning and stands on header 1, so there is exactly one
    // more row to come.
    ASSERT_TRUE(t.next());
    EXPECT_EQ(t.rec.TrN_GIDNumer, 1);
    // Formats the very row the walk is to reach next. If the lookup left the table positioned
    // there, the following next() would step past header 2 instead of landing on it. Only the code
    // is checked, as the text is not the point here.
    EXPECT_EQ(format(TGID{2033, 1, 2, 0}.to_string()).first, 0);
    ASSERT_TRUE(t.next());
    EXPECT_EQ(t.rec.TrN_GIDNumer, 2);
    // A refused frame leaves the number as it was.
    frame::refuse("FormatujNumerDok", true);
    // The code is still 0 when the frame is refused, so only the seeded text shows that nothing
    // was written.
    EXPECT_EQ(format(TGID{2033, 1, 1, 0}.to_string()),
              (std::pair<LONG, std::string>{0, "untouched"}));
    // The refusal is lifted again so that it does not carry over into a later test.
    frame::refuse("FormatujNumerDok", false);
}

TEST_P(ByGid, OpeningBalanceByItsElementOrItsHeader) {
    sql("INSERT INTO YEB.BilansOtwarciaNag (BON_GIDTyp, BON_GIDFirma, BON_GIDNumer, BON_GIDLp, "
        "BON_Rodzaj, BON_Rok, "
        "BON_Numer) VALUES (7680, 1, 1, 0, 1, 2024, 4)");
    // The element is tied to header 1 through its BON columns and to the object 7681, 1, 9, 2
    // through its Obi columns. Its BOS_PodLp of 5 is what the line argument below has to match.
    sql("INSERT INTO YEB.BilansOtwarciaSElem (BOS_BONTyp, BOS_BONFirma, BOS_BONNumer, BOS_BONLp, "
        "BOS_ObiTyp, "
        "BOS_ObiFirma, BOS_ObiNumer, BOS_ObiLp, BOS_PodLp) VALUES (7680, 1, 1, 0, 7681, 1, 9, 2, "
        "5)");
    // The line is passed as the optional argument, separately from the 2 that is already the last
    // part of the identifier.
    const auto linked = format(TGID{7681, 1, 9, 2}.to_string(), SHORT(5));
    EXPECT_EQ(linked.first, 0);
    EXPECT_EQ(linked.second, FORMATUJNUMERBOS(TGID{7681, 1, 9, 2}.to_string()));
    // Both formatters could agree on "?" without having found the element, so equality alone would
    // not prove the link was followed.
    EXPECT_NE(linked.second, "?");
    // No element: the header buffer's number with only its identifier set.
    auto& h = db::thread_table<dict::BilansOtwarciaNagRec>();
    // The buffer is emptied because FORMATUJNUMERBO below takes no argument and works from it.
    // Values left there earlier would change the expected text.
    h.rec = {};
    const auto header = format(TGID{7680, 1, 1, 0}.to_string());
    EXPECT_EQ(header.first, 0);
    // Evaluated after the call, so it also relies on the buffer having been put back to its
    // emptied state.
    EXPECT_EQ(header.second, FORMATUJNUMERBO());
}

// TEST_P bodies do not run by themselves: this line creates each of the tests above once per
// database engine, with engine_name supplying the ending of the test's name.
INSTANTIATE_TEST_SUITE_P(Engines, ByGid, db::testing::both_engines(), db::testing::engine_name);

}  // namespace
}  // namespace yeb::numbering
