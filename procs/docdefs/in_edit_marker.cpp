/*
 * Puts the calling session's marker into the header row of a document, removes it or tests it, so
 * that two live sessions do not edit one document. USTAWAKTYWNY builds a Call, which finds the
 * Entry of the kind, starts a transaction, reads the row into the thread's record buffer and hands
 * over to clear() or set(). The Entry decides how the identifier selects the row and how messages
 * name it. A marker blocks others while its session lives; a dead session's marker may be
 * replaced. Failing and refusing paths roll back before they report, and success commits and then
 * puts the caller's buffer back.
 */
#include "procs/docdefs/in_edit_marker.hpp"

#include <concepts>
#include <cstdlib>
#include <functional>
#include <optional>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/db/error.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/dictionary/attachments_tables.hpp"
#include "platform/dictionary/crm_tables.hpp"
#include "platform/dictionary/documents_tables.hpp"
#include "platform/dictionary/goods_tables.hpp"
#include "platform/dictionary/ledger_tables.hpp"
#include "platform/dictionary/production_tables.hpp"
#include "platform/dictionary/service_tables.hpp"
#include "platform/dictionary/system_tables.hpp"
#include "platform/dictionary/trade_tables.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/error_manager.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/text/fixed.hpp"
#include "procs/docdefs/document_kinds.hpp"
#include "procs/exports.hpp"
#include "procs/numbering/formatters.hpp"
#include "procs/numbering/formatters_context.hpp"
#include "procs/numbering/header_kinds.hpp"
#include "procs/startup/session_row.hpp"
#include "shared/configuration_group.hpp"
#include "shared/tgid.hpp"

namespace yeb::docdefs {

namespace {

using shared::TGID;

// How `gid` names the row.
enum class Read { line0, as_is, id_text, binary };

// What names the object in the messages.
enum class Text {
    number,       // its number block by the document-number formatter
    order,        // likewise, the block's own kind as the kind and the sub-kind as status
    trade,        // likewise, the kind of the second linked identifier as status
    secretariat,  // likewise, the row's kind, by the secretariat's scheme
    bst,          // the kind's name, a dash and the number
    column,       // a text column of the row (code, name, account)
    id,           // its id
    price,        // "Cena " and its id
    isn,
    kmn,
    srt,
    imt,
    wniosek,
    delegacja,
    upomnienie,
    pik,
    prolongata,  // its register's formatter
};

// The calling thread's record buffer of one table, reached by column names.
class Buffer {
  public:
    virtual ~Buffer() = default;
    virtual const db::TableDef& def() const = 0;
    virtual bool open() = 0;
    virtual void clear() = 0;
    // Reads the row the condition selects into the buffer; false when there is none.
    virtual bool read(const std::string& where, const std::vector<db::Value>& params) = 0;
    virtual void keep() = 0;  // a copy of the buffer aside
    virtual void put_back(
        std::optional<LONG> marker) = 0;      // the copy into the buffer, with `marker`
    virtual bool kept_is_stored() const = 0;  // the copy equals the row just read (trade headers)
    // A column the table does not have reads as 0 and raises no error, so a mistyped marker name
    // would look like a free document.
    std::int64_t number(std::string_view column) const {
        const int i = def().column_index(column);
        return i < 0 ? 0 : def().columns()[i].value(record()).integer();
    }
    // As with number(), an unknown column gives an empty value.
    std::string text(std::string_view column) const {
        const int i = def().column_index(column);
        return i < 0 ? std::string()
                     : std::string(text::clip(def().columns()[i].value(record()).text()));
    }

  protected:
    virtual const void* record() const = 0;
};

// Binds the interface to one record type. Marker is a member pointer of deduced type because the
// marker columns are not of one width; put_back casts to whatever type the column has.
template <class R, auto Marker>
class BufferOf final : public Buffer {
  public:
    const db::TableDef& def() const override { return R::def(); }
    bool open() override { return db::open_table<R>() != nullptr; }
    void clear() override { t().rec = R{}; }
    // The view works on the thread's own table object, so the row that next() finds is in the
    // shared buffer once the view is closed.
    bool read(const std::string& where, const std::vector<db::Value>& params) override {
        db::View<R> v(t(), 0);
        if (!v.set_filter(where, params) || !v.open()) return false;
        const bool found = v.next();
        v.close();
        return found;
    }
    void keep() override { kept_ = t().rec; }
    // Without a marker the copy goes back exactly as kept. With one, just the marker field differs
    // from the copy.
    void put_back(std::optional<LONG> marker) override {
        t().rec = kept_;
        if (marker)
            t().rec.*Marker =
                static_cast<std::remove_reference_t<decltype(t().rec.*Marker)>>(*marker);
    }
    bool kept_is_stored() const override {
        // A record type without a comparison cannot show a change, so it counts as unchanged and
        // the check in run() has no effect for it.
        if constexpr (std::equality_comparable<R>)
            return kept_ == t().rec;
        else
            return true;
    }

  protected:
    const void* record() const override { return &t().rec; }

