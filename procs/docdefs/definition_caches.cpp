/*
 * Keeps in memory what the database says about document definitions: their settings, series,
 * warehouses, contractor kinds and SAD amounts. Loaders read the tables into local vectors and
 * swap them into one shared cache under a mutex; finders and copiers hand out copies taken under
 * the same mutex. Settings live in a packed byte block whose layout comes from a field table, and
 * setting_text and set_setting turn fields into text and back. Loaders and releases are also
 * hooked to the process-wide queue objects at static initialisation. Lookups find nothing until a
 * loader or one of the set_ functions has filled the cache.
 */
#include "procs/docdefs/definition_caches.hpp"

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <mutex>
#include <set>

#include "platform/db/connection.hpp"
#include "platform/db/session.hpp"
#include "platform/ext/global_queues.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/polish.hpp"
#include "procs/docdefs/kind_maps.hpp"

namespace yeb::docdefs {
namespace {

using F = SettingField::Type;

// The block's settings in order; the offsets are laid down once below.
SettingField g_fields[] = {
    {"WALUTA", F::cstring, 4}, {"SERIADOMYSLNA", F::cstring, 6}, {"SERIAKOREKTY", F::cstring, 6},
    {"NETTOBRUTTO", F::cstring, 2}, {"KURSLP", F::i16, 2}, {"RABATODWARTKSIEG", F::u8, 1},
    {"PLATNOSCI", F::u8, 1}, {"REZERWACJE", F::u8, 1}, {"REZERWUJZASOBY", F::u8, 1},
    {"UWZGLEDNIAJREZERWACJE", F::u8, 1}, {"CHRONOLOGIAREZERWACJI", F::u8, 1},
    {"JEDENMAGAZYN", F::u8, 1}, {"ILOSCXCENA", F::u8, 1}, {"PLTDATA", F::i32, 4},
    {"REZDATAAKT", F::i32, 4}, {"REZDATAWAZNOSCI", F::i32, 4}, {"DATAREALIZACJI", F::i32, 4},
    {"ZAMPRZELICZWART", F::u8, 1}, {"REALIZUJWCALOSCI", F::u8, 1}, {"PRECYZJACENY", F::u8, 1},
    {"AKTUALIZUJCENYZAK", F::u8, 1}, {"MAGPREFEROWANE", F::u8, 1}, {"AUTOPOTWIERDZANIE", F::u8, 1},
    {"AUTOMAGAZYNOWE", F::u8, 1}, {"ZATWPRAWO", F::u8, 1}, {"POPRZEDNIETRNPRAWO", F::u8, 1},
    {"POPRZEDNIEZANPRAWO", F::u8, 1}, {"KNTLIMITPRAWO", F::u8, 1}, {"CENYRABATYPRAWO", F::u8, 1},
    {"AUTOMATYCZNEKOMPENSATY", F::u8, 1}, {"PRODUKTODSKLADNIKOW", F::u8, 1},
    {"PROSTAAVISTA", F::u8, 1}, {"TYLKOKRAJ", F::u8, 1}, {"ZLCCENANAPW", F::u8, 1},
    {"ZLCPRZEZDOKMAG", F::u8, 1}, {"NIESPRZEDAWAJPONIZEJMARZY", F::u8, 1}, {"ANULPRAWO", F::u8, 1},
    {"KOSZTUSLUGI", F::u8, 1}, {"MAGZGID", F::string, 12}, {"MAGDGID", F::string, 12},
    {"MAGKORGID", F::string, 12}, {"SERGID", F::string, 12}, {"SERKORGID", F::string, 12},
    {"SERPGID", F::string, 12}, {"WYSZUKIWANIEWLASCICIELA", F::u8, 1},
    {"JEDENSKLADNIKROBOCIZNA", F::u8, 1}, {"PRZEPISUJOPISZLECENIA", F::u8, 1},
    {"AUTOKAUCJE", F::u8, 1}, {"OBSLUGASAD", F::u8, 1}, {"AUTOWYPOSAZENIE", F::u8, 1},
    {"AKTUALIZUJCENYSPR", F::u8, 1}, {"LACZPOZYCJEMAG", F::u8, 1}, {"MAGDORGID", F::string, 12},
    {"MAGREMGID", F::string, 12}, {"MAGPORGID", F::string, 12}, {"GRUPOWANIEKK", F::u8, 1},
    {"KOSZTUSTALONY", F::u8, 1}, {"CENABAZOWA", F::i16, 2}, {"ZGODNAWALUTA", F::u8, 1},
    {"POWIELANIEPOZYCJI", F::u8, 1}, {"PROWIZJATAXFREE", F::dec52, 3},
    {"PRZELICZAJAKTUALIZOWANECENY", F::u8, 1}, {"GENERUJZAPISWTERMINARZU", F::u8, 1},
    {"PRZYDZIELDOREZERWACJI", F::u8, 1}, {"STOPKAWYDRUKU", F::i32, 4},
    {"AUTOMATYCZNEMMP", F::u8, 1}, {"PODZIALPZI", F::u8, 1}, {"POMINKOSZTZ", F::u8, 1},
    {"POMINKOSZTK", F::u8, 1}, {"POMINCLO", F::u8, 1}, {"POMINAKCYZE", F::u8, 1},
    {"KURSDLADOSTAWY", F::u8, 1}, {"TYPROZBICIAKWOT", F::u8, 1}, {"AUTOWYDRUK", F::u8, 1},
    {"AUTOWYDRUKPYTAJ", F::u8, 1}, {"AUTOWYDRUKPYTAJZAPIS", F::u8, 1}, {"PODGLPRAWO", F::u8, 1},
    {"SCZGID", F::string, 12}, {"ZRODLOTOWAROW", F::u8, 1}, {"VATEKSPORTOWY", F::u8, 1},
    {"SCHGID", F::string, 12}, {"DZIENNIK", F::cstring, 6},
    {"DZIENNIKOKRESLONYWSCHEMACIE", F::i16, 2}, {"ZEROWEWARTOSCI", F::u8, 1},
    {"LIMITUWZGLDOKBEZPLAT", F::u8, 1}, {"LIMITUWZGLZAM", F::u8, 1}, {"KNTTYP", F::i16, 2},
    {"KNTNUMER", F::i32, 4}, {"PLANDOSTEPNEMETODY", F::i32, 4}, {"PLANDOMYSLNE", F::u8, 1},
    {"PRZEPLANDOMYSLNE", F::u8, 1}, {"PLANZGRUBNE", F::u8, 1}, {"AUTOPRZEPLANUJNIZSZE", F::u8, 1},
    {"PLANROZPOCZNIJOD", F::i32, 4}, {"PLANCZASTRWANIA", F::i32, 4},
    {"PLANCZASTRWANIAJEDN", F::u8, 1}, {"AKTUALIZUJPOKNT", F::u8, 1},
    {"AKTUALIZUJPODATY", F::u8, 1}, {"AKTUALIZUJPOSPDOST", F::u8, 1},
    {"AKTUALIZUJPOWLASCICIELU", F::u8, 1}, {"AKTUALIZUJPOPLATNOSC", F::u8, 1},
    {"AKTUALIZUJPOMAGAZYNIE", F::u8, 1}, {"UJECIEJEDNOT", F::u8, 1}, {"UJECIEDWUT", F::u8, 1},
    {"REKLUWZGLEDNIAJMAG", F::u8, 1}, {"RODZAJDATYKURSU", F::u8, 1}, {"ILEDNIKURS", F::i16, 2},
    {"KNTOGOLNE", F::u8, 1}, {"ZMIANADATELEM", F::u8, 1}, {"REZERWACJENIEPOTW", F::u8, 1},
    {"NUMERANULOWANEGO", F::u8, 1}, {"PRZYDZIALRECZNY", F::u8, 1},
    {"LIMITUWZGLSALDOKNTGLOWNEGO", F::u8, 1}, {"WIAZANIEZAMOWIEN", F::u8, 1},
    {"PRZYWRACAJREZERWACJE", F::u8, 1}, {"KONTROLUJILOSCIPRZYGENZAM", F::u8, 1},
    {"LACZPOZYCJEWPRODUKCJI", F::u8, 1}, {"GENERUJZATWPRZYZAMYKANIUZP", F::u8, 1},
    {"STOSUJPROMOCJEPAKIETOWE", F::u8, 1}, {"ANULPRAWOZPOTWPARAM", F::u8, 1},
    {"DOKPRZYJECIAPODOKWYDANIA", F::u8, 1}, {"GENEROWANIEDOKFWS", F::u8, 1},
    {"GENEROWANIEDOKFWZ", F::u8, 1}, {"GENEROWANIEZAMOWIENIA", F::u8, 1},
    {"REALIZACJABEZEDYCJI", F::u8, 1}, {"POZWNAPODMDOSTAW", F::u8, 1},
    {"POZWNAZMIANEPOLOZENIA", F::u8, 1}, {"POZWNAKORPOLOZENIA", F::u8, 1},
    {"POZWNAREALILWIEKSZEJNIZZLEC", F::u8, 1}, {"PANELPOMOCNICZY", F::i32, 4},
    {"ZATWBEZDANYCHKNT", F::u8, 1}, {"EDYCJAPOURUCHPROD", F::u8, 1},
    {"DATAZMAGAZYNOWEGO", F::u8, 1}, {"DATAZMAGAZYNOWEGOTYP", F::u8, 1},
    {"DATANASPINACZU", F::u8, 1}, {"WYMAGAJZGODNEJJEDNOSTKI", F::u8, 1},
    {"PPLSKLADNIKIMPS", F::i32, 4}, {"PPLSPOSOBPRZELICZENIA", F::u8, 1},
    {"PPLPRODUKTYZDEFTECHNOLOGIA", F::u8, 1}, {"PLANPRODUKCJIOKRESPLANISTYCZNYOD", F::i32, 4},
    {"PLANPRODUKCJIOKRESPLANISTYCZNYCZASTRWANIA", F::i32, 4},
    {"PLANPRODUKCJIOKRESPLANISTYCZNYCZASTRWJEDN", F::u8, 1}, {"PPLILOSCOGOLNIEDOSTEPNA", F::u8, 1},
    {"PPLILOSCWDRODZE", F::u8, 1}, {"PODMIANAMATERIALOW", F::u8, 1},
    {"PRODPRZYOTWOKNAZAWIJAJDRZEWOOPERACJI", F::u8, 1}, {"TYPCENYNABYCIA", F::u8, 1},
    {"AUTOGENEROWANIEDOKKDZ", F::u8, 1}, {"DOZWOLONYOPISDOKWBUFORZE", F::u8, 1},
    {"OKRESPLANISTYCZNYZPP", F::u8, 1}, {"OKRESPLANISTYCZNYILOSCOKRESOW", F::u8, 1},
    {"DATAOPERACJIKDZ", F::u8, 1}, {"PPLDOPRODUKCJIPODST", F::u8, 1},
    {"PPLDOZAMOWIENIAPODST", F::u8, 1}, {"PPLOPTYMALIZACJADOPRODUKCJI", F::u8, 1},
    {"PPLOPTYMALIZACJADOZAMOWIENIA", F::u8, 1}, {"PPLUWZGLEDNIJBOM", F::u8, 1},
    {"REALIZACJAURUCHAMIAJ", F::u8, 1}, {"REALIZACJAREJESTRUJ", F::u8, 1},
    {"REALIZACJAWGPLANU", F::u8, 1}, {"MODYFIKACJAKWOTVATAVISTA", F::u8, 1},
    {"DATAPROMOCJIRODZAJ", F::u8, 1}, {"WSTECZODDATYRZ", F::u8, 1},
    {"CZASPOMNIEJSZENIADATY", F::i32, 4}, {"WSTECZODDATYUSTALONEJ", F::u8, 1},
    {"CZASPOMNIEJSZENIADATYUSTALONEJ", F::i32, 4}, {"REZZASTYLKOAKTYWNE", F::u8, 1},
    {"PRZEPANULOWANIE", F::i32, 4}, {"PRZEPKORYGOWANIE", F::i32, 4}, {"PRZEPZAMYKANIE", F::i32, 4},
    {"ODLICZANIEFAZAL", F::u8, 1}, {"PRZESUNOPERACJEPOREALIZACJI", F::u8, 1},
    {"PRZESUNNAZWOLNIONYCH", F::u8, 1}, {"USUNNIESPAROWANE", F::u8, 1},
    {"PPLPRZELICZAJPOTWIERDZONY", F::u8, 1}, {"OSOBNEELEMENTYDOSTAWZDP", F::u8, 1},
    {"SPICENAWARTOSC", F::u8, 1}, {"SPIZGODNOSCKNT", F::u8, 1}, {"SPIZGODNOSCKURSU", F::u8, 1},
    {"SPIKORYGUJ", F::u8, 1}, {"SPIKONTROLAMARZY", F::u8, 1}, {"SPICENAMARZA", F::i16, 2},
    {"BSTPOMINPOWIAZANE", F::u8, 1}, {"CENTRUM", F::u8, 1}, {"LOKALIZACJA", F::u8, 1},
    {"KATEGORIAFIN", F::u8, 1}, {"KONTRAHENTDOC", F::u8, 1}, {"PROJEKT", F::u8, 1},
    {"RODZAJKATEGORII", F::u8, 1}, {"RODZAJKATEGORIIKW", F::i32, 4}, {"EDYCJAKATEGORII", F::u8, 1},
    {"PUSTALISTA", F::u8, 1}, {"DATAKSIEGOWANIA", F::u8, 1}, {"SCHTYP", F::i16, 2},
    {"SCHNUMER", F::i32, 4}, {"NALICZAJPUNKTYLOJAL", F::u8, 1}, {"WYMIARYZRODZICA", F::u8, 1},
    {"OPISZRODZICA", F::u8, 1}, {"DOSTEPDOWZORCOW", F::u8, 1}, {"NIEKSIEGOWAC", F::u8, 1},
    {"BLOKADAZATWZNIEZGODNYMNIP", F::u8, 1}, {"GENERUJRWPODCZASREALIZACJI", F::u8, 1},
    {"GENERUJPWPODCZASREALIZACJI", F::u8, 1}, {"ELEMENTYNAKOREKTACH", F::u8, 1},
    {"GENERUJZLECENIAPRZYPLANOWANIU", F::u8, 1}, {"GENERUJJEDNNAWIELEMAG", F::u8, 1},
    {"ILOSCELEMKOR", F::i16, 2}, {"DOSTEPDOWZORCOWANALITPODRZ", F::u8, 1},
    {"ZEROWAILOSCREALIZACJI", F::u8, 1}, {"POLACZOPERACJETPZPOLPROD", F::u8, 1},
    {"GENERUJFAKTAVISTAEBC", F::u8, 1}, {"SPINIEKSIEGUJSPIETE", F::u8, 1},
};

// Each field starts where the one before it ends, with no alignment gaps: WALUTA at 0,
// SERIADOMYSLNA at 4, SERIAKOREKTY at 10, NETTOBRUTTO at 16. Inserting, removing or resizing an
// entry therefore moves every field after it, and the sizes must still add up to kSettingsSize.
const bool g_laid_out = [] {
    unsigned at = 0;
    for (auto& f : g_fields) {
        f.offset = at;
        at += f.size;
    }
    return at == kSettingsSize;
}();

// Builds the value byte by byte, low byte first, so neither the machine's byte order nor the
// field's alignment matters. Bytes 2C 01 give 300. The final cast restores the sign: FF FF read as
// a 16-bit value is -1.
template <class T>
T get_le(const SettingsBlock& b, unsigned at) {
    std::uint64_t v = 0;
    for (unsigned i = 0; i < sizeof(T); ++i) v |= std::uint64_t(b[at + i]) << (8 * i);
    return static_cast<T>(v);
}
// Mirror of get_le. A negative value is sign-extended to 64 bits first, and the low bytes that are
// kept still form its two's complement: -2 as a 16-bit value is stored as FE FF.
template <class T>
void put_le(SettingsBlock& b, unsigned at, T v) {
    auto u = static_cast<std::uint64_t>(v);
    for (unsigned i = 0; i < sizeof(T); ++i) b[at + i] = static_cast<std::uint8_t>(u >> (8 * i));
}

// Accepts a whole decimal number with blanks around it. The range of the target field is not
// checked here; set_setting does that after the call.
bool parse_int(std::string_view s, std::int64_t& out) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    // Empty or blank text counts as zero, so a blank stored value sets a numeric field to 0 and is
    // not refused.
    if (s.empty()) {
        out = 0;
        return true;
    }
    // The second half of the test demands that the whole text was used, so "12a" and "1 2" fail. A
    // number too big for 64 bits fails through the error code, and a leading plus sign is not
    // accepted by from_chars.
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Identifiers sit in the block in the raw byte form of TGID, so they are copied out and decoded by
// that type, not with get_le.
shared::TGID gid_at(const SettingsBlock& b, unsigned at) {
    shared::TGID::Bytes raw{};
    std::copy_n(b.begin() + at, raw.size(), raw.begin());
    return shared::TGID::from_bytes(raw);
}

// Guards everything in Caches. It is not recursive, so a function that holds it must not call a
// finder, a copier, mark or size_of, which lock it themselves.
std::mutex g_mu;
// The flags record whether the last read of a group succeeded, which an empty vector cannot tell.
// The definitions flag also stands for series and warehouses, since the same loader fills them;
// series_read and warehouses_read belong to the assignment lists.
struct Caches {
    bool definitions_read = false, series_read = false, warehouses_read = false;
    std::vector<DefinitionEntry> definitions;
    std::vector<AssignedObject> warehouses_of_definitions, series_of_definitions;
    std::vector<SeriesEntry> series;
    std::vector<WarehouseEntry> warehouses;
    std::vector<ContractorKindAssignment> contractor_kind_assignments;
    std::vector<ContractorKind> contractor_kinds;
    std::vector<SadAmountAssignment> sad_assignments;
    std::vector<SadAmountDefinition> sad_amounts;
};
// A local static is built on first use, so the cache exists whenever it is first asked for, even
// during static initialisation. Callers must hold g_mu while they use the reference.
Caches& caches() {
    static Caches c;
    return c;
}

// Runs `sql` and hands every row to `row`; false when the statement fails.
bool each_row(db::Connection& c, std::string_view sql, const std::function<void(db::Statement&)>& row) {
    // The statement is only borrowed from the connection: it is reset after the last row and not
    // deleted here.
    db::Statement* st = c.prepare(sql);
    if (st == nullptr || !st->execute({})) return false;
    while (st->next_row()) row(*st);
    st->reset();
    return true;
}

LONG i32(db::Statement& st, int c) { return static_cast<LONG>(st.get_int(c)); }
std::string txt(db::Statement& st, int c) { return std::string(text::clip(st.get_text(c))); }

// Groups the flat rows into one object per number. A new object starts when the number differs
// from the last one, so the query must sort by its first column: rows (5,1,9), (5,2,9), (7,1,9)
// give object 5 with two pairs and object 7 with one. Unsorted rows would split an object into
// several.
bool load_assignments(std::string_view sql, std::vector<AssignedObject>& out) {
    db::Lease l;
    if (!l) return false;
    std::vector<AssignedObject> rows;
    if (!each_row(*l.get(), sql, [&](db::Statement& st) {
            const LONG number = i32(st, 0);
            if (rows.empty() || rows.back().number != number) rows.push_back({number, {}});
            rows.back().assignments.push_back({i32(st, 1), i32(st, 2)});
        }))
        return false;
    // The output is touched only after a complete read, so on failure the caller's vector stays as
    // it was.
    out = std::move(rows);
    return true;
}

// The cache groups as the process-wide queue objects that the start sequence loads and
// frees: each object's loader fills its group, its free releases it.
void install(const char* queue, bool (*load)(), void (*release)(), std::size_t (*count)()) {
    ext::GlobalQueue* q = ext::global_queue(queue);
    // A queue name that is not known is passed over, and the cache group can still be loaded by
    // calling its loader directly.
    if (q == nullptr) return;
    q->set_loader([load, count](std::vector<std::string>& rows) {
        // The queue object receives blank rows, as many as the cache group has entries; the data
        // itself stays in Caches. When the load fails the rows are left alone. The count is taken
        // after load has returned, because both of them lock g_mu.
        if (load()) rows.assign(count(), std::string());
    });
    q->set_on_free(release);
}

// The member pointer picks the vector to count, so one template serves all four queue objects.
template <class V>
std::size_t size_of(V Caches::*m) {
    std::lock_guard l(g_mu);
    return (caches().*m).size();
}

// Runs once during static initialisation and only registers the functions; nothing is read from
// the database until a queue object calls its loader.
const bool g_installed = [] {
    install("OG_ADM_QMAGAZYNYDOKUMENTOW", &load_definition_warehouses, &release_definition_warehouses,
            [] { return size_of(&Caches::warehouses_of_definitions); });
    install("OG_ADM_QSERIEDOKUMENTOW", &load_definition_series, &release_definition_series,
            [] { return size_of(&Caches::series_of_definitions); });
    // One loader fills both the contractor kinds and the SAD amounts, so freeing this queue has to
    // release both groups. Its row count reflects the contractor kind assignments alone.
    install("OG_ADM_QRODZAJEKNTDOKUMENTOW", &load_contractor_kinds,
            [] {
                release_contractor_kinds();
                release_sad_amounts();
            },
            [] { return size_of(&Caches::contractor_kind_assignments); });
    // This loader also brings in the series and warehouses, but the queue's row count is that of
    // the definitions.
    install("OG_ADM_QDEFINICJEDOKUMENTOW", &load_definitions, &release_definitions,
            [] { return size_of(&Caches::definitions); });
    return true;
}();

}  // namespace

// Writes the four parts in the order type, company, number, position, separated by colons;
// set_setting reads identifiers back in this same form.
std::string gid_text(const shared::TGID& g) {
    return std::to_string(g.GIDTyp) + ":" + std::to_string(g.GIDFirma) + ":" + std::to_string(g.GIDNumer) + ":" +
           std::to_string(g.GIDLp);
}

// Tells a binary identifier from plain text of the same storage type. The name decides together
// with the width: MAGZGID, 12 bytes wide, is one. A new 12-byte text field whose name ends in GID
// would be read and written as an identifier too.
bool SettingField::is_gid() const {
    return type == Type::string && size == 12 && name.size() >= 3 &&
           name.substr(name.size() - 3) == "GID";
}

// The span refers to the static table, so it and pointers to its entries stay valid for the life
// of the program.
std::span<const SettingField> settings_fields() {
    (void)g_laid_out;
    return g_fields;
}

std::size_t settings_count() { return std::size(g_fields); }

// The comparison is exact and the table holds capital letters, so the caller must convert the name
// first, as load_definitions does. Returns null for an unknown name.
const SettingField* find_setting(std::string_view upper_name) {
    for (const auto& f : settings_fields())
        if (f.name == upper_name) return &f;
    return nullptr;
}

std::string setting_label(const SettingField& f) {
    return "G_ADM_QDEFINICJEDOKUMENTOW:" + std::string(f.name);
}

// Gives a field as text in the form set_setting accepts. The block and the field must belong
// together, since the offset is used without a range check.
std::string setting_text(const SettingsBlock& b, const SettingField& f) {
    switch (f.type) {
        case F::cstring: {
            std::string s;
            // Stops at the first zero byte or at the field's width, so a field filled to the end
            // without a terminator does not run into the next one.
            for (unsigned i = 0; i < f.size && b[f.offset + i] != 0; ++i)
                s.push_back(static_cast<char>(b[f.offset + i]));
            return s;
        }
        case F::string: {
            if (f.is_gid()) return gid_text(gid_at(b, f.offset));
            std::string s(reinterpret_cast<const char*>(b.data() + f.offset), f.size);
            return std::string(text::clip(s));
        }
        case F::i16: return std::to_string(get_le<std::int16_t>(b, f.offset));
        case F::i32: return std::to_string(get_le<std::int32_t>(b, f.offset));
        case F::u8: return std::to_string(b[f.offset]);
        case F::dec52: {
            // Packed decimal: a sign nibble (0xD negative), then five digits, two of them
            // after the point.
            const unsigned sign = b[f.offset] >> 4;
            // The first byte holds the sign and one digit, the other two hold two digits each.
            // Bytes D0 12 50 give the digits 0, 1, 2, 5, 0.
            int digits[5] = {b[f.offset] & 15, b[f.offset + 1] >> 4, b[f.offset + 1] & 15,
                             b[f.offset + 2] >> 4, b[f.offset + 2] & 15};
            long v = 0;
            // The digits are gathered as hundredths, so D0 12 50 becomes 1250. A nibble above 9 is
            // not a decimal digit and counts as 0.
            for (int d : digits) v = v * 10 + (d > 9 ? 0 : d);
            // The fraction needs its leading zero put back: 1205 splits into 12 and 5 and must
            // read "12.05", not "12.5".
            std::string s = std::to_string(v / 100) + "." + (v % 100 < 10 ? "0" : "") +
                            std::to_string(v % 100);
            // The sign is written only for a value other than zero, so a negative zero reads as
            // "0.00".
            return (sign == 0xD && v != 0 ? "-" : "") + s;
        }
    }
    return {};
}

// Parses text into one field. Every check comes before the first write, so a false result leaves
// the block unchanged; load_definitions relies on this to keep a field's empty value when the
// stored text is bad.
bool set_setting(SettingsBlock& b, const SettingField& f, std::string_view t) {
    std::int64_t v = 0;
    switch (f.type) {
        case F::cstring:
            // One byte is kept for the terminating zero, so the 4-byte WALUTA takes at most three
            // characters. Longer text is refused, not cut.
            if (t.size() >= f.size) return false;
            // Clearing the whole field first ends the text with a zero and removes the tail of a
            // longer earlier value.
            std::fill_n(b.begin() + f.offset, f.size, 0);
            std::copy(t.begin(), t.end(), b.begin() + f.offset);
            return true;
        case F::string:
            if (f.is_gid()) {
                std::int64_t p[4] = {};
                std::size_t at = 0;
                for (int i = 0; i < 4; ++i) {
                    // The first three parts must end at a colon and the fourth takes the rest.
                    // "1:2:3" fails for want of a third colon, and "1:2:3:4:5" fails because "4:5"
                    // is not a number. An empty part counts as 0.
                    const std::size_t end = i < 3 ? t.find(':', at) : t.size();
                    if (end == std::string_view::npos || !parse_int(t.substr(at, end - at), p[i]))
                        return false;
                    at = end + 1;
                }
                // The first and last parts are 16-bit and the middle two 32-bit. They are checked
                // before the casts, which would otherwise silently change a value that does not
                // fit.
                if (p[0] < -32768 || p[0] > 32767 || p[3] < -32768 || p[3] > 32767 ||
                    p[1] < INT32_MIN || p[1] > INT32_MAX || p[2] < INT32_MIN || p[2] > INT32_MAX)
                    return false;
                const shared::TGID g{static_cast<SHORT>(p[0]), static_cast<LONG>(p[1]),
                                     static_cast<LONG>(p[2]), static_cast<SHORT>(p[3])};
                const auto raw = g.to_bytes();
                std::copy(raw.begin(), raw.end(), b.begin() + f.offset);
                return true;
            }
            // Unlike the zero-terminated kind, this text may fill its field completely; shorter
            // text is padded with spaces.
            if (t.size() > f.size) return false;
            std::fill_n(b.begin() + f.offset, f.size, ' ');
            std::copy(t.begin(), t.end(), b.begin() + f.offset);
            return true;
        case F::i16:
            if (!parse_int(t, v) || v < -32768 || v > 32767) return false;
            put_le<std::int16_t>(b, f.offset, static_cast<std::int16_t>(v));
            return true;
        case F::i32:
            if (!parse_int(t, v) || v < INT32_MIN || v > INT32_MAX) return false;
            put_le<std::int32_t>(b, f.offset, static_cast<std::int32_t>(v));
            return true;
        case F::u8:
            if (!parse_int(t, v) || v < 0 || v > 255) return false;
            b[f.offset] = static_cast<std::uint8_t>(v);
            return true;
        case F::dec52: {
            std::string_view s = t;
            while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
            while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
            // The minus is taken off before the number is split, so that it also counts when the
            // whole part is 0, as in "-0.50".
            const bool neg = !s.empty() && s.front() == '-';
            if (neg) s.remove_prefix(1);
            const std::size_t dot = s.find('.');
            std::string_view whole = s.substr(0, dot);
            std::string frac(dot == std::string_view::npos ? "" : s.substr(dot + 1));
            // Five digits are stored, so the limit is 999.99. Further decimals are refused rather
            // than rounded, even if they are zeros.
            if (frac.size() > 2 || whole.size() > 3) return false;
            while (frac.size() < 2) frac.push_back('0');
            std::int64_t w = 0, fr = 0;
            // An empty whole part counts as 0, so ".5" means 0.50. The sign is already gone by
            // now, so a part that still comes out negative is refused.
            if (!parse_int(whole, w) || !parse_int(frac, fr) || w < 0 || fr < 0) return false;
            const std::int64_t units = w * 100 + fr;
            int d[5];
            // Peels the digits off from the right: "12.5" has its fraction padded to "50", gives
            // 1250 units and then the digits 0, 1, 2, 5, 0.
            std::int64_t u = units;
            for (int i = 4; i >= 0; --i, u /= 10) d[i] = static_cast<int>(u % 10);
            // D marks a negative value and 0 any other, so -12.5 is stored as D0 12 50. Zero gets
            // no negative mark even when it was typed with a minus.
            b[f.offset] = static_cast<std::uint8_t>(((neg && units != 0) ? 0xD0 : 0) | d[0]);
            b[f.offset + 1] = static_cast<std::uint8_t>(d[1] << 4 | d[2]);
            b[f.offset + 2] = static_cast<std::uint8_t>(d[3] << 4 | d[4]);
            return true;
        }
    }
    return false;
}

// Node and kind must match within one pair; a node from one assignment and a kind from another do
// not count.
bool AssignedObject::assigned(LONG node, LONG kind) const {
    return std::any_of(assignments.begin(), assignments.end(),
                       [&](const Assignment& a) { return a.node == node && a.kind == kind; });
}

// Looks for this exact node and does not follow the inheritance flag to another one. The entry is
// returned as a copy because a reload may replace the vector as soon as the lock is gone.
std::optional<DefinitionEntry> find_definition(LONG kind, LONG node) {
    std::lock_guard l(g_mu);
    for (const auto& e : caches().definitions)
        if (e.GIDTyp == kind && e.FrsID == node) return e;
    return std::nullopt;
}

// Each generated function returns the vector by value, copied under the lock, so the caller can
// walk it without locking while a reload replaces the original. The cost is a full copy per call,
// so it should not be called inside a loop.
#define YEB_COPY(fn, member) \
    auto fn() -> decltype(Caches::member) { \
        std::lock_guard l(g_mu);           \
        return caches().member;            \
    }
YEB_COPY(copy_definition_warehouses, warehouses_of_definitions)
YEB_COPY(copy_definition_series, series_of_definitions)
YEB_COPY(copy_series, series)
YEB_COPY(copy_warehouses, warehouses)
YEB_COPY(copy_contractor_kind_assignments, contractor_kind_assignments)
YEB_COPY(copy_contractor_kinds, contractor_kinds)
YEB_COPY(copy_sad_assignments, sad_assignments)
#undef YEB_COPY

std::optional<SeriesEntry> find_series(const shared::TGID& gid) {
    std::lock_guard l(g_mu);
    for (const auto& e : caches().series)
        if (e.GGID == gid) return e;
    return std::nullopt;
}

std::optional<WarehouseEntry> find_warehouse(const shared::TGID& gid) {
    std::lock_guard l(g_mu);
    for (const auto& e : caches().warehouses)
        if (e.GID == gid) return e;
    return std::nullopt;
}

std::optional<SadAmountDefinition> find_sad_amount(LONG id) {
    std::lock_guard l(g_mu);
    for (const auto& e : caches().sad_amounts)
        if (e.id == id) return e;
    return std::nullopt;
}

// Answers under a single lock without copying the list. It gives false both when the warehouse is
// not assigned and when nothing was loaded; definition_warehouses_readable tells the two apart.
bool warehouse_assigned(LONG warehouse, LONG node, LONG kind) {
    std::lock_guard l(g_mu);
    for (const auto& w : caches().warehouses_of_definitions)
        if (w.number == warehouse && w.assigned(node, kind)) return true;
    return false;
}

// True after a successful read even if there were no rows. A failed reload turns it false but
// leaves the earlier rows in place, so lookups may still find entries while this says false.
bool definitions_readable() {
    std::lock_guard l(g_mu);
    return caches().definitions_read;
}

bool definition_series_readable() {
    std::lock_guard l(g_mu);
    return caches().series_read;
}

bool definition_warehouses_readable() {
    std::lock_guard l(g_mu);
    return caches().warehouses_read;
}

namespace {
// Takes g_mu itself, so the loaders call it only on their failure paths, where they do not hold
// the lock. On success they set the flag together with the data.
void mark(bool Caches::*flag, bool read) {
    std::lock_guard l(g_mu);
    caches().*flag = read;
}
}  // namespace

// Reads definitions, their settings, series and warehouses into local vectors, with no lock held
// during the queries, and publishes them together at the end. If one query fails, the later ones
// are skipped and the cached rows stay.
bool load_definitions() {
    db::Lease l;
    if (!l) {
        mark(&Caches::definitions_read, false);
        return false;
    }
    std::vector<DefinitionEntry> defs;
    std::map<LONG, std::size_t> by_id;
    std::set<LONG> kinds;
    bool ok = each_row(*l.get(),
                       "SELECT Dok_Id, Dok_GIDTyp, Dok_FrsId, Dok_Dziedziczy, Dok_PrawoEdycji "
                       "FROM YEB.DokDefinicje ORDER BY Dok_GIDTyp, Dok_FrsId",
                       [&](db::Statement& st) {
                           DefinitionEntry e;
                           e.GIDTyp = static_cast<SHORT>(st.get_int(1));
                           e.FrsID = i32(st, 2);
                           e.Dziedziczy = static_cast<BYTE>(st.get_int(3));
                           e.PrawoEdycji = static_cast<BYTE>(st.get_int(4));
                           // Plain text fields start as spaces, the same padding set_setting uses,
                           // so a field without a stored row looks like one set to empty text.
                           for (const auto& f : settings_fields())
                               if (f.type == F::string && !f.is_gid())
                                   std::fill_n(e.Ustawienia.begin() + f.offset, f.size, ' ');
                           // The index is noted before the push, when the size equals the position
                           // the entry will get. An index stays right when the vector grows, where
                           // a pointer would not.
                           by_id[i32(st, 0)] = defs.size();
                           kinds.insert(e.GIDTyp);
                           defs.push_back(e);
                       });
    // A stored value the block cannot hold is left at its empty value: one bad row must not
    // cost the company its definitions.
    ok = ok && each_row(*l.get(), "SELECT DoU_DokId, DoU_Nazwa, DoU_Wartosc FROM YEB.DokUstawienia",
                        [&](db::Statement& st) {
                            // Settings arrive in no set order, so their definition is found by id.
                            // A row whose definition or setting name is unknown is skipped without
                            // failing the load.
                            auto it = by_id.find(i32(st, 0));
                            const SettingField* f = find_setting(text::upper(txt(st, 1)));
                            if (it == by_id.end() || f == nullptr) return;
                            set_setting(defs[it->second].Ustawienia, *f, txt(st, 2));
                        });
    std::vector<SeriesEntry> series;
    ok = ok && each_row(*l.get(),
                        "SELECT Ser_GIDNumer, Ser_Nazwa, Ser_Zwrot, Ser_RejestrZakupu, "
                        "Ser_RejestrSprzedazy, Ser_Offline, Ser_Korekta FROM YEB.Serie ORDER BY Ser_Nazwa",
                        [&](db::Statement& st) {
                            SeriesEntry e;
                            e.GGID.GIDNumer = i32(st, 0);
                            e.CNAZWA = txt(st, 1);
                            e.CZWROT = txt(st, 2);
                            e.CREJESTRZAKUPU = txt(st, 3);
                            e.CREJESTRSPRZEDAZY = txt(st, 4);
                            e.LODDZIAL = static_cast<BYTE>(st.get_int(5));
                            e.LKOREKTA = static_cast<BYTE>(st.get_int(6));
                            series.push_back(std::move(e));
                        });
    std::vector<WarehouseEntry> warehouses;
    ok = ok && each_row(*l.get(),
                        "SELECT MAG_GIDTyp, MAG_GIDFirma, MAG_GIDNumer, MAG_GIDLp, MAG_Kod, MAG_Nazwa, "
                        "MAG_Wewnetrzny, MAG_Offline, MAG_Zablokowany FROM YEB.Magazyny ORDER BY MAG_Kod",
                        [&](db::Statement& st) {
                            WarehouseEntry e;
                            e.GID = {static_cast<SHORT>(st.get_int(0)), i32(st, 1), i32(st, 2),
                                     static_cast<SHORT>(st.get_int(3))};
                            e.Kod = txt(st, 4);
                            e.Nazwa = txt(st, 5);
                            e.Wewnetrzny = static_cast<BYTE>(st.get_int(6));
                            e.Oddzial = static_cast<BYTE>(st.get_int(7));
                            e.Zablokowany = static_cast<BYTE>(st.get_int(8));
                            warehouses.push_back(std::move(e));
                        });
    if (!ok) {
        mark(&Caches::definitions_read, false);
        return false;
    }
    {
        // One lock covers the flag and all three vectors, so a single locked read cannot meet a
        // half-finished exchange.
        std::lock_guard g(g_mu);
        caches().definitions_read = true;
        caches().definitions = std::move(defs);
        caches().series = std::move(series);
        caches().warehouses = std::move(warehouses);
    }
    // Called after the block has released g_mu, so it does not run under that lock. For a moment
    // readers may therefore see the new definitions before the new set of kinds.
    set_defined_kinds(std::move(kinds));
    return true;
}

// The query sorts by warehouse number first, which load_assignments needs for its grouping. On
// failure only the flag changes.
bool load_definition_warehouses() {
    std::vector<AssignedObject> rows;
    if (!load_assignments("SELECT DoM_MagNumer, DoM_FrsId, DoM_GIDTyp FROM YEB.DokMagazyny "
                          "ORDER BY DoM_MagNumer, DoM_FrsId, DoM_GIDTyp",
                          rows)) {
        mark(&Caches::warehouses_read, false);
        return false;
    }
    std::lock_guard l(g_mu);
    caches().warehouses_read = true;
    caches().warehouses_of_definitions = std::move(rows);
    return true;
}

bool load_definition_series() {
    std::vector<AssignedObject> rows;
    if (!load_assignments("SELECT DoS_SerNumer, DoS_FrsId, DoS_GIDTyp FROM YEB.DokSerie "
                          "ORDER BY DoS_SerNumer, DoS_FrsId, DoS_GIDTyp",
                          rows)) {
        mark(&Caches::series_read, false);
        return false;
    }
    std::lock_guard l(g_mu);
    caches().series_read = true;
    caches().series_of_definitions = std::move(rows);
    return true;
}

// Fills four lists from four queries and publishes them together. This group has no flag, so
// failure shows only in the return value, and the earlier lists stay in use.
bool load_contractor_kinds() {
    db::Lease l;
    if (!l) return false;
    std::vector<ContractorKindAssignment> assigned;
    bool ok = each_row(*l.get(), "SELECT DRK_RodzajId, DRK_GIDTyp FROM YEB.DokRodzajeKnt ORDER BY DRK_RodzajId, DRK_GIDTyp",
                       [&](db::Statement& st) {
                           const LONG id = i32(st, 0);
                           // Starts a new entry when the id changes, which works only because the
                           // query sorts by that column.
                           if (assigned.empty() || assigned.back().id != id) assigned.push_back({id, {}});
                           assigned.back().kinds.push_back(i32(st, 1));
                       });
    std::vector<ContractorKind> kinds;
    ok = ok && each_row(*l.get(),
                        "SELECT SLW_ID, SLW_WartoscS FROM YEB.Slowniki INNER JOIN YEB.SlownikiStruktura "
                        "ON SLS_Id = SLW_SLSId WHERE SLS_Predefiniowany = 14 ORDER BY SLW_WartoscS",
                        [&](db::Statement& st) { kinds.push_back({i32(st, 0), txt(st, 1)}); });
    std::vector<SadAmountAssignment> sad;
    ok = ok && each_row(*l.get(),
                        "SELECT DKW_KwotaId, DKW_FrsId, DKW_GIDTyp FROM YEB.DokKwotySAD "
                        "ORDER BY DKW_KwotaId, DKW_FrsId, DKW_GIDTyp",
                        [&](db::Statement& st) {
                            const LONG id = i32(st, 0), node = i32(st, 1);
                            // Groups on two levels, amount and then node, relying on the sort
                            // order. Rows (1,10,5), (1,10,6), (1,11,5), (2,10,5) give amount 1
                            // with node 10 holding kinds 5 and 6 and node 11 holding 5, then
                            // amount 2 with node 10 holding 5.
                            if (sad.empty() || sad.back().amount != id) sad.push_back({id, {}});
                            // The reference is taken after a possible push into the outer vector,
                            // because growth there would move the entries and leave it dangling.
                            auto& nodes = sad.back().nodes;
                            if (nodes.empty() || nodes.back().node != node) nodes.push_back({node, {}});
                            nodes.back().kinds.push_back(i32(st, 2));
                        });
    std::vector<SadAmountDefinition> amounts;
    ok = ok && each_row(*l.get(), "SELECT DKS_Id, DKS_Kod, DKS_Nazwa, DKS_Waluta FROM YEB.DefKwotySAD ORDER BY DKS_Id",
                        [&](db::Statement& st) {
                            amounts.push_back({i32(st, 0), txt(st, 1), txt(st, 2),
                                               static_cast<SHORT>(st.get_int(3))});
                        });
    if (!ok) return false;
    std::lock_guard g(g_mu);
    caches().contractor_kind_assignments = std::move(assigned);
    caches().contractor_kinds = std::move(kinds);
    caches().sad_assignments = std::move(sad);
    caches().sad_amounts = std::move(amounts);
    return true;
}

// Stops at the first loader that fails. Groups loaded before it keep their new rows, and the later
// ones are not touched.
bool load_definition_caches() {
    return load_definitions() && load_definition_warehouses() && load_definition_series() &&
           load_contractor_kinds();
}

void release_contractor_kinds() {
    std::lock_guard l(g_mu);
    caches().contractor_kind_assignments.clear();
    caches().contractor_kinds.clear();
}

void release_sad_amounts() {
    std::lock_guard l(g_mu);
    caches().sad_assignments.clear();
    caches().sad_amounts.clear();
}

void release_definition_series() {
    std::lock_guard l(g_mu);
    caches().series_of_definitions.clear();
    caches().series_read = false;
}

void release_definition_warehouses() {
    std::lock_guard l(g_mu);
    caches().warehouses_of_definitions.clear();
    caches().warehouses_read = false;
}

// Series and warehouses go too, since load_definitions brought them in. The assignment lists have
// their own releases and stay. The inner block drops the lock before the kinds are emptied.
void release_definitions() {
    {
        std::lock_guard l(g_mu);
        caches().definitions.clear();
        caches().definitions_read = false;
        caches().series.clear();
        caches().warehouses.clear();
    }
    set_defined_kinds({});
}

// Replaces the definitions without a database and marks them as read. The kinds are collected
// before the move, which takes the entries away, and are passed on after the lock is released, as
// in load_definitions.
void set_definitions(std::vector<DefinitionEntry> entries) {
    std::set<LONG> kinds;
    for (const auto& e : entries) kinds.insert(e.GIDTyp);
    {
        std::lock_guard l(g_mu);
        caches().definitions = std::move(entries);
        caches().definitions_read = true;
    }
    set_defined_kinds(std::move(kinds));
}

// Changes no flag: series share definitions_read, while series_read describes the assignment list
// set by set_definition_series.
void set_series(std::vector<SeriesEntry> entries) {
    std::lock_guard l(g_mu);
    caches().series = std::move(entries);
}

void set_warehouses(std::vector<WarehouseEntry> entries) {
    std::lock_guard l(g_mu);
    caches().warehouses = std::move(entries);
}

// The list is taken as it is, with no grouping or sorting. warehouse_assigned searches every entry
// with a matching number, so it copes with a warehouse that appears more than once.
void set_definition_warehouses(std::vector<AssignedObject> entries) {
    std::lock_guard l(g_mu);
    caches().warehouses_of_definitions = std::move(entries);
    caches().warehouses_read = true;
}

void set_definition_series(std::vector<AssignedObject> entries) {
    std::lock_guard l(g_mu);
    caches().series_of_definitions = std::move(entries);
    caches().series_read = true;
}

}  // namespace yeb::docdefs
