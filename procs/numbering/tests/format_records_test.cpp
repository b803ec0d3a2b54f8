/*
 * Checks the formatters that take their values from the thread's table buffers instead of from
 * arguments. The first test only fills buffers and needs no database; the fixture tests store rows
 * and let the formatters find them by key. Buffers, document table, company test and configuration
 * all outlive a single call, so the order of assignments between two expectations matters. Several
 * formatters are also checked with their frame refused, where they return empty text.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/db/schema.hpp"
#include "platform/db/session.hpp"
#include "platform/db/testing/company_db.hpp"
#include "platform/dictionary/documents_tables.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/rt/globals.hpp"
#include "platform/time/time.hpp"
#include "procs/numbering/formatters.hpp"
#include "procs/numbering/formatters_context.hpp"
#include "shared/configuration_group.hpp"
#include "shared/tgid.hpp"

namespace yeb::numbering {
namespace {

// The reference points at the very record the formatters read, so a field set through it shows in
// the next call.
template <class R>
R& buf() {
    return db::thread_table<R>().rec;
}

// The thread's buffer emptied: the buffers outlive a test, and a formatter reads every field.
template <class R>
R& fresh() {
    return buf<R>() = {};
}

// The formatters get a plain function pointer, so the answer lives in a global. Flipping g_hr
// changes the result without installing the function again.
bool g_hr = false;
bool hr() { return g_hr; }

TEST(RecordFormatters, ReadTheThreadsBuffers) {
    auto& upo = fresh<dict::UpoNagRec>();
    upo.UPN_GIDTyp = 2832, upo.UPN_Rok = 2024, upo.UPN_Seria = "A", upo.UPN_Numer = 15;
    EXPECT_EQ(FORMATUJNUMERUPOMNIENIA(), "NO-24/A/15");
    // With no company test installed the reminder has the short form, NO-24/A/15. Once the test
    // answers true, the number moves to the front and the year gets four digits.
    set_hr_company_test(&hr);
    g_hr = true;
    EXPECT_EQ(FORMATUJNUMERUPOMNIENIA(), "NO-15/2024/A");
    auto& rkb = fresh<dict::RaportyRec>();
    rkb.KRP_Rok = 2024, rkb.KRP_Symbol = "KAS", rkb.KRP_Numer = 4;
    EXPECT_EQ(FORMATUJNUMERRKB(), "RKB-2024/KAS/4");
    g_hr = false;
    EXPECT_EQ(FORMATUJNUMERRKB(), "RKB-24/KAS/4");
    // The pointer is taken out again so that later checks run without a company test.
    set_hr_company_test(nullptr);

    auto& prg = fresh<dict::ProlongNagRec>();
    prg.PRN_GIDTyp = 7943, prg.PRN_Rok = 2024, prg.PRN_Seria = "", prg.PRN_Numer = 3;
    // TRP_Kf is a field of the payment, not of the prolongation. Only the payment variant of the
    // formatter puts KF in front; the plain one ignores the flag.
    fresh<dict::TraPlatRec>().TRP_Kf = 1;
    EXPECT_EQ(FORMATUJNUMERPROLONGATY(), "PRK-24/3");
    EXPECT_EQ(FORMATUJNUMERPROLONGATYDLAPLATNOSCI(), "KF PRK-24/3");
    buf<dict::TraPlatRec>().TRP_Kf = 0;
    EXPECT_EQ(FORMATUJNUMERPROLONGATYDLAPLATNOSCI(), "PRK-24/3");

    auto& pap = fresh<dict::PrzelewyNagRec>();
    pap.PRZ_Seria = "A", pap.PRZ_Rok = 2024, pap.PRZ_Miesiac = 5, pap.PRZ_Numer = 15;
    // With an empty document table the built-in prefix PAP is used. A row for kind 880 replaces
    // it, which is why the table is cleared before and after.
    thread_queue_doc().clear();
    EXPECT_EQ(FORMATUJNUMERPACZKIPRZELEWU(), "PAP-24/A/05/15");
    pap.PRZ_Seria = "";
    EXPECT_EQ(FORMATUJNUMERPACZKIPRZELEWU(), "PAP-24/05/15");
    thread_queue_doc() = {{"PPR", 880, "Paczka"}};
    EXPECT_EQ(FORMATUJNUMERPACZKIPRZELEWU(), "PPR-24/05/15");
    thread_queue_doc().clear();

    auto& pre = fresh<dict::PreliminarzRec>();
    // The series is left empty here and still keeps its place, hence the two slashes in
    // PRW-2024//15.
    pre.PRE_GIDTyp = 7690, pre.PRE_Rok = 2024, pre.PRE_Numer = 15;
    EXPECT_EQ(FORMATUJNUMERPRELIMINARZA(), "PRW-2024//15");
    auto& zl = fresh<dict::ZlecWewNagRec>();
    zl.ZWN_Numer = 5, zl.ZWN_Rok = 2024;
    EXPECT_EQ(FORMATUJNUMERZLECENIAWEWNETRZNEGO(), "ZL 5/2024");
    auto& bo = fresh<dict::BilansOtwarciaNagRec>();
    bo.BON_Rodzaj = 2, bo.BON_Rok = 2024, bo.BON_Numer = 8;
    EXPECT_EQ(FORMATUJNUMERBO(), "BOK/24/8");
    auto& srt = fresh<dict::SrtHistNagRec>();
    // The year is taken from SHN_Data, a day number, and the number is padded to five digits: 12
    // becomes 00012.
    srt.SHN_GIDTyp = 2048, srt.SHN_Sufiks = "", srt.SHN_Data = time::day_number(2024, 2, 2), srt.SHN_Nr = 12;
    EXPECT_EQ(FORMATUJNUMERDOKUMENTUSRT(), "OT 00012/2024/");

    auto& dz = fresh<dict::DziennikRec>();
    dz.DZI_Symbol = "PK", dz.DZI_Rok = 2024, dz.DZI_Miesiac = 5, dz.DZI_Numer = 15, dz.DZI_Etykieta = "B1";
    // The journal number joins two buffers: the header gives (B1)PK/24/05/15 and the element's
    // DZE_Lp adds the final /3.
    fresh<dict::DziennikElemRec>().DZE_Lp = 3;
    EXPECT_EQ(FORMATUJNUMER(), "(B1)PK/24/05/15/3");

    // Month 5 is set below but does not appear, because a trip number shows the month only when
    // the scheme has element 7.
    shared::Grupa_konfiguracji::update([](auto& g) { g.SchematNumeracji = "1/4/5"; });
    auto& dlg = fresh<dict::DelegacjeRec>();
    dlg.DLG_Rok = 2024, dlg.DLG_Miesiac = 5, dlg.DLG_Seria = "A", dlg.DLG_Numer = 3;
    EXPECT_EQ(FORMATUJNUMERDELEGACJI(), "DLG-3/2024/A");
    dlg.DLG_Numer = 0;
    EXPECT_EQ(FORMATUJNUMERDELEGACJI(), "");
    auto& wni = fresh<dict::WnioskiRec>();
    wni.WNI_Rok = 2024, wni.WNI_Numer = 4;
    // The abbreviation in the table wins over the built-in one; after the clear the same record
    // gives WNO instead of WN.
    thread_queue_doc() = {{"WN", 2983, "Wniosek"}};
    EXPECT_EQ(FORMATUJNUMERWNIOSKU(), "WN-4/2024");
    thread_queue_doc().clear();
    EXPECT_EQ(FORMATUJNUMERWNIOSKU(), "WNO-4/2024");
}

// Each test runs against a prepared company database, once for each engine. The configuration is
// reset on both sides of a test, so a scheme or company id set in one does not reach the next.
class RecordFormattersDb : public db::testing::CompanyDb {
protected:
    RecordFormattersDb() : CompanyDb("fmt") {}
    void SetUp() override {
        CompanyDb::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before going on.
        if (IsSkipped() || HasFatalFailure()) return;
        shared::Grupa_konfiguracji::reset();
    }
    void TearDown() override {
        CompanyDb::TearDown();
        shared::Grupa_konfiguracji::reset();
    }
    // Stores a row by way of the thread's buffer, which afterwards still holds it. A test that
    // wants to prove a read from the database must change or empty that buffer first. A failed
    // ASSERT leaves only this helper, not the calling test.
    template <class R>
    static void add(const R& r) {
        auto& t = db::thread_table<R>();
        ASSERT_NE(db::open_table<R>(), nullptr);
        t.rec = r;
        ASSERT_TRUE(t.add());
    }
};

TEST_P(RecordFormattersDb, EntryNumbersReadTheReport) {
    dict::RaportyRec r;
    r.KRP_GIDTyp = 800, r.KRP_GIDFirma = 1, r.KRP_GIDNumer = 5, r.KRP_Numer = 7;
    add(r);
    const std::string id = shared::TGID{800, 1, 5, 0}.to_string();
    buf<dict::ZapisyRec>().KAZ_RBO = 0;
    EXPECT_EQ(FORMATUJNUMERZAPISU(2024, "KB", id, 0, ""), "24/KB/7");
    EXPECT_EQ(buf<dict::RaportyRec>().KRP_Numer, 7);  // the report was read into the buffer
    // No report 6 exists, so the number falls to 0 instead of keeping the 7 read by the previous
    // call.
    EXPECT_EQ(FORMATUJNUMERZAPISU(2024, "KB", shared::TGID{800, 1, 6, 0}.to_string(), 0, ""), "24/KB/0");
    set_hr_company_test(&hr);
    g_hr = true;
    EXPECT_EQ(FORMATUJNUMERZAPISU(2024, "KB", id, 0, ""), "2024/KB/7");
    g_hr = false;
    set_hr_company_test(nullptr);
    buf<dict::ZapisyRec>().KAZ_RBO = 1;
    EXPECT_EQ(FORMATUJNUMERZAPISU(2024, "KB", id, 0, ""), "24/KB/7/RBO");
    buf<dict::ZapisyRec>().KAZ_RBO = 0;
    // The last part of the identifier, 2, is written as the entry's line behind report number 7.
    EXPECT_EQ(FORMATUJNUMERZAPISU(2024, "KB", shared::TGID{800, 1, 5, 2}.to_string(), 7, ""), "24/KB/7/2");
    EXPECT_EQ(FORMATUJNUMERZAPISU(2024, "KB", shared::TGID{801, 1, 5, 0}.to_string(), 0, ""), "(bufor) KB");
    // The same arguments gave 24/KB/7 before, so the empty text comes from the refusal alone.
    frame::refuse("FormatujNumerZapisu", true);
    EXPECT_EQ(FORMATUJNUMERZAPISU(2024, "KB", id, 0, ""), "");
}

TEST_P(RecordFormattersDb, UserDefinedDeclarationsReadTheirDefinition) {
    dict::DefPodNagRec d;
    d.DPN_Id = 4, d.DPN_Symbol = "Z-05";
    add(d);
    auto& p = fresh<dict::PodNagRec>();
    p = {};
    // Kind 7691 makes the formatter look up definition 4 for its symbol. Type 606 adds the letter
    // M; with type 1 further down no letter appears.
    p.PDN_GIDTyp = 7691, p.PDN_Typ = 606, p.PDN_Rok = 2024, p.PDN_Miesiac = 5, p.PDN_NumerDef = 3, p.PDN_DefId = 4;
    EXPECT_EQ(FORMATUJNUMERDOKUMENTUDEKL(), "Z-05M/05/2024/3");
    p.PDN_Roczna = 1;
    EXPECT_EQ(FORMATUJNUMERDOKUMENTUGUS(), "Z-05 (2024)");
    p.PDN_Roczna = 0;
    EXPECT_EQ(FORMATUJNUMERDOKUMENTUGUS(), "Z-05-2024/05/3");
    p.PDN_DefId = 9;  // no such definition: the buffer is cleared
    EXPECT_EQ(FORMATUJNUMERDOKUMENTUDEKL(), "M/05/2024/3");
    EXPECT_EQ(buf<dict::DefPodNagRec>().DPN_Id, 0);
    p.PDN_Typ = 1;
    EXPECT_EQ(FORMATUJNUMERDOKUMENTUDEKL(), "/05/2024/3");
    // Kind 2768 has fixed names chosen by type, so type 1 gives VAT-7 and no definition is used.
    // The statistical form has no text for this kind.
    p.PDN_GIDTyp = 2768;
    EXPECT_EQ(FORMATUJNUMERDOKUMENTUDEKL(), "VAT-7 05/2024");
    EXPECT_EQ(FORMATUJNUMERDOKUMENTUGUS(), "");
}

TEST_P(RecordFormattersDb, OpeningBalanceElements) {
    dict::BilansOtwarciaNagRec h;
    h.BON_GIDTyp = 7680, h.BON_GIDFirma = 1, h.BON_GIDNumer = 2, h.BON_Rodzaj = 1, h.BON_Rok = 2024, h.BON_Numer = 9;
    add(h);
    // The lookup starts from the object 2033/1/77/3, and BOS_BON leads on to the header. In
    // BO/24/9/3/1 the year and 9 come from the header, 3 is the object's line and 1 is BOS_PodLp.
    dict::BilansOtwarciaSElemRec s;
    s.BOS_BONTyp = 7680, s.BOS_BONFirma = 1, s.BOS_BONNumer = 2;
    s.BOS_ObiTyp = 2033, s.BOS_ObiFirma = 1, s.BOS_ObiNumer = 77, s.BOS_ObiLp = 3, s.BOS_PodLp = 1;
    add(s);
    dict::BilansOtwarciaElemRec e;
    e.BOE_GIDTyp = 7680, e.BOE_GIDFirma = 1, e.BOE_GIDNumer = 2;
    add(e);
    // Adding the rows left them in the buffers. Emptying these two proves that the formatter reads
    // header and element itself.
    buf<dict::BilansOtwarciaNagRec>() = {};
    buf<dict::BilansOtwarciaElemRec>() = {};
    EXPECT_EQ(FORMATUJNUMERBOS(shared::TGID{2033, 1, 77, 3}.to_string()), "BO/24/9/3/1");
    EXPECT_EQ(buf<dict::BilansOtwarciaElemRec>().BOE_GIDNumer, 2);
    EXPECT_EQ(FORMATUJNUMERBOS(shared::TGID{2033, 1, 78, 3}.to_string()), "?");
    frame::refuse("FormatujNumerBOS", true);
    EXPECT_EQ(FORMATUJNUMERBOS(shared::TGID{2033, 1, 77, 3}.to_string()), "");
}

TEST_P(RecordFormattersDb, FramedRegisterForms) {
    auto& k = fresh<dict::KompNagRec>();
    k.KMN_Rok = 2024, k.KMN_Seria = "", k.KMN_Numer = 3;
    EXPECT_EQ(FORMATUJNUMERKMN(), "KMP-2024/3");
    auto& m = fresh<dict::MemNagRec>();
    // The period packs year and month in one number: 202405 is split into 2024 and 05.
    m.MEN_GIDTyp = 4144, m.MEN_Okres = 202405, m.MEN_Numer = 7;
    EXPECT_EQ(FORMATUJNUMERDOKUMENTUMEM(), "NM-2024/05/7");
    m.MEN_GIDTyp = 4146;
    // The company id comes from the configuration here, while memorial_number takes it as an
    // argument.
    shared::Grupa_konfiguracji::update([](auto& g) { g.FirmaId = kMemorialCustomerCompany; });
    EXPECT_EQ(FORMATUJNUMERDOKUMENTUMEM(), "NUK-2024/05/7");
    auto& p = fresh<dict::PikNagRec>();
    p.PIK_GIDTyp = 2976, p.PIK_Rok = 2024, p.PIK_Miesiac = 5, p.PIK_Numer = 11;
    EXPECT_EQ(FORMATUJNUMERDOKUMENTUPIK(), "LP-11 5/2024");
    frame::refuse("FormatujNumerDokumentuPIK", true);
    EXPECT_EQ(FORMATUJNUMERDOKUMENTUPIK(), "");
}

INSTANTIATE_TEST_SUITE_P(Engines, RecordFormattersDb, db::testing::both_engines(), db::testing::engine_name);

}  // namespace
}  // namespace yeb::numbering