  private:
    static db::Table<R>& t() { return db::thread_table<R>(); }
    R kept_{};
};

// One object per thread and table, so the copy that keep() takes is not shared between threads. A
// plain function also fits into the constant table below.
template <class R, auto Marker>
Buffer& buffer() {
    thread_local BufferOf<R, Marker> b;
    return b;
}

struct Entry {
    const char* table;       // the header table, as messages name it
    bool (*is)(SHORT kind);  // the kinds it keeps
    Read read;
    Text text;
    SHORT kind = 0;     // the fixed kind of its number, 0 the header's (or the one asked)
    bool prev = false;  // reports a stale marker through poprzedniaSesja
    // A function and not a reference: it is called at run time and returns the buffer of the
    // thread that asks.
    Buffer& (*buf)() = nullptr;
    const char* column = "";     // Text::column
    const char* kind_name = "";  // named in message 30572
};

// Turns a constant kind into a plain function, since Entry::is is a function pointer and cannot
// take a lambda with a capture.
template <SHORT K>
bool is_kind(SHORT k) {
    return k == K;
}
template <SHORT A, SHORT B>
bool is_either(SHORT k) {
    return k == A || k == B;
}

using namespace dict;

// In the order the kinds are tested: the first whose kinds hold the kind keeps its marker.
const Entry kEntries[] = {
    {"MagNag", [](SHORT k) { return CZYMAGAZYNOWY(k) != 0; }, Read::line0, Text::number, 0, true,
     &buffer<MagNagRec, &MagNagRec::MaN_Aktywny>},
    {"TwrCenyNag", is_kind<1088>, Read::id_text, Text::column, 0, true,
     &buffer<TwrCenyNagRec, &TwrCenyNagRec::TCN_Aktywny>, "TCN_Kod"},
    {"ImpNag", [](SHORT k) { return CZYIMPORTOWY(k) != 0; }, Read::line0, Text::number, 0, true,
     &buffer<ImpNagRec, &ImpNagRec::ImN_Aktywny>},
    {"SadNag", [](SHORT k) { return CZYSAD(k) != 0; }, Read::line0, Text::number, 0, true,
     &buffer<SadNagRec, &SadNagRec::SaN_Aktywny>},
    {"ReklNag", [](SHORT k) { return CZYREKLAMACJE(k) != 0; }, Read::id_text, Text::number, 0,
     false, &buffer<ReklNagRec, &ReklNagRec::ReN_Aktywny>},
    {"ZlcRemNag", [](SHORT k) { return CZYZLECENIESR(k) != 0; }, Read::line0, Text::number, 0,
     false, &buffer<ZlcRemNagRec, &ZlcRemNagRec::ZrN_Aktywny>},
    {"SrwZlcNag", [](SHORT k) { return CZYZLECENIEZSR(k) != 0; }, Read::id_text, Text::number, 4700,
     false, &buffer<SrwZlcNagRec, &SrwZlcNagRec::SZN_Aktywny>},
    {"ZlcNag", [](SHORT k) { return CZYZLECENIE(k) != 0; }, Read::line0, Text::number, 0, false,
     &buffer<ZlcNagRec, &ZlcNagRec::ZcN_Aktywny>},
    {"ZamNag", [](SHORT k) { return CZYZAMOWIENIE(k) != 0; }, Read::line0, Text::order, 0, false,
     &buffer<ZamNagRec, &ZamNagRec::ZaN_Aktywny>},
    {"WysPaczki", is_kind<340>, Read::id_text, Text::number, 340, false,
     &buffer<WysPaczkiRec, &WysPaczkiRec::WPA_Aktywny>},
    {"Wysylki", is_kind<337>, Read::line0, Text::number, 337, false,
     &buffer<WysylkiRec, &WysylkiRec::WYS_Aktywny>},
    {"IstNag", [](SHORT k) { return CZYINTRASTAT(k) != 0; }, Read::line0, Text::isn, 0, false,
     &buffer<IstNagRec, &IstNagRec::ISN_Aktywny>},
    {"PrmKarty", is_kind<5104>, Read::id_text, Text::id, 0, false,
     &buffer<PrmKartyRec, &PrmKartyRec::PRM_Aktywny>},
    {"RozniceKursowe", is_kind<435>, Read::id_text, Text::number, 435, false,
     &buffer<RozniceKursoweRec, &RozniceKursoweRec::RKU_Aktywny>},
    {"KompNag", is_kind<434>, Read::id_text, Text::kmn, 0, false,
     &buffer<KompNagRec, &KompNagRec::KMN_Aktywny>},
    {"BstNag", is_kind<14448>, Read::id_text, Text::bst, 14448, false,
     &buffer<BstNagRec, &BstNagRec::BSN_Aktywny>},
    {"CRMWizytyNag", is_kind<4180>, Read::id_text, Text::number, 4180, false,
     &buffer<CRMWizytyNagRec, &CRMWizytyNagRec::CWN_Aktywny>},
    {"PlanSprzedazy", is_kind<14450>, Read::id_text, Text::id, 0, false,
     &buffer<PlanSprzedazyRec, &PlanSprzedazyRec::PSP_Aktywny>},
    {"DaneBinarne", is_kind<14400>, Read::binary, Text::column, 0, false,
     &buffer<DaneBinarneRec, &DaneBinarneRec::DAB_Aktywny>, "DAB_Nazwa"},
    {"SekDokumenty", [](SHORT k) { return CZYSEKRETARIAT(k) != 0; }, Read::id_text,
     Text::secretariat, 0, false, &buffer<SekDokumentyRec, &SekDokumentyRec::SDK_Aktywny>},
    {"SrtHistNag", [](SHORT k) { return CzyDokumentSrt(k) != 0; }, Read::as_is, Text::srt, 0, true,
     &buffer<SrtHistNagRec, &SrtHistNagRec::SHN_Aktywny>},
    {"UmlNag", is_kind<2600>, Read::id_text, Text::number, 2600, false,
     &buffer<UmlNagRec, &UmlNagRec::ULN_Aktywny>},
    {"ImtNag", is_kind<2650>, Read::id_text, Text::imt, 0, false,
     &buffer<ImtNagRec, &ImtNagRec::ITN_Aktywny>},
    {"Konta", is_kind<448>, Read::as_is, Text::column, 0, false,
     &buffer<KontaRec, &KontaRec::KKS_Aktywny>, "KKS_Konto", "Konto"},
    {"UmwNag", is_kind<4800>, Read::id_text, Text::number, 4800, false,
     &buffer<UmwNagRec, &UmwNagRec::UMN_Aktywny>},
    {"SrwPlanPrzegladu", is_kind<4710>, Read::id_text, Text::number, 4710, false,
     &buffer<SrwPlanPrzegladuRec, &SrwPlanPrzegladuRec::SPP_Aktywny>},
    {"PlanyObciazeniaGniazd", is_kind<14362>, Read::id_text, Text::number, 14362, false,
     &buffer<PlanyObciazeniaGniazdRec, &PlanyObciazeniaGniazdRec::POG_Aktywny>},
    {"ProdRekomendacje", is_either<14363, 14364>, Read::id_text, Text::number, 0, false,
     &buffer<ProdRekomendacjeRec, &ProdRekomendacjeRec::PRK_Aktywny>},
    {"RetroKarty", is_kind<5113>, Read::id_text, Text::column, 0, false,
     &buffer<RetroKartyRec, &RetroKartyRec::RTK_Aktywny>, "RTK_Kod"},
    {"BudzetPrjNag", is_kind<4595>, Read::id_text, Text::column, 0, false,
     &buffer<BudzetPrjNagRec, &BudzetPrjNagRec::BPN_Aktywny>, "BPN_Kod"},
    {"Zadania", is_kind<12293>, Read::id_text, Text::id, 0, false,
     &buffer<ZadaniaRec, &ZadaniaRec::ZAD_Aktywny>},
    {"ProdPlany", is_kind<14360>, Read::id_text, Text::number, 14360, false,
     &buffer<ProdPlanyRec, &ProdPlanyRec::PPL_Aktywny>},
    {"KsoNag", is_kind<2752>, Read::as_is, Text::column, 0, false,
     &buffer<KsoNagRec, &KsoNagRec::KSN_Aktywny>, "KSN_Kod"},
    {"Wnioski", is_kind<2983>, Read::as_is, Text::wniosek, 0, false,
     &buffer<WnioskiRec, &WnioskiRec::WNI_Aktywny>},
    {"Delegacje", is_kind<2984>, Read::as_is, Text::delegacja, 0, false,
     &buffer<DelegacjeRec, &DelegacjeRec::DLG_Aktywny>},
    {"KBNNag", is_kind<4608>, Read::id_text, Text::number, 4608, false,
     &buffer<KBNNagRec, &KBNNagRec::KBN_Aktywny>},
    {"TwrCeny", is_kind<64>, Read::id_text, Text::price, 0, false,
     &buffer<TwrCenyRec, &TwrCenyRec::TWC_Aktywny>},
    {"PrzelewyNag", is_kind<880>, Read::id_text, Text::number, 880, false,
     &buffer<PrzelewyNagRec, &PrzelewyNagRec::PRZ_Aktywny>},
    {"Uponag", is_either<2832, 2833>, Read::as_is, Text::upomnienie, 0, false,
     &buffer<UpoNagRec, &UpoNagRec::UPN_Aktywny>},
    {"PikNag", is_kind<2976>, Read::as_is, Text::pik, 0, false,
     &buffer<PikNagRec, &PikNagRec::PIK_Aktywny>},
    {"ProlongNag", is_either<7942, 7943>, Read::id_text, Text::prolongata, 0, true,
     &buffer<ProlongNagRec, &ProlongNagRec::PRN_Aktywny>},
    {"ProdTechnologia", is_kind<14340>, Read::id_text, Text::number, 14340, false,
     &buffer<ProdTechnologiaRec, &ProdTechnologiaRec::PTE_Aktywny>},
    {"TraNag", [](SHORT) { return true; }, Read::line0, Text::trade, 0, true,
     &buffer<TraNagRec, &TraNagRec::TrN_Aktywny>},
};

// Serves trade documents asked for with a negative kind. It works on a record buffer of its own,
// so the row in the TraNag buffer stays untouched.
const Entry kTradeAlias = {"TraNagAlias",
                           [](SHORT) { return true; },
                           Read::line0,
                           Text::trade,
                           0,
                           false,
                           &buffer<TraNagAliasRec, &TraNagAliasRec::TrN_Aktywny>};
// A third trade buffer, for the document a trade header points to. Reading the linked row must not
// overwrite the header being marked, whose columns are still needed. The link carries its own Lp,
// hence as_is.
const Entry kLinked = {"TraNag",
                       [](SHORT) { return true; },
                       Read::as_is,
                       Text::trade,
                       0,
                       false,
                       &buffer<TraNagAlias1Rec, &TraNagAlias1Rec::TrN_Aktywny>};

// TraNag has to remain the last entry: it accepts every kind, so an entry after it would never be
// found, and the code below reaches it as kTrade - 1.
constexpr std::size_t kTrade = std::size(kEntries);  // the number of the trade headers' transaction

// The entry of a kind and its transaction number.
std::pair<const Entry*, std::size_t> entry_of(SHORT kind) {
    // The sign is dropped for the search and matters again just for the last entry. A kind of
    // -2033 that no earlier entry takes gets the alias buffer but the same transaction number as
    // 2033.
    const SHORT k = static_cast<SHORT>(kind < 0 ? -kind : kind);
    for (std::size_t i = 0; i < std::size(kEntries); ++i)
        if (kEntries[i].is(k))
            return {kind < 0 && i + 1 == kTrade ? &kTradeAlias : &kEntries[i], i + 1};
    return {&kEntries[kTrade - 1], kTrade};
}

// The result of header_of is dereferenced directly, so each table named in an Entry must be known
// to the numbering. The alias is looked up as TraNag because it is the same table under another
// buffer.
const numbering::HeaderKind& kind_of(const Entry& e) {
    return *numbering::header_of(std::string_view(e.table) == "TraNagAlias" ? "TraNag" : e.table);
}

// The row a call works on, and how to name it again in a statement.
struct RowKey {
    std::string where;
    std::vector<db::Value> params;
    std::string shown;  // the identifier as the messages show it
};

// Four numbers joined by colons, for messages: 2033:1:57:0.
std::string gid_text(const TGID& g) {
    return std::to_string(g.GIDTyp) + ":" + std::to_string(g.GIDFirma) + ":" +
           std::to_string(g.GIDNumer) + ":" + std::to_string(g.GIDLp);
}

// Turns an identifier into a condition with bound values. The parameters are all stored as 64-bit
// integers, which marker_now and write_marker rely on when they take them out again.
RowKey key_of(const Entry& e, const std::string& gid) {
    const auto& k = kind_of(e);
    RowKey r;
    const TGID g = TGID::from_string(gid);
    switch (e.read) {
        case Read::line0:
        case Read::as_is: {
            const std::string p(k.gid);
            r.where = p + "_GIDTyp=? AND " + p + "_GIDFirma=? AND " + p + "_GIDNumer=? AND " + p +
                      "_GIDLp=?";
            // With line0 an identifier of a single line leads to its header: 2033:1:57:3 selects
            // the row 2033:1:57:0. The message shows the same corrected identifier.
            const SHORT lp = e.read == Read::line0 ? SHORT(0) : g.GIDLp;
            r.params = {std::int64_t{g.GIDTyp}, std::int64_t{g.GIDFirma}, std::int64_t{g.GIDNumer},
                        std::int64_t{lp}};
            TGID shown = g;
            shown.GIDLp = lp;
            r.shown = gid_text(shown);
            break;
        }
        case Read::id_text: {
            const std::string t(text::clip(gid));
            char* end = nullptr;
            // The whole text must be a number. "57" selects id 57, while "57a" or an empty text
            // selects id 0; the message still shows the text as given.
            const long id = std::strtol(t.c_str(), &end, 10);
            const bool number = !t.empty() && end != nullptr && *end == '\0';
            r.where = std::string(k.id) + "=?";
            r.params = {std::int64_t{number ? id : 0}};
            r.shown = t;
            break;
        }
        // This table has no identifier columns of the usual form: the number part carries DAB_ID
        // and the company part carries DAB_CzasArchiwizacji. gid_of_buffer packs them the same way
        // round.
        case Read::binary:
            r.where = "DAB_ID=? AND DAB_CzasArchiwizacji=?";
            r.params = {std::int64_t{g.GIDNumer}, std::int64_t{g.GIDFirma}};
            r.shown = gid_text(g);
            break;
    }
    return r;
}

// The name of the row in the buffer, as `gid` would give it.
std::string gid_of_buffer(const Entry& e, const Buffer& b) {
    // The inverse of key_of. The two must agree for each Read value, because run() feeds this
    // result straight back into key_of.
    const auto& k = kind_of(e);
    switch (e.read) {
        case Read::id_text:
            return std::to_string(b.number(k.id));
        case Read::binary:
            return TGID{14400, static_cast<LONG>(b.number("DAB_CzasArchiwizacji")),
                        static_cast<LONG>(b.number("DAB_ID")), 0}
                .to_string();
        default: {
            const std::string p(k.gid);
            return TGID{static_cast<SHORT>(b.number(p + "_GIDTyp")),
                        static_cast<LONG>(b.number(p + "_GIDFirma")),
                        static_cast<LONG>(b.number(p + "_GIDNumer")),
                        static_cast<SHORT>(b.number(p + "_GIDLp"))}
                .to_string();
        }
    }
}

// The numbering asks for columns by name through the two callbacks, so the block describes
// whichever row is in the buffer at that moment.
std::string block_of(const numbering::HeaderKind& k, const Buffer& b) {
    return numbering::number_block(
        k.blok, [&](std::string_view c) { return b.number(c); },
        [&](std::string_view c) { return b.text(c); });
}

// The object as the messages name it, from the row in the buffer.
std::string text_of(const Entry& e, const Buffer& b, SHORT asked) {
    // Has to run while the row is still in the buffer, which is why callers build the text before
    // they roll back or read another row.
    const auto& k = kind_of(e);
    // The entry's fixed kind comes first, then the kind stored in the row, then the kind the
    // caller asked for. A SrwZlcNag row is therefore numbered as 4700 whatever kind led to it.
    const SHORT own_kind = e.kind != 0 ? e.kind
                           : !k.gid.empty()
                               ? static_cast<SHORT>(b.number(std::string(k.gid) + "_GIDTyp"))
                               : asked;
    auto number = [&](SHORT kind, std::optional<SHORT> status = std::nullopt,
                      std::optional<std::string> scheme = std::nullopt) {
        return numbering::FORMATUJNUMERDOKUMENTU(block_of(k, b), kind, status, scheme);
    };
    switch (e.text) {
        case Text::number:
            return number(own_kind);
        case Text::order:
            return number(static_cast<SHORT>(b.number(k.blok.typ)),
                          static_cast<SHORT>(b.number("ZaN_Rodzaj")));
        case Text::trade:
            return number(own_kind, static_cast<SHORT>(b.number("TrN_SpiTyp")));
        case Text::secretariat:
            return number(static_cast<SHORT>(b.number("SDK_GIDTyp")), std::nullopt,
                          shared::Grupa_konfiguracji::read([](const auto& g) {
                              return std::string(g.SchematNumeracjiSekretariatu.str());
                          }));
        case Text::bst:
            return object_kind_name(14448).value_or("") + "-" + number(14448);
        case Text::column:
            return b.text(e.column);
        case Text::id:
            return std::to_string(b.number(k.id));
        case Text::price:
            return "Cena " + std::to_string(b.number(k.id));
        // The formatter takes its number as a byte image, built here as 2 + 2 + 2 + 2 + 4 + 4 = 16
        // bytes: two short texts, year, month, number and correction.
        case Text::isn: {
            std::string g;
            // Writes the lowest byte first: the year 2024, hexadecimal 07E8, becomes E8 07.
            auto put = [&](std::int64_t v, int n) {
                for (int i = 0; i < n; ++i)
                    g.push_back(
                        static_cast<char>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xff));
            };
            // One character and at least one zero byte. An empty column gives two zero bytes, so
            // the fields after it keep their place.
            auto one = [&](const char* c) {
                std::string s = text::cut(b.text(c), 1);
                s.resize(2, '\0');
                g += s;
            };
            one("ISN_Rodzaj"), one("ISN_Kierunek"), put(b.number("ISN_Rok"), 2),
                put(b.number("ISN_Miesiac"), 2);
            put(b.number("ISN_Numer"), 4), put(b.number("ISN_Korekta"), 4);
            return numbering::FORMATUJNUMERDOKUMENTUISN(g, own_kind);
        }
        // The same idea with another layout: 2 bytes of year, 6 of series and 4 of number, 12 in
        // all. The series is cut to five characters so that a zero byte ends it.
        case Text::imt: {
            std::string g;
            const auto rok = b.number("ITN_Rok"), numer = b.number("ITN_Numer");
            g.push_back(static_cast<char>(rok & 0xff)),
                g.push_back(static_cast<char>((rok >> 8) & 0xff));
            std::string s = text::cut(b.text("ITN_Seria"), 5);
            s.resize(6, '\0');
            g += s;
            for (int i = 0; i < 4; ++i)
                g.push_back(
                    static_cast<char>((static_cast<std::uint64_t>(numer) >> (8 * i)) & 0xff));
            return numbering::FORMATUJNUMERDOKUMENTUIMT(g);
        }
        case Text::kmn:
            return numbering::FORMATUJNUMERKMN();
        case Text::srt:
            return numbering::FORMATUJNUMERDOKUMENTUSRT();
        case Text::wniosek:
            return numbering::FORMATUJNUMERWNIOSKU();
        case Text::delegacja:
            return numbering::FORMATUJNUMERDELEGACJI();
        case Text::upomnienie:
            return numbering::FORMATUJNUMERUPOMNIENIA();
        case Text::pik:
            return numbering::FORMATUJNUMERDOKUMENTUPIK();
        case Text::prolongata:
            return numbering::FORMATUJNUMERPROLONGATY();
    }
    return {};
}

// Who holds a marker: alive (or not to be told from alive), with its operator and computer.
struct Holder {
    bool alive = false;
    std::string op, computer;
};

Holder session_of(LONG id) {
    Holder h;
    // 0 settles that the session is dead and a negative result counts as alive. Just a positive
    // result leads to the second question, whether the process still runs.
    const LONG r = startup::SesjaAktywna(id, &h.op, 8, &h.computer, 40);
    // A row still open whose process is gone is a dead session; one that cannot be asked lives.
    h.alive = r != 0 && (r < 0 || startup::session_alive(id) != 0);
    return h;
}

// A 16-bit marker names every session whose id ends in those bits: any of them alive keeps it.
Holder holder_of(LONG marker, bool short_marker) {
    // Marker 0 means nobody holds the row; the default Holder is not alive.
    if (marker == 0) return {};
    if (!short_marker) return session_of(marker);
    // The stored value may be negative, so it is brought back to 0..65535 before the comparison:
    // -1 becomes 65535 and matches session 131071, whose remainder by 65536 is the same.
    const std::int64_t low = static_cast<std::uint16_t>(static_cast<std::int16_t>(marker));
    // The ids are gathered first and the view goes out of scope before session_of is asked about
    // them.
    std::vector<LONG> ids;
    {
        auto& t = db::thread_table<dict::SesjeRec>();
        // If the sessions cannot be read, the marker counts as held. The other choice would let a
        // second session in without knowing.
        if (db::open_table<dict::SesjeRec>() == nullptr) return Holder{true, {}, {}};
        db::View<dict::SesjeRec> v(t, 0);
        if (!v.set_filter("SES_Aktywna=0 AND SES_SesjaID % 65536=?", {db::Value(low)}) || !v.open())
            return Holder{true, {}, {}};
        while (v.next()) ids.push_back(t.rec.SES_SesjaID);
    }
    for (LONG id : ids)
        if (Holder h = session_of(id); h.alive) return h;
    return {};
}

// The form in which a session id is kept in the row. Session 40000 becomes -25536 in 16 bits and
// 70000 becomes 4464, so ids must pass through here before they are written or compared.
LONG stored_marker(bool short_marker, LONG session) {
    return short_marker ? static_cast<std::int16_t>(static_cast<std::uint16_t>(session & 0xffff))
                        : session;
}

// The marker now stored in the row; nullopt when it cannot be read.
std::optional<LONG> marker_now(const Entry& e, const RowKey& key) {
    // Asks by SQL and not through the buffer, so the row that set() is working with stays as it
    // was read.
    const auto& k = kind_of(e);
    std::vector<db::Param> params;
    for (const auto& v : key.params) params.push_back(std::get<std::int64_t>(v));
    auto v = db::query_value("SELECT " + std::string(k.marker) + " FROM YEB." +
                                 std::string(k.table) + " WHERE " + key.where,
                             params);
    if (!v) return std::nullopt;
    return static_cast<LONG>(db::value_integer(*v));
}

// Writes `to` over the marker while it still is `from` (or, `any`, whatever it is): 1 written,
// 0 the marker had changed, -1 the write failed.
int write_marker(const Entry& e, const RowKey& key, LONG to, LONG from, bool any) {
    const auto& k = kind_of(e);
    const std::string m(k.marker);
    std::string sql = "UPDATE YEB." + std::string(k.table) + " SET " + m + "=? WHERE " + key.where;
    // The order follows the placeholders: the new marker, then the key, then the expected marker
    // if there is one.
    std::vector<db::Param> params{to};
    for (const auto& v : key.params) params.push_back(std::get<std::int64_t>(v));
    if (!any) {
        // Makes test and write a single statement, so no other session can slip in between them.
        sql += " AND " + m + "=?";
        params.push_back(from);
    }
    std::int64_t rows = 0;
    if (db::EXECSQL_ROWS(sql, rows, params) != 0) return -1;
    // With `any` there is no expected marker, so 0 then means that the key matched no single row.
    return rows == 1 ? 1 : 0;
}

// The state of one USTAWAKTYWNY call. set() and clear() end the transaction themselves when they
// fail, so run() merely returns after a false from them and commits after a true.
class Call {
  public:
    Call(SHORT kind, LONG tryb, bool messages, LONG* prev)
        : kind_(kind), tryb_(tryb), messages_(messages), prev_(prev) {
        std::tie(e_, n_) = entry_of(kind);
        // The marker column of this table holds 16 bits; the flag switches holder_of and
        // stored_marker to that form.
        short_ = std::string_view(e_->table) == "ProdRekomendacje";
        me_ = shared::Grupa_konfiguracji::read([](const auto& g) { return g.SesjaId; });
    }

