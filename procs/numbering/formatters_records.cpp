// Formatters that read their number parts from the calling thread's record buffers.
#include <string>

#include "platform/db/session.hpp"
#include "platform/dictionary/documents_tables.hpp"
#include "platform/frame/frame.hpp"
#include "platform/text/fixed.hpp"
#include "procs/exports.hpp"
#include "procs/numbering/formatters.hpp"
#include "procs/numbering/formatters_context.hpp"
#include "shared/configuration_group.hpp"
#include "shared/tgid.hpp"

namespace yeb::numbering {

namespace {

// Gives a reference to the thread's live record, not a copy: a later read of the same table on
// this thread changes what the caller sees.
template <class R>
R& buf() {
    return db::thread_table<R>().rec;
}

// Takes pointers to members because each table prefixes its identifier columns differently. It
// only fills in the key; the read that follows is up to the caller.
template <class R>
void put_gid(R& r, SHORT R::*typ, LONG R::*firma, LONG R::*numer, SHORT R::*lp, const shared::TGID& g) {
    r.*typ = g.GIDTyp, r.*firma = g.GIDFirma, r.*numer = g.GIDNumer, r.*lp = g.GIDLp;
}

std::string clipped(std::string_view s) { return std::string(text::clip(s)); }

// The definition of a user-defined declaration in the DefPodNag buffer, read unless the
// buffer already holds it; a failed read leaves the buffer empty.
std::string definition_symbol(LONG id) {
    auto& t = db::thread_table<dict::DefPodNagRec>();
    // Both tests are needed: an equal id with a blank symbol does not count as a loaded
    // definition, so it is read again.
    if (t.rec.DPN_Id == id && !text::clip(t.rec.DPN_Symbol).empty()) return t.rec.DPN_Symbol;
    // Cleared before the key is set, so no column of the previous definition remains beside the
    // new id.
    t.clear();
    t.rec.DPN_Id = id;
    // Clearing after a failed read also removes the id just set, so the next call for it tries the
    // table again, and the symbol returned is empty.
    if (!t.get(0)) t.clear();
    return t.rec.DPN_Symbol;
}

// Gathers the declaration's parts from the PodNag buffer for the two formatters at the end. It
// reads no row, so the buffer must already hold the declaration.
DeclarationParts declaration() {
    const auto& p = buf<dict::PodNagRec>();
    DeclarationParts d;
    d.gid_kind = p.PDN_GIDTyp, d.type = p.PDN_Typ, d.year = p.PDN_Rok, d.month = p.PDN_Miesiac;
    d.identifier = p.PDN_Identyfikator, d.correction = p.PDN_Korekta, d.number = p.PDN_NumerDef;
    d.quarterly = p.PDN_Kwartalna, d.annual = p.PDN_Roczna;
    return d;
}

template <class R>
NumberParts trip_parts(const R& r, SHORT R::*rok, BYTE R::*mies, std::string R::*seria, LONG R::*numer) {
    NumberParts p;
    p.Rok = r.*rok, p.Miesiac = r.*mies, p.Seria = r.*seria, p.Numer = r.*numer;
    return p;
}

}  // namespace

// Like most formatters here, it neither looks up a row nor checks that there is one: it formats
// what the thread's buffer holds, so the caller must load the reminder first, as around does for
// requests by identifier.
std::string FORMATUJNUMERUPOMNIENIA() {
    const auto& r = buf<dict::UpoNagRec>();
    return reminder_number({r.UPN_GIDTyp, r.UPN_Rok, r.UPN_Seria, r.UPN_Numer}, hr_company());
}

// Passes a fixed false where FORMATUJNUMERPROLONGATYDLAPLATNOSCI passes a flag from the payment,
// so only the Prolongaty header has to be loaded.
std::string FORMATUJNUMERPROLONGATY() {
    const auto& r = buf<dict::ProlongNagRec>();
    return prolongation_number({r.PRN_GIDTyp, r.PRN_Rok, r.PRN_Seria, r.PRN_Numer}, false);
}

// Needs two buffers loaded, the prolongation and its payment: a TRP_Kf other than 0 switches the
// flag that prolongation_number gets.
std::string FORMATUJNUMERPROLONGATYDLAPLATNOSCI() {
    const auto& r = buf<dict::ProlongNagRec>();
    return prolongation_number({r.PRN_GIDTyp, r.PRN_Rok, r.PRN_Seria, r.PRN_Numer}, buf<dict::TraPlatRec>().TRP_Kf != 0);
}

std::string FORMATUJNUMERPACZKIPRZELEWU() {
    const auto& r = buf<dict::PrzelewyNagRec>();
    // A 13-byte block: series in bytes 0 to 4, byte 5 left zero, year in 6 and 7, month in 8,
    // number in 9 to 12, with low bytes first. Year 2024, month 3 and number 300 give E8 07 03 2C
    // 01 00 00 from byte 6 on.
    std::string b(13, '\0');
    const std::string s = text::cut(r.PRZ_Seria, 5);
    // A series shorter than 5 characters leaves zeros behind it, since the block starts out
    // zeroed.
    std::copy(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(s.size(), 5)), b.begin());
    b[6] = static_cast<char>(r.PRZ_Rok & 0xFF), b[7] = static_cast<char>((r.PRZ_Rok >> 8) & 0xFF);
    b[8] = static_cast<char>(r.PRZ_Miesiac);
    for (int i = 0; i < 4; ++i) b[9 + i] = static_cast<char>((static_cast<std::uint32_t>(r.PRZ_Numer) >> (8 * i)) & 0xFF);
    return FORMATUJNUMERDOKUMENTU(b, SHORT{880}, std::nullopt, std::string("3/5/7/1"));
}

