/*
 * Reads the stored look of list controls and the colours of dictionary entries, and finds the
 * column of a list that shows a field. USTAWLISTE puts the settings into a control of the
 * innermost window and hands the rest back through its reference arguments, leaving the thread's
 * shared table as it found it. The colour lookup searches a process-wide queue of text rows first
 * and asks the database only on a miss, then stores the answer there whether or not a colour was
 * found. The column lookup works on the control alone.
 */
#include "procs/config/list_settings.hpp"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/dictionary/configuration_tables.hpp"
#include "platform/ext/global_queues.hpp"
#include "platform/frame/frame.hpp"
#include "platform/ui/window.hpp"
#include "procs/exports.hpp"
#include "shared/gid_kinds.hpp"

namespace yeb::config {

namespace {

// The runtime's reading of a text as a number: blanks skipped, the leading digits, else 0.
LONG leading_number(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    // Stays 0 when no digits follow or the number overflows 64 bits, because from_chars leaves the
    // value alone on failure; "12abc" gives 12.
    long long v = 0;
    const char* b = s.data() + i;
    const char* e = s.data() + s.size();
    // from_chars accepts a minus sign but not a plus, so "+7" would read as 0 without this step.
    if (b < e && *b == '+') ++b;
    std::from_chars(b, e, v);
    return static_cast<LONG>(v);
}

// Control numbers count from 1, so 3 gives controls()[2]. The result is null without a window or
// for a number out of range, and the window keeps ownership of the control.
ui::Control* list_control(LONG number) {
    auto windows = ui::thread_windows();
    if (windows.empty() || number <= 0) return nullptr;
    const auto& controls = windows.back()->controls();
    if (static_cast<std::size_t>(number) > controls.size()) return nullptr;
    return controls[static_cast<std::size_t>(number) - 1].get();
}

ext::GlobalQueue& colour_cache() {
    static ext::GlobalQueue& q = *ext::global_queue("OQZKOLORY");
    return q;
}

std::string upper_ascii(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Matters for 4185 (0x1059) and 4700 (0x125C), where the 8 bit belongs to the number: without this
// test 4185 would become 4177 and miss its own branch in colour_pair.
bool is_kind_kept(LONG k) {
    return k == 4176 || k == 4710 || k == 4180 || k == 4185 || k == 4700 || k == 4595;
}

// Each half has its own COALESCE, since a NULL column would otherwise turn the whole concatenation
// into NULL and lose the other colour too.
constexpr std::string_view kPair12 =
    "SELECT COALESCE(CAST(SLW_WartoscL1 AS VARCHAR(28)),'') || ':' || COALESCE(CAST(SLW_WartoscL2 AS VARCHAR(28)),'') ";
constexpr std::string_view kPair13 =
    "SELECT COALESCE(CAST(SLW_WartoscL1 AS VARCHAR(28)),'') || ':' || COALESCE(CAST(SLW_WartoscL3 AS VARCHAR(28)),'') ";
constexpr std::string_view kJoin = "FROM YEB.SlownikiStruktura JOIN YEB.Slowniki ON SLS_ID = SLW_SLSId ";

// The entry's colour pair "normal:selected" from the dictionaries; nullopt on failure or no row.
std::optional<std::string> colour_pair(SHORT gidTyp, LONG id, LONG kind, bool by_id) {
    std::string sql;
    std::vector<db::Param> p;
    auto by_entry = [&](std::string_view pair, LONG structure) {
        sql = std::string(pair) + std::string(kJoin) + "WHERE SLW_ID = ? AND SLS_Predefiniowany = ?";
        p = {db::Param(id), db::Param(structure)};
    };
    // Tested before the kinds, so with by_id the type itself, sign included, serves as the
    // structure number; the later branches compare the absolute kind.
    if (by_id)
        by_entry(kPair12, gidTyp);
    else if (kind == shared::gid::kContractorCard)
        by_entry(kPair13, 14);
    else if (kind == shared::gid::kGoodsCard)
        by_entry(kPair12, 117);
    else if (kind == 4185)
        by_entry(kPair12, 96);
    else if (kind == 5104) {
        sql = std::string(kPair12) + std::string(kJoin) +
              "WHERE SLW_WartoscN1 <= ? AND SLW_WartoscN2 >= ? AND SLS_Predefiniowany = ?";
        // The range columns are DECIMAL(15,4): the id compares as an exact decimal.
        const db::Param exact = db::Param::scaled(static_cast<std::int64_t>(id) * 10000, 4);
        // One value is tested against both bounds, which are inclusive: id 250 goes in as 2500000
        // at scale 4, that is 250.0000.
        p = {exact, exact, db::Param(127)};
    } else {
        // For the remaining kinds the id alone picks the row, so neither the join nor the kind
        // takes part.
        sql = std::string(kPair12) + "FROM YEB.Slowniki WHERE SLW_Predefiniowany = ?";
        p = {db::Param(id)};
    }
    auto v = db::query_value(sql, p);
    if (!v) return std::nullopt;
    std::string answer = db::value_text(*v);
    if (answer.size() > 64) answer.resize(64);  // the single-value call's answer buffer
    return answer;
}

}  // namespace

std::string colour_row(const ColourEntry& e) {
    return std::to_string(e.kind) + ";" + std::to_string(e.id) + ";" + std::to_string(e.normal_text) + ";" +
           std::to_string(e.normal_background) + ";" + std::to_string(e.selected_text) + ";" +
           std::to_string(e.selected_background);
}

// Accepts exactly six integers. Each field must be used up to its last character, so an empty
// field, a stray letter or a seventh field gives nullopt.
std::optional<ColourEntry> parse_colour_row(const std::string& row) {
    LONG v[6];
    std::size_t pos = 0;
    for (int i = 0; i < 6; ++i) {
        const std::size_t end = i < 5 ? row.find(';', pos) : row.size();
        if (end == std::string::npos) return std::nullopt;
        const char* b = row.data() + pos;
        const char* e = row.data() + end;
        auto [ptr, ec] = std::from_chars(b, e, v[i]);
        if (ec != std::errc() || ptr != e) return std::nullopt;
        pos = end + 1;
    }
    return ColourEntry{v[0], v[1], v[2], v[3], v[4], v[5]};
}

BYTE USTAWLISTE(std::string procedura, LONG nrListy, LONG operatorId, LONG kontrolka, LONG& kolor1, LONG& kolor2) {
    frame::ProcedureFrame f("UstawListe");
    if (!f) return 1;
    auto& t = db::thread_table<dict::UstawieniaListRec>();
    // The caller may itself be walking the table.
    const auto saved = t.save_state();
    // Restores the table on every way out, exceptions included. It must be declared after `saved`,
    // which it refers to while being destroyed.
    struct Restore {
        db::Table<dict::UstawieniaListRec>& t;
        const db::Table<dict::UstawieniaListRec>::State& s;
        ~Restore() { t.restore_state(s); }
    } restore{t, saved};

    // On this exit, as when the frame fails, kolor1 and kolor2 keep the caller's values, so
    // callers should preset them.
    if (db::open_table<dict::UstawieniaListRec>() == nullptr) return 1;

    auto read = [&](LONG proc, LONG list) {
        t.clear();
        t.rec.ULT_Procedura = proc;
        t.rec.ULT_IDKontrolki = list;
        t.rec.ULT_IDOperatora = operatorId;
        return t.get(0);
    };
    ui::Control* c = list_control(kontrolka);
    // The second read runs only when the first finds nothing, so a row for this very list wins
    // over the operator's general row.
    if (read(leading_number(procedura), nrListy) || read(0, 0)) {
        if (c != nullptr) {
            c->row_height = t.rec.ULT_WysWierszy;
            c->font.name = t.rec.ULT_Czcionka;
            c->font.size = t.rec.ULT_RozmiarCzcionki;
        }
        kolor1 = t.rec.ULT_Kolor1;
        kolor2 = t.rec.ULT_Kolor2;
        return t.rec.ULT_Aktywna;
    }
    if (c != nullptr) c->row_height = kDefaultRowHeight;
    kolor1 = -1;
    kolor2 = kDefaultSecondColour;
    return 1;
}

LONG ODCZYTAJKOLORZESLOWNIKA(SHORT gidTyp, LONG id, std::string rodzajKoloru, BYTE wgId) {
    // Example: 4184 (0x1058) becomes 4176 when wgId is 0.
    if (wgId == 0 && (gidTyp & 8) != 0 && !is_kind_kept(gidTyp)) gidTyp = static_cast<SHORT>(gidTyp - 8);
    const LONG kind = gidTyp < 0 ? -static_cast<LONG>(gidTyp) : gidTyp;

    ColourEntry e;
    // A row that does not parse simply fails to match, so a row that is found can be parsed again
    // below without a further test.
    auto found = colour_cache().find([&](const std::string& row) {
        auto r = parse_colour_row(row);
        return r && r->kind == kind && r->id == id;
    });
    if (found) {
        e = *parse_colour_row(*found);
    } else {
        e.kind = kind;
        e.id = id;
        // Only the text colours come from the pair; the backgrounds keep their -1. "255:128" gives
        // 255 and 128, an empty half gives 0, and without a pair both text colours stay -1.
        if (auto pair = colour_pair(gidTyp, id, kind, wgId != 0)) {
            const std::size_t colon = pair->find(':');
            e.normal_text = leading_number(std::string_view(*pair).substr(0, colon));
            e.selected_text =
                colon == std::string::npos ? 0 : leading_number(std::string_view(*pair).substr(colon + 1));
        }
        // Also a failed query: a kind without colours is not asked again.
        colour_cache().add(colour_row(e));
    }
    const std::string which = upper_ascii(std::move(rodzajKoloru));
    if (which == "NORMALFG") return e.normal_text;
    if (which == "SELECTEDFG") return e.selected_text;
    if (which == "NORMALBG") return e.normal_background;
    if (which == "SELECTEDBG") return e.selected_background;
    return -1;
}

// A number that names no control counts as a list without columns, so the answer is then 1.
LONG PODAJPOZYCJEKOLUMNYNALISCIE(LONG lista, LONG pole) {
    const ui::Control* c = list_control(lista);
    const std::size_t n = c != nullptr ? c->columns.size() : 0;
    for (std::size_t i = 0; i < n; ++i)
        if (c->columns[i].field == pole) return static_cast<LONG>(i + 1);
    return static_cast<LONG>(n + 1);
}

}  // namespace yeb::config

namespace c = yeb::config;
YEB_PROC_EXPORT("USTAWLISTE@FSBLLLRLRL", c::USTAWLISTE)
YEB_PROC_EXPORT("ODCZYTAJKOLORZESLOWNIKA@FSLSBUC", c::ODCZYTAJKOLORZESLOWNIKA)
YEB_PROC_EXPORT("PODAJPOZYCJEKOLUMNYNALISCIE@FLL", c::PODAJPOZYCJEKOLUMNYNALISCIE)