    bool run(const std::optional<std::string>& gid) {
        // The tables of all entries are opened, not just the one needed, and before the
        // transaction starts. One that cannot be opened ends the call with nothing to roll back.
        for (const Entry& t : kEntries)
            if (!t.buf().open()) return false;
        if (!kTradeAlias.buf().open() || !kLinked.buf().open()) return false;
        auto& tm = db::transactions();
        // The number makes the transaction's name depend on the table: UstawAktywny1 for MagNag,
        // UstawAktywny2 for TwrCenyNag.
        if (!tm.start("UstawAktywny" + std::to_string(n_))) {
            if (messages_) msg::STANDARDWARNING(34, e_->table, "Update");
            return false;
        }
        Buffer& b = e_->buf();
        const auto& k = kind_of(*e_);
        RowKey key;
        LONG caller_marker = 0;
        if (!gid) {
            // Without an identifier the caller's row is in the buffer, perhaps with unsaved
            // changes. It is copied aside before read() overwrites it, and its marker and key are
            // taken from it while it is still there.
            b.keep();
            caller_marker = static_cast<LONG>(b.number(k.marker));
            key = key_of(*e_, gid_of_buffer(*e_, b));
        } else {
            b.clear();
            key = key_of(*e_, *gid);
        }
        if (!b.read(key.where, key.params)) {
            msg::GLOBALERRORS().SETERRORS();
            tm.rollback();
            if (messages_) msg::YEBERR(120, e_->table, key.shown, "UstawAktywny-1");
            return false;
        }
        // With an identifier the caller had no row of its own, so the row just read is the one to
        // keep.
        if (gid) b.keep();
        const LONG marker = static_cast<LONG>(b.number(k.marker));
        // A trade header that somebody changed since the caller read it is not the caller's to
        // edit.
        if (!gid && tryb_ != 0 && e_ == &kEntries[kTrade - 1] && !b.kept_is_stored()) {
            // Here the buffer holds the stored row, so the message shows its present number. The
            // session named is the one from the caller's older copy, if it still lives.
            const std::string text = text_of(*e_, b, kind_);
            tm.rollback();
            refuse(text, holder_of(caller_marker, false));
            return false;
        }
        // Modes 0 and -2 remove the marker. The others go to set(), which for the remaining
        // negative modes tests without writing.
        const bool ok = tryb_ == 0 || tryb_ == -2 ? clear(key, marker) : set(key, marker, b);
        if (!ok) return false;
        tm.commit();
        // Runs after the commit, so the buffer never shows a marker that was not stored. The
        // setting modes write the new marker over the kept one, which keeps the caller's row in
        // step with the table.
        b.put_back(tryb_ > 0 ? std::optional<LONG>(stored_marker(short_, me_)) : std::nullopt);
        return true;
    }