std::string FORMATUJNUMERPRELIMINARZA() {
    const auto& r = buf<dict::PreliminarzRec>();
    return schedule_number({r.PRE_GIDTyp, r.PRE_Rok, r.PRE_Seria, r.PRE_Numer});
}

std::string FORMATUJNUMERZLECENIAWEWNETRZNEGO() {
    const auto& r = buf<dict::ZlecWewNagRec>();
    return internal_order_number(r.ZWN_Numer, r.ZWN_Rok);
}

std::string FORMATUJNUMERRKB() {
    const auto& r = buf<dict::RaportyRec>();
    return cash_report_number(r.KRP_Rok, r.KRP_Symbol, r.KRP_Numer, hr_company());
}

// Formats the header buffer alone. FORMATUJNUMERBOS calls it right after reading a header into
// that buffer and adds the element's lines to the result.
std::string FORMATUJNUMERBO() {
    const auto& r = buf<dict::BilansOtwarciaNagRec>();
    return opening_balance_number(r.BON_Rodzaj, r.BON_Rok, r.BON_Numer);
}

std::string FORMATUJNUMERBOS(std::string gid) {
    std::string out;
    frame::ProcedureFrame f("FormatujNumerBOS");
    if (!f || !db::open_tables<dict::BilansOtwarciaSElemRec, dict::BilansOtwarciaNagRec, dict::BilansOtwarciaElemRec>())
        return out;
    // Set only after the tables are open, so an empty answer means they could not be used and "?"
    // that the element or its header was not found. text_of compares with exactly this text.
    out = "?";
    const shared::TGID g = shared::TGID::from_string(gid);
    auto& s = db::thread_table<dict::BilansOtwarciaSElemRec>();
    using S = dict::BilansOtwarciaSElemRec;
    put_gid(s.rec, &S::BOS_ObiTyp, &S::BOS_ObiFirma, &S::BOS_ObiNumer, &S::BOS_ObiLp, g);
    // Read by key 1, the one that starts from the object, because the element's own header is not
    // known yet; the row found supplies it in the BOS_BON columns.
    if (s.get(1)) {
        auto& h = db::thread_table<dict::BilansOtwarciaNagRec>();
        h.rec.BON_GIDTyp = s.rec.BOS_BONTyp, h.rec.BON_GIDFirma = s.rec.BOS_BONFirma;
        h.rec.BON_GIDNumer = s.rec.BOS_BONNumer, h.rec.BON_GIDLp = s.rec.BOS_BONLp;
        if (h.get(0))
            out = clipped(FORMATUJNUMERBO()) + "/" + std::to_string(s.rec.BOS_ObiLp) + "/" +
                  std::to_string(s.rec.BOS_PodLp);
    }
    auto& e = db::thread_table<dict::BilansOtwarciaElemRec>();
    e.rec.BOE_GIDTyp = s.rec.BOS_BONTyp, e.rec.BOE_GIDFirma = s.rec.BOS_BONFirma;
    e.rec.BOE_GIDNumer = s.rec.BOS_BONNumer, e.rec.BOE_GIDLp = s.rec.BOS_BONLp;
    // The result is not tested and the text does not depend on it: the read is there for what it
    // leaves in the BilansOtwarciaElem buffer.
    e.get(0);
    // The text is held to 30 characters first and clipped afterwards, so a cut that ends in blanks
    // leaves none behind.
    return clipped(text::cut(out, 30));
}