  private:
    // An entry that has a kind_name, such as "Konto" for Konta, uses message 30572, which takes
    // that name as well. With messages switched off the refusal is silent and just the result
    // tells.
    void refuse(const std::string& text, const Holder& h) const {
        if (!messages_) return;
        if (*e_->kind_name != '\0')
            msg::YEBERR(30572, e_->kind_name, text, h.op, h.computer);
        else
            msg::YEBERR(2001, text, h.op, h.computer);
    }
    // Returns false in each case, which lets callers write `ok || fail_write(key)`. The message
    // depends on the mode: the setting modes name table and row, the others use 2003.
    bool fail_write(const RowKey& key) const {
        msg::GLOBALERRORS().SETERRORS();
        db::transactions().rollback();
        if (!messages_) return false;
        if (tryb_ > 0)
            msg::YEBERR(120, e_->table, key.shown, "UstawAktywny-2");
        else
            msg::YEBERR(2003);
        return false;
    }

    // The linked document of a trade header of kinds 1497, 2009 and 2013, read into its buffer.
    std::optional<RowKey> linked(const Buffer& b) const {
        // A link is followed for trade headers alone, under either buffer, and for three kinds of
        // them. A link type of 0 means that no document is linked.
        if (e_ != &kEntries[kTrade - 1] && e_ != &kTradeAlias) return std::nullopt;
        const auto k = static_cast<SHORT>(b.number("TrN_GIDTyp"));
        if (k != 1497 && k != 2009 && k != 2013) return std::nullopt;
        const TGID g{
            static_cast<SHORT>(b.number("TrN_SpiTyp")), static_cast<LONG>(b.number("TrN_SpiFirma")),
            static_cast<LONG>(b.number("TrN_SpiNumer")), static_cast<SHORT>(b.number("TrN_SpiLp"))};
        if (g.GIDTyp == 0) return std::nullopt;
        return key_of(kLinked, g.to_string());
    }

    bool clear(const RowKey& key, LONG marker) {
        Buffer& b = e_->buf();
        // Nothing to remove counts as success, in the forced mode too, and leaves before a linked
        // document is looked at.
        if (marker == 0) return true;
        const bool forced = tryb_ == -2;
        // The own marker is removed without asking about sessions, and -2 removes whatever is
        // there. The own id is compared in its stored form, since a 16-bit column would never
        // equal a longer id.
        if (!forced && marker != stored_marker(short_, me_)) {
            // Another session's marker stays while that session lives.
            if (const Holder h = holder_of(marker, short_); h.alive) {
                const std::string text = text_of(*e_, b, kind_);
                db::transactions().rollback();
                refuse(text, h);
                return false;
            }
        }
        // The counterpart of mode 2 in set(): the linked document is released too. A linked marker
        // that is already 0 is not written again, and a linked row that cannot be read fails the
        // whole call.
        if (forced) {
            if (auto lk = linked(b)) {
                Buffer& l = kLinked.buf();
                if (!l.read(lk->where, lk->params) ||
                    (l.number("TrN_Aktywny") != 0 && write_marker(kLinked, *lk, 0, 0, true) != 1))
                    return fail_write(key);
            }
        }
        // Unless forced, the write holds just while the marker is the one read above. If it
        // changed since, nothing is overwritten and the call fails.
        return write_marker(*e_, key, 0, marker, forced) == 1 || fail_write(key);
    }