// Opens its table itself, and a failure gives an empty text. The kind is passed as 0, since
// KompNag's row supplies only year, series and number here.
std::string FORMATUJNUMERKMN() {
    frame::ProcedureFrame f("FormatujNumerKMN");
    if (!f || !db::open_tables<dict::KompNagRec>()) return {};
    const auto& r = buf<dict::KompNagRec>();
    return compensation_number({0, r.KMN_Rok, r.KMN_Seria, r.KMN_Numer});
}

std::string FORMATUJNUMERDOKUMENTUMEM() {
    frame::ProcedureFrame f("FormatujNumerDokumentuMem");
    if (!f || !db::open_tables<dict::MemNagRec>()) return {};
    const auto& r = buf<dict::MemNagRec>();
    // The company comes from the shared configuration and not from the memorial's row, so the same
    // row can be given a different company under another configuration.
    const LONG company = shared::Grupa_konfiguracji::read([](const auto& g) { return g.FirmaId; });
    return memorial_number(r.MEN_GIDTyp, r.MEN_Seria, r.MEN_Okres, r.MEN_Numer, company);
}

std::string FORMATUJNUMERDOKUMENTUPIK() {
    frame::ProcedureFrame f("FormatujNumerDokumentuPIK");
    if (!f || !db::open_tables<dict::PikNagRec>()) return {};
    const auto& r = buf<dict::PikNagRec>();
    return pik_number(r.PIK_GIDTyp, r.PIK_Rok, r.PIK_Miesiac, r.PIK_Numer);
}

std::string FORMATUJNUMERDOKUMENTUSRT() {
    const auto& r = buf<dict::SrtHistNagRec>();
    return SRTSYMDOK(r.SHN_GIDTyp, r.SHN_Sufiks, r.SHN_Data, r.SHN_Nr);
}

// Trips and requests share one formatter and differ only in the columns read and in the kind and
// abbreviation given: 2984 with "DLG" here, 2983 with "WNO" in FORMATUJNUMERWNIOSKU.
std::string FORMATUJNUMERDELEGACJI() {
    using R = dict::DelegacjeRec;
    return format_trip_or_request(trip_parts(buf<R>(), &R::DLG_Rok, &R::DLG_Miesiac, &R::DLG_Seria, &R::DLG_Numer),
                                  2984, "DLG");
}

std::string FORMATUJNUMERWNIOSKU() {
    using R = dict::WnioskiRec;
    return format_trip_or_request(trip_parts(buf<R>(), &R::WNI_Rok, &R::WNI_Miesiac, &R::WNI_Seria, &R::WNI_Numer),
                                  2983, "WNO");
}

// Part of the input is not in the arguments: KAZ_RBO is taken from the Zapisy buffer, so the entry
// must be loaded there. The last argument is accepted but not used.
std::string FORMATUJNUMERZAPISU(SHORT year, std::string symbol, std::string report, LONG report_number,
                                std::string) {
    frame::ProcedureFrame f("FormatujNumerZapisu");
    if (!f || !db::open_tables<dict::RaportyRec, dict::ZapisyRec>()) return {};
    const bool hr = hr_company();
    const shared::TGID g = shared::TGID::from_string(report);
    auto& t = db::thread_table<dict::RaportyRec>();
    using R = dict::RaportyRec;
    put_gid(t.rec, &R::KRP_GIDTyp, &R::KRP_GIDFirma, &R::KRP_GIDNumer, &R::KRP_GIDLp, g);
    LONG number = report_number;
    // The report is read only when it is of kind 800 and the caller gave no number. A
    // report_number of 12 is used as it is, while 0 is replaced by KRP_Numer, or stays 0 when the
    // report is not found.
    if (g.GIDTyp == 800 && number == 0) number = t.get(0) ? t.rec.KRP_Numer : 0;
    // The key is put back after the read, so the Raporty buffer ends up with the report's
    // identifier whether or not a row was found.
    put_gid(t.rec, &R::KRP_GIDTyp, &R::KRP_GIDFirma, &R::KRP_GIDNumer, &R::KRP_GIDLp, g);
    return entry_number(year, symbol, g.GIDTyp, number, g.GIDLp, buf<dict::ZapisyRec>().KAZ_RBO, hr);
}

std::string FORMATUJNUMER() {
    const auto& d = buf<dict::DziennikRec>();
    JournalParts j;
    j.symbol = d.DZI_Symbol, j.year = d.DZI_Rok, j.month = d.DZI_Miesiac, j.day = d.DZI_Dzien;
    j.number = d.DZI_Numer, j.label = d.DZI_Etykieta, j.no_line = d.DZI_BezLp;
    // The line comes from a second buffer, DziennikElem, while all other parts come from Dziennik;
    // the current row of each decides the text.
    j.line = buf<dict::DziennikElemRec>().DZE_Lp;
    return format_journal(kJournalTemplate, j);
}