    bool set(const RowKey& key, LONG marker, Buffer& b) {
        // Built before anything else because the retries below may need it later, after the marker
        // has changed.
        const std::string text = text_of(*e_, b, kind_);
        Holder h = holder_of(marker, short_);
        // The holder is not compared with the calling session, so a live session that already
        // holds the marker is refused as well when it asks again.
        if (h.alive) {
            db::transactions().rollback();
            refuse(text, h);
            return false;
        }
        // The remaining negative modes, such as -1, end here: they report that no live session
        // holds the row and write nothing.
        if (tryb_ < 0) return true;
        // Mode 2 marks the linked document first. Both writes share one transaction, so a later
        // failure on the header also takes back the linked marker.
        if (tryb_ == 2) {
            if (auto lk = linked(b)) {
                Buffer& l = kLinked.buf();
                if (!l.read(lk->where, lk->params)) return fail_write(key);
                const LONG lm = static_cast<LONG>(l.number("TrN_Aktywny"));
                if (Holder lh = holder_of(lm, false); lh.alive) {
                    const std::string lt = text_of(kLinked, l, kind_);
                    db::transactions().rollback();
                    refuse(lt, lh);
                    return false;
                }
                // Written on condition that the linked marker is still the one judged. Here a
                // change fails the call at once, with no further try.
                if (write_marker(kLinked, *lk, me_, lm, false) != 1) return fail_write(key);
                // The linked row stays in its buffer with the new marker in it, matching what was
                // stored.
                l.keep();
                l.put_back(me_);
            }
        }
        if (e_->prev && prev_ != nullptr) *prev_ = marker;  // not alive here: 0 or a stale session
        const LONG mine = stored_marker(short_, me_);
        // One write that holds only while the marker is as judged: a session that took it
        // meanwhile makes it fail, and is named.
        for (int tries = 0; tries < 5; ++tries) {
            const int w = write_marker(*e_, key, mine, marker, false);
            if (w == 1) return true;
            if (w < 0) return fail_write(key);
            // No row was written, so the marker changed after it was judged. If 0 was read and
            // another session stored 812 meanwhile, a live 812 is refused by name, while a dead
            // 812 becomes the expected value of the next try.
            const std::optional<LONG> now = marker_now(*e_, key);
            if (!now) return fail_write(key);
            h = holder_of(*now, short_);
            if (h.alive) {
                db::transactions().rollback();
                refuse(text, h);
                return false;
            }
            marker = *now;
            // Keeps the reported session equal to the marker that the next try would replace.
            if (e_->prev && prev_ != nullptr) *prev_ = marker;
        }
        // Five changes in a row end the attempt as a failed write, so the loop cannot run on
        // without end.
        return fail_write(key);
    }

    SHORT kind_;
    // 0 removes the own or a dead session's marker, -2 removes it whoever holds it, other negative
    // values just test, 2 marks the header and its linked document, and other positive values mark
    // the header alone.
    LONG tryb_;
    bool messages_;
    // May be null. It is written for entries with `prev` set, and stays untouched when the row
    // turns out to be held.
    LONG* prev_;
    const Entry* e_ = nullptr;
    std::size_t n_ = 0;
    bool short_ = false;
    LONG me_ = 0;
};

}  // namespace

// The numbering reads the number kinds of document kinds from here (it cannot include them).
const bool kNumberKindsGiven = (numbering::set_number_kind_source(&KONWERTUJTYPDOKUMENTU), true);

// The name follows the entry, so a negative trade kind gives "TraNagAlias" and not the name of the
// real table.
std::string marker_table_of(SHORT kind) {
    return entry_of(kind).first->table;
}

// 1 means marked, released or found free, depending on the mode; 0 covers a refusal as well as an
// error. Without `gid` the row in the thread's buffer is meant, so the caller must have read it
// before the call.
BYTE USTAWAKTYWNY(SHORT GIDTyp, LONG tryb, BYTE komunikaty, std::optional<std::string> gid,
                  LONG* poprzedniaSesja) {
    frame::ProcedureFrame f("UstawAktywny");
    if (!f) return 0;
    Call c(GIDTyp, tryb, komunikaty != 0, poprzedniaSesja);
    return c.run(gid) ? 1 : 0;
}

}  // namespace yeb::docdefs

YEB_PROC_EXPORT("USTAWAKTYWNY@FSLUCOSBPL", yeb::docdefs::USTAWAKTYWNY)