std::string FORMATUJNUMERDOKUMENTUDEKL() {
    frame::ProcedureFrame f("FormatujNumerDokumentuDekl");
    if (!f || !db::open_tables<dict::DefPodNagRec, dict::PodNagRec>()) return {};
    const DeclarationParts d = declaration();
    // Only kind 7691 takes its symbol from a definition; for the rest the symbol is empty and
    // DefPodNag is not read.
    const std::string symbol = d.gid_kind == 7691 ? definition_symbol(buf<dict::PodNagRec>().PDN_DefId) : std::string();
    return declaration_number(d, symbol);
}

std::string FORMATUJNUMERDOKUMENTUGUS() {
    frame::ProcedureFrame f("FormatujNumerDokumentuGUS");
    if (!f || !db::open_tables<dict::DefPodNagRec, dict::PodNagRec>()) return {};
    const DeclarationParts d = declaration();
    // Statistical reports exist only for kind 7691 here; another kind gets an empty text before
    // any definition is read.
    if (d.gid_kind != 7691) return {};
    return statistical_report_number(d, definition_symbol(buf<dict::PodNagRec>().PDN_DefId));
}

}  // namespace yeb::numbering

YEB_PROC_EXPORT("FORMATUJNUMERUPOMNIENIA@F", yeb::numbering::FORMATUJNUMERUPOMNIENIA)
YEB_PROC_EXPORT("FORMATUJNUMERPROLONGATY@F", yeb::numbering::FORMATUJNUMERPROLONGATY)
YEB_PROC_EXPORT("FORMATUJNUMERPROLONGATYDLAPLATNOSCI@F",
                yeb::numbering::FORMATUJNUMERPROLONGATYDLAPLATNOSCI)
YEB_PROC_EXPORT("FORMATUJNUMERPACZKIPRZELEWU@F", yeb::numbering::FORMATUJNUMERPACZKIPRZELEWU)
YEB_PROC_EXPORT("FORMATUJNUMERPRELIMINARZA@F", yeb::numbering::FORMATUJNUMERPRELIMINARZA)
YEB_PROC_EXPORT("FORMATUJNUMERZLECENIAWEWNETRZNEGO@F",
                yeb::numbering::FORMATUJNUMERZLECENIAWEWNETRZNEGO)
YEB_PROC_EXPORT("FORMATUJNUMERRKB@F", yeb::numbering::FORMATUJNUMERRKB)
YEB_PROC_EXPORT("FORMATUJNUMERBO@F", yeb::numbering::FORMATUJNUMERBO)
YEB_PROC_EXPORT("FORMATUJNUMERBOS@FSB", yeb::numbering::FORMATUJNUMERBOS)
YEB_PROC_EXPORT("FORMATUJNUMERKMN@F", yeb::numbering::FORMATUJNUMERKMN)
YEB_PROC_EXPORT("FORMATUJNUMERDOKUMENTUMEM@F", yeb::numbering::FORMATUJNUMERDOKUMENTUMEM)
YEB_PROC_EXPORT("FORMATUJNUMERDOKUMENTUPIK@F", yeb::numbering::FORMATUJNUMERDOKUMENTUPIK)
YEB_PROC_EXPORT("FORMATUJNUMERDOKUMENTUSRT@F", yeb::numbering::FORMATUJNUMERDOKUMENTUSRT)
YEB_PROC_EXPORT("FORMATUJNUMERDELEGACJI@F", yeb::numbering::FORMATUJNUMERDELEGACJI)
YEB_PROC_EXPORT("FORMATUJNUMERWNIOSKU@F", yeb::numbering::FORMATUJNUMERWNIOSKU)
YEB_PROC_EXPORT("FORMATUJNUMERZAPISU@FSSBSBLSB", yeb::numbering::FORMATUJNUMERZAPISU)
YEB_PROC_EXPORT("FORMATUJNUMER@F", yeb::numbering::FORMATUJNUMER)
YEB_PROC_EXPORT("FORMATUJNUMERDOKUMENTUDEKL@F", yeb::numbering::FORMATUJNUMERDOKUMENTUDEKL)
YEB_PROC_EXPORT("FORMATUJNUMERDOKUMENTUGUS@F", yeb::numbering::FORMATUJNUMERDOKUMENTUGUS)
