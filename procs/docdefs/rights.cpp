/*
 * Decides whether a document may be edited, issued, given to another owner or viewed. The edit,
 * issue and ownership functions fill a Check with an operation code and run staged, which walks
 * the stages that code selects: definition, series, owner, centre right, then warehouses or linked
 * documents. Linked documents lead back into staged, and the per-thread t_in_check keeps that
 * recursion from looping. Trace writes the walk to the error manager's system log.
 * DokBlokadaEdycji answers 1 for a block, whereas the rights functions answer 1 for permission.
 */
#include "procs/docdefs/rights.hpp"

#include <mutex>
#include <set>
#include <tuple>

#include "platform/db/session.hpp"
#include "platform/dictionary/trade_tables.hpp"
#include "platform/ext/init_loaders.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/error_manager.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "platform/text/fixed.hpp"
#include "platform/ui/backend.hpp"
#include "platform/ui/window.hpp"
#include "procs/docdefs/centres.hpp"
#include "procs/docdefs/definitions.hpp"
#include "procs/docdefs/document_kinds.hpp"
#include "procs/docdefs/kind_maps.hpp"
#include "procs/docdefs/neighbours.hpp"
#include "procs/docdefs/series.hpp"
#include "procs/docdefs/warehouses.hpp"
#include "procs/docdefs/kind_lists.hpp"
#include "procs/exports.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::docdefs {
namespace {

using shared::TGID;

// Guards the g_installed pointer, not the log it points to.
std::mutex g_log_mu;
log::SystemLog* g_installed = nullptr;

// Built on first use, and used whenever no other log is installed.
log::SystemLog& own_log() {
    static log::SystemLog l(true);
    return l;
}

std::string n(LONG v) { return std::to_string(v); }

// The log of one traced call: where its lines go and what it started there.
class Trace {
public:
    // Below level 3 nothing is traced or saved. A log that is already running, or level 5 and up,
    // is written to without starting anything. Otherwise level 4 switches the current log on, and
    // level 3 installs a private one in its place. started_ and installed_ remember which
    // happened, so that end() undoes just that.
    explicit Trace(LONG level) : level_(level) {
        if (level_ < 3) return;
        saved_request_ = rt::GLOBALREQUEST();
        saved_response_ = rt::GLOBALRESPONSE();
        log::SystemLog& running = error_manager_system_log();
        if (running.enabled() || level_ >= 5) {
            log_ = &running;
            return;
        }
        saved_capture_ = msg::OGE().GETCAPTUREMODE();
        msg::OGE().SETCAPTUREMODE(1);
        if (level_ == 4) {
            log_ = &running;
            log_->set_enabled(true);
            started_ = true;
        } else {
            own_.set_enabled(true);
            log_ = &own_;
            install_error_manager_system_log(&own_);
            installed_ = true;
        }
    }
    // log_ may point at the object's own own_, and what was started must be undone once, so copies
    // are forbidden.
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    void line(std::string_view text, LONG kind = log::kInfo) {
        if (log_) log_->append(kind, text);
    }
    void open(std::string_view title) {
        if (log_) log_->open_level(title);
    }
    void close() {
        if (log_) log_->close_level();
    }

    // Stops and, at level 4, shows what the call started.
    void end() {
        // There is no destructor doing this work, so the owner of a Trace has to call end() once
        // the last line is written.
        if (level_ < 3) return;
        if (started_) {
            log_->set_enabled(false);
            // The window opens only if the log holds warnings; a level 4 trace without them is
            // cleared unseen.
            if (log_->has_warnings()) show(*log_);
            log_->clear();
        }
        // Null brings the fallback log back.
        if (installed_) install_error_manager_system_log(nullptr);
        if (started_ || installed_) msg::OGE().SETCAPTUREMODE(saved_capture_);
        rt::GLOBALREQUEST() = saved_request_;
        rt::GLOBALRESPONSE() = saved_response_;
        // From here on line, open and close do nothing.
        log_ = nullptr;
    }

private:
    static void show(const log::SystemLog& l) {
        ui::Window w("Dziennik zdarzeń");
        auto& list = w.add(ui::ControlKind::List, "?Zdarzenia");
        // Nesting is shown as two spaces per level, so an entry at depth 3 is indented by six.
        for (const auto& e : l.entries())
            list.rows.push_back({{std::string(static_cast<std::size_t>(e.depth) * 2, ' ') + e.text}, {}});
        w.add(ui::ControlKind::Button, "?OK", "OK");
        w.open();
        while (ui::Event* ev = w.next_event())
            if (ev->kind == ui::EventKind::Accepted && ev->control == "?OK") w.close();
    }

    LONG level_;
    log::SystemLog own_;
    log::SystemLog* log_ = nullptr;
    bool started_ = false, installed_ = false;
    LONG saved_capture_ = 0, saved_request_ = 0, saved_response_ = 0;
};

struct Check {
    TGID doc;
    LONG typ = 0, frsId = 0, frsIdW = 0, frsIdPrawa = 0;
    // Selects the stages. Code 0 runs only the warehouse comparison. Of the others, which all
    // start with the definition, 2 adds the series, 1, 3, 4, 5 and 8 the owner test, and 1, 2, 4
    // and 5 the centre right. Codes 1, 3 and 6 may end in the linked documents instead of the
    // warehouses.
    SHORT code = 0;
    LONG level = 0;
    std::optional<LONG> stan;
    BYTE filtr = 0, flaga = 0;
};

// Documents whose check is running on this thread, so that linked documents that point
// back at one end the walk.
thread_local std::set<std::tuple<SHORT, LONG, LONG, SHORT>> t_in_check;

std::string list_line(const MozliweMagazynyQueue::Entry& e) {
    return std::string(text::clip(e.SKOD)) + " " + n(e.GGID.GIDTyp) + " " + n(e.GGID.GIDFirma) + " " +
           n(e.GGID.GIDNumer);
}

// Declared ahead because linked_refused and staged call each other.
LONG staged(Check c);

// IV: the warehouses of the document against those of the definition.
bool warehouses_refused(const Check& c, LONG mapped, std::optional<LONG> callers_kind, Trace& t) {
    MozliweMagazynyQueue node, document;
    append_node_warehouses(mapped, c.frsId, node, 0);
    t.open("Lista magazynów w węźle.");
    for (const auto& e : node.entries) t.line(list_line(e));
    t.close();
    // A list that could not be read allows nothing.
    bool read = definition_warehouses_readable();
    // The call stands before "&& read" so that the document's list is loaded, and can be traced,
    // even when the definition's could not be read. A kind remembered from the caller is used with
    // filter 0, the mapped kind with the filter of the Check.
    read = (callers_kind ? document_warehouses(c.doc.to_string(), *callers_kind, c.frsIdW, document, 0)
                         : document_warehouses(c.doc.to_string(), mapped, c.frsIdW, document, c.filtr)) &&
           read;
    t.open("Lista magazynów na dokumencie.");
    for (const auto& e : document.entries) t.line(list_line(e));
    t.close();
    t.line("Porównanie LIST magazynów.");
    bool refused = !read;
    // Kinds 4345 and 4346 skip the comparison, so only an unreadable list refuses them.
    if (read && !kind_in(mapped, {4345, 4346}) && compare_warehouse_lists(document, node, nullptr) != 0) refused = true;
    // A mismatch can still be lifted through the warehouse stored in the definition's MAGKORGID
    // setting; an unreadable list cannot.
    if (refused && read) {
        auto def = find_definition(mapped, c.frsId);
        const auto* f = find_setting("MAGKORGID");
        if (def && f) {
            // The setting is a packed identifier inside the Ustawienia bytes: as many bytes as
            // TGID::Bytes holds are taken from its offset.
            TGID::Bytes raw{};
            std::copy_n(def->Ustawienia.begin() + f->offset, raw.size(), raw.begin());
            const TGID kor = TGID::from_bytes(raw);
            auto* trade = db::open_table<dict::TraNagRec>();
            const bool unsaved = trade != nullptr && trade->rec.TrN_GIDNumer == 0;
            // All three must hold: the setting names a warehouse, the document is unsaved, in
            // state 128 exactly or flagged, and the warehouse is assigned to this centre and kind.
            // Unsaved is judged from the number in the TraNag record, not from c.doc.
            if (kor.GIDNumer != 0 && (unsaved || c.stan.value_or(0) == 128 || c.flaga != 0) &&
                warehouse_assigned(kor.GIDNumer, c.frsId, mapped))
                refused = false;
        }
    }
    t.line(refused ? "Listy niezgodne." : "Listy zgodne.");
    return refused;
}

// IV for a linked-documents document: every trade document that points at it.
bool linked_refused(const Check& c, std::string& detail, Trace& t) {
    struct Row {
        TGID gid;
        SHORT spi = 0;
        NumberBlock number;
        LONG frs = 0;
    };
    std::vector<Row> rows;
    {
        // The rows are gathered first and the lease ends with this block, so the nested checks
        // below, which read the database too, do not run while it is held.
        db::Lease l;
        db::Statement* st =
            l ? l->prepare("SELECT TrN_GIDTyp, TrN_GIDFirma, TrN_GIDNumer, TrN_GIDLp, TrN_SpiTyp, TrN_TrNTyp, "
                           "TrN_TrNRok, TrN_TrNMiesiac, TrN_TrNSeria, TrN_TrNNumer, TrN_TrNLp, TrN_FrsID "
                           "FROM YEB.TraNag WHERE TrN_SpiTyp = ? AND TrN_SpiFirma = ? AND TrN_SpiNumer = ? "
                           "AND TrN_SpiLp = ? ORDER BY TrN_GIDNumer")
              : nullptr;
        db::Param p[] = {c.doc.GIDTyp, c.doc.GIDFirma, c.doc.GIDNumer, c.doc.GIDLp};
        // A query that cannot run counts as a refusal, with detail left empty.
        if (st == nullptr || !st->execute(p)) return true;
        while (st->next_row()) {
            Row r;
            r.gid = {static_cast<SHORT>(st->get_int(0)), static_cast<LONG>(st->get_int(1)),
                     static_cast<LONG>(st->get_int(2)), static_cast<SHORT>(st->get_int(3))};
            r.spi = static_cast<SHORT>(st->get_int(4));
            r.number = {static_cast<SHORT>(st->get_int(5)), static_cast<SHORT>(st->get_int(6)),
                        static_cast<BYTE>(st->get_int(7)), std::string(text::clip(st->get_text(8))),
                        static_cast<LONG>(st->get_int(9)), static_cast<BYTE>(st->get_int(10))};
            r.frs = static_cast<LONG>(st->get_int(11));
            rows.push_back(std::move(r));
        }
        st->reset();
    }
    for (const auto& r : rows) {
        const std::string text = text::cut(
            number_text(r.number, r.gid.GIDTyp, r.spi),
            30);
        if (c.level >= 3) t.open("Dokument:" + text);
        // The linked document is judged by the centres of the original call, not by its own.
        // State, filter and flag keep their defaults, so exceptions granted to the outer document
        // do not carry over.
        Check linked;
        linked.doc = r.gid;
        linked.typ = r.gid.GIDTyp;
        linked.frsId = c.frsId;
        linked.frsIdW = c.frsIdW;
        linked.frsIdPrawa = c.frsIdPrawa;
        // Without a centre of its own the document gets code 6, which leaves out the owner and
        // centre right stages.
        linked.code = r.frs == 0 ? 6 : c.code;
        // Adding 2 turns levels 3 and 4 into 5 and 6, which write into the log already running.
        // Lower levels become 0, so a refusal here shows no message of its own and the outer check
        // reports it once through detail.
        linked.level = c.level >= 3 ? c.level + 2 : 0;
        const LONG refused = staged(linked);
        if (c.level >= 3) t.close();
        if (refused != 0) {
            detail = "Brak praw DO:" + text;
            return true;
        }
    }
    return false;
}

std::string phrase(SHORT code) {
    switch (code) {
        // Codes 5, 6 and 7 are edits that run other stages than 1, so they share its wording; 8
        // falls to the general text.
        case 1: case 5: case 6: case 7: return "edycji dokumentu";
        case 2: return "wystawienia dokumentu";
        case 3: return "zmiany właściciela";
        case 4: return "konwersji dokumentu";
        default: return "operacji na dokumencie";
    }
}

std::string operation_line(SHORT code) {
    switch (code) {
        case 1: return " Edycja dokumentu";
        case 2: return " Wystawienie dokumentu";
        case 3: return " Zmiana właściciela dokumentu";
        case 4: return " Konwersja dokumentu";
        // Codes beyond 4 keep their number here, so a trace tells code 5 from code 1 although the
        // message does not.
        default: return " Inne operacje na dokumencie (" + n(code) + ")";
    }
}

LONG staged(Check c) {
    const auto key = std::make_tuple(c.doc.GIDTyp, c.doc.GIDFirma, c.doc.GIDNumer, c.doc.GIDLp);
    if (!t_in_check.insert(key).second) return 0;  // already being checked further up
    // Removes the key however staged is left. A key left behind would make the next check of the
    // same document on this thread return 0 without testing anything.
    struct Leave {
        std::tuple<SHORT, LONG, LONG, SHORT> key;
        ~Leave() { t_in_check.erase(key); }
    } leave{key};

    bool refused = false, go_on = true;
    std::string reason, detail;
    std::optional<LONG> callers_kind;
    // A document identified as 1600 but called as 1089 or 1601 is checked under the definition of
    // 1600, while its warehouses are still read under the caller's kind.
    if (kind_in(c.typ, {1089, 1601}) && c.doc.GIDTyp == 1600) {
        callers_kind = c.typ;
        c.typ = 1600;
    }
    const bool linked = kind_in(c.typ, {10225, 10233, 9713, 9721, 10229, 10237, 2035, 2043, 2039, 2047});
    // A kind of 0 falls back to the one in the identifier before it is mapped.
    const LONG mapped = DokMapTypDokumentuPrawa(c.typ != 0 ? c.typ : c.doc.GIDTyp);
    // Has to precede the Trace, which acts on the level when built. Level 0 also suppresses
    // message 6062, so no window opens while this mode is active.
    if (rt::GETQZAPIACTIVE()) c.level = 0;
    Trace t(c.level);
    t.open("Sprawdzenie praw:");
    t.line("TypDokumentu:" + n(mapped) + "  FRSID:" + n(c.frsId) + "  FrSIDW:" + n(c.frsIdW) +
           "  FrSIDPrawa:" + n(c.frsIdPrawa));
    t.line(operation_line(c.code));

    // The stages sit in a lambda so that each early return still reaches the verdict line and
    // t.end() below.
    [&] {
        if (db::open_table<dict::TraNagRec>() == nullptr) {
            refused = true;
            return;
        }
        if (c.code >= 1) {
            t.open("I.   Czy prawo do edycji w definicji dokumentów?");
            // Definitions that could not be read allow nothing.
            if (!definitions_readable()) {
                refused = true, go_on = false;
                detail = "Brak definicji dokumentu.";
                t.line(detail);
            } else if (kind_is_defined(mapped) && !kind_without_definition(mapped)) {
                auto def = find_definition(mapped, c.frsId);
                if (!def) {
                    refused = true, go_on = false;
                    detail = "Brak definicji dokumentu.";
                    t.line(detail);
                } else if (def->PrawoEdycji != 0) {
                    t.line("TAK");
                } else {
                    refused = true, go_on = false;
                    t.line("NIE");
                }
            } else {
                t.line("Dokument niedefiniowany!!!");
                // refused stays false here: for a kind without a definition the walk ends as
                // allowed, except for 1601, 1089 and 2004, which go on to the later stages.
                go_on = kind_in(mapped, {1601, 1089, 2004});
            }
            t.close();
            if (!go_on) {
                reason = "Brak praw do wystawiania i edycji w definicji dokumentów(1).";
                return;
            }
        }
        if (c.code == 2) {
            t.open("II.  Czy dostępne serie?");
            auto centre = ext::find_centre(c.frsId);
            // A centre with a nonzero offline_type is excused from having series; a centre that is
            // not found is tested like the rest.
            if (!(centre && centre->offline_type != 0)) {
                T_G_SPR_QSERIE series;
                DokSerieWezla(mapped, c.frsId, series);
                if (series.entries.empty() || !definition_series_readable()) {
                    refused = true, go_on = false;
                    t.line("Brak dostępnych serii.");
                }
            }
            t.close();
            if (!go_on) {
                reason = "Brak dostępnych serii(2).";
                return;
            }
        }
        if (kind_in(c.code, {1, 3, 4, 5, 8})) {
            t.open("II.  Czy operator właścicielem dokumentu?");
            // A result of 0 or more passes, and passing ends the walk as allowed: neither the
            // centre right nor the warehouses are looked at.
            const bool owner = DokSprawdzDrzewo(n(c.frsId), n(c.frsIdW)) >= 0;
            t.line(owner ? "TAK" : "NIE");
            t.close();
            if (owner) return;
        }
        if (kind_in(c.code, {1, 2, 4, 5})) {
            t.open("III. Czy prawo do edycji?");
            if (DokSprawdzDrzewo(n(c.frsIdPrawa), n(c.frsIdW)) < 0) {
                refused = true, go_on = false;
                t.line("NIE");
            } else {
                t.line("TAK");
            }
            t.close();
            if (!go_on) {
                // For kind 1604 the refusal is lifted when the first warehouse on the document is
                // assigned to its centre; later entries do not count.
                if (c.typ == 1604) {
                    MozliweMagazynyQueue used;
                    if (document_warehouses(c.doc.to_string(), mapped, c.frsIdW, used, 0) && !used.entries.empty() &&
                        warehouse_assigned(used.entries.front().GGID.GIDNumer, c.frsId, mapped))
                        refused = false, go_on = true;
                }
                // A state flag lifts the refusal for every kind, but the walk still continues to
                // the warehouse stage.
                if (c.flaga != 0) refused = false, go_on = true;
                if (refused) reason = "Brak prawa do edycji dokumentów tego centrum (3).";
                if (!go_on) return;
            }
        }
        if (kind_in(c.code, {1, 6, 3})) {
            if (linked) {
                t.open("IV.  Sprawdz dokumenty spięte?");
                if (linked_refused(c, detail, t)) {
                    refused = true;
                    reason = "Brak praw do dokumentów spiętych (4).";
                }
            } else {
                t.open("IV.  Czy zgodne magazyny?");
                if (warehouses_refused(c, mapped, callers_kind, t)) {
                    refused = true;
                    reason = "Brak zgodności magazynów (4).";
                }
            }
            t.close();
        } else if (warehouses_refused(c, mapped, callers_kind, t)) {
            // The remaining codes compare warehouses as well, but they do not walk linked
            // documents and leave the reason empty.
            refused = true;
        }
    }();

    if (refused) t.line("Brak praw DO operacji na dokumencie!", log::kError);
    else t.line("Operacje na dokumencie dozwolone.");
    t.close();
    t.end();
    // Exactly level 2 shows the message; higher levels leave the explanation to the trace.
    if (refused && c.level == 2) msg::YEBERR(6062, phrase(c.code), reason, detail);
    return refused ? 1 : 0;
}

LONG level_of(std::optional<LONG> poziom, std::optional<LONG> pokaz) {
    // A request for messages wins over the given level: level 4 with messages on becomes 2, so a
    // message replaces the trace.
    return pokaz && *pokaz != 0 ? 2 : poziom.value_or(0);
}

Check check_of(const std::string& gid, LONG typ, LONG frsId, LONG frsIdW, LONG frsIdPrawa, SHORT code, LONG level) {
    Check c;
    c.doc = TGID::from_string(gid);
    c.typ = typ;
    c.frsId = frsId;
    c.frsIdW = frsIdW;
    c.frsIdPrawa = frsIdPrawa;
    c.code = code;
    c.level = level;
    return c;
}

}  // namespace

// The lock covers only the choice of the pointer; the returned log is used after it is released,
// so an installed log must outlive its users.
log::SystemLog& error_manager_system_log() {
    std::lock_guard l(g_log_mu);
    return g_installed ? *g_installed : own_log();
}

void install_error_manager_system_log(log::SystemLog* l) {
    std::lock_guard g(g_log_mu);
    g_installed = l;
}

LONG DokBlokadaEdycji(std::string gid, LONG typDokumentu, LONG frsId, LONG frsIdW, LONG frsIdPrawa,
                      SHORT operacja, std::optional<LONG> poziom, std::optional<LONG> stanDokumentu,
                      std::optional<BYTE> filtrTypuTowaru, std::optional<BYTE> flagaStanu) {
    frame::ProcedureFrame f("DokBlokadaEdycji");
    if (!f) return 0;
    Check c = check_of(gid, typDokumentu, frsId, frsIdW, frsIdPrawa, operacja, poziom.value_or(0));
    c.stan = stanDokumentu;
    c.filtr = filtrTypuTowaru.value_or(0);
    c.flaga = flagaStanu.value_or(0);
    return staged(c);
}

LONG DokPrawoDoEdycji(std::string gid, LONG typDokumentu, LONG frsId, LONG frsIdW, LONG frsIdPrawa,
                      std::optional<LONG> poziom, std::optional<LONG> pokazKomunikaty,
                      std::optional<LONG> stanDokumentu, std::optional<BYTE> filtrTypuTowaru) {
    frame::ProcedureFrame f("DokPrawoDoEdycji");
    if (!f) return 0;
    BYTE flaga = 0;
    const LONG company = shared::Grupa_konfiguracji::read([](const auto& g) { return g.FirmaId; });
    if (company == kFirmaFlagiStanu && kind_in(typDokumentu, {2033, 2036, 2001, 2034, 2037, 2005, 2000, 1616}) &&
        stanDokumentu) {
        // Splits the state into flag and value: 130 becomes flag 128 and state 2, so the
        // thresholds below compare the bare state. An absent state is left absent.
        flaga = (*stanDokumentu & 128) != 0 ? 128 : 0;
        stanDokumentu = *stanDokumentu & 127;
    }
    SHORT code = 1;
    const TGID doc = TGID::from_string(gid);
    if (stanDokumentu) {
        const LONG s = *stanDokumentu;
        const SHORT k = doc.GIDTyp;
        const auto t = static_cast<SHORT>(typDokumentu);
        // The first category that matches sets the threshold. State 3 gives code 5 to a trade
        // document, but leaves one matched by CZYZLECENIE at 1, since that needs 4. Without a
        // match the code stays 1.
        std::optional<bool> five;
        if (CZYHANDLOWY(k)) five = s >= 3;
        else if (CZYZAMOWIENIE(k)) five = s >= 3;
        else if (CZYZLECENIE(k)) five = s >= 4;
        else if (CZYZLECENIESR(k)) five = s >= 4;
        else if (CZYZLECENIEZSR(t)) five = s >= 3;
        else if (typDokumentu == 4180) five = s >= 2;
        else if (typDokumentu == 4608) five = s >= 3;
        else if (typDokumentu == 4595) five = s >= 2;
        if (five.value_or(false)) code = 5;
    }
    // These kinds take code 5 whatever their state, even when none was passed.
    if (kind_in(typDokumentu, {1824, 1832, 2038, 2046, 1312, 1320, 1526, 1534, 10880, 11008, 1828, 1836, 14343,
                          14340, 14347}))
        code = 5;
    // With no frsIdW there is nothing to test ownership or the centre right against: 1 becomes 6
    // and 5 becomes 7, which both skip those stages.
    if (frsIdW == 0) code = code == 1 ? 6 : 7;
    Check c = check_of(gid, typDokumentu, frsId, frsIdW, frsIdPrawa, code, level_of(poziom, pokazKomunikaty));
    c.stan = stanDokumentu.value_or(0);
    c.filtr = filtrTypuTowaru.value_or(0);
    c.flaga = flaga;
    return staged(c) == 0 ? 1 : 0;
}

LONG DokPrawoDoWystawienia(std::string gid, LONG typDokumentu, LONG frsId, LONG frsIdW, LONG frsIdPrawa,
                           std::optional<LONG> poziom, std::optional<LONG> pokazKomunikaty, std::optional<LONG>) {
    frame::ProcedureFrame f("DokPrawoDoWystawienia");
    if (!f) return 0;
    return staged(check_of(gid, typDokumentu, frsId, frsIdW, frsIdPrawa, 2, level_of(poziom, pokazKomunikaty))) == 0
               ? 1
               : 0;
}

LONG DokPrawoDoZmianyWlasciciela(std::string gid, LONG typDokumentu, LONG frsId, LONG frsIdW, LONG frsIdPrawa,
                                 std::optional<LONG> poziom, std::optional<LONG> pokazKomunikaty,
                                 std::optional<LONG>) {
    frame::ProcedureFrame f("DokPrawoDoZmianyWlasciciela");
    if (!f) return 0;
    // With messages on the user is asked first, and an answer other than 2 ends the call before
    // anything is checked.
    if (pokazKomunikaty && *pokazKomunikaty != 0 && msg::YEBERR(6063) != 2) return 0;
    // Code 8 keeps the owner test but compares warehouses instead of walking linked documents,
    // which matters for 2035, 2039, 2043 and 2047.
    const SHORT code = kind_in(typDokumentu, {337, 340, 1312, 1320, 1526, 1534, 1824, 1828, 1832, 1836, 2035, 2038,
                                         2039, 2043, 2046, 2047, 10880, 11008, 14340, 14343, 14347})
                           ? 8
                           : 3;
    const LONG level = level_of(poziom, pokazKomunikaty);
    LONG refused = staged(check_of(gid, typDokumentu, frsId, frsIdW, frsIdPrawa, code, level));
    const auto t = static_cast<SHORT>(typDokumentu);
    if (refused == 0 && (CZYZAMOWIENIE(t) || CZYZLECENIE(t))) {
        const LONG centre = shared::Grupa_konfiguracji::read([](const auto& g) { return g.CentrumId; });
        // Orders must pass a second check with the configured centre in the place of frsId and
        // frsId in the place of frsIdW. It runs only after the first has passed, so at most one of
        // them reports a refusal.
        refused = staged(check_of(gid, typDokumentu, centre, frsId, frsIdPrawa, code, level));
    }
    return refused == 0 ? 1 : 0;
}

LONG DokPrawoDoKonwersji(std::string, LONG, LONG, LONG, LONG, std::optional<LONG>, std::optional<LONG>,
                         std::optional<LONG>) {
    frame::ProcedureFrame f("DokPrawoDoKonwersji");
    return 1;
}

LONG DokPrawoDoPodgladu(LONG prawo, LONG pokazKomunikaty) {
    frame::ProcedureFrame f("DokPrawoDoPodgladu");
    if (!f) return 0;
    // The right arrives already determined by the caller; no definition is read here.
    if (prawo != 0) return 1;
    if (pokazKomunikaty != 0) msg::YEBERR(30328, "Brak praw do podglądu w definicji dokumentów.");
    return 0;
}

}  // namespace yeb::docdefs

YEB_PROC_EXPORT("DOKBLOKADAEDYCJI@FSBLLLLSOLOLOUCOUC", yeb::docdefs::DokBlokadaEdycji)
YEB_PROC_EXPORT("DOKPRAWODOEDYCJI@FSBLLLLOLOLOLOUC", yeb::docdefs::DokPrawoDoEdycji)
YEB_PROC_EXPORT("DOKPRAWODOWYSTAWIENIA@FSBLLLLOLOLOL", yeb::docdefs::DokPrawoDoWystawienia)
YEB_PROC_EXPORT("DOKPRAWODOZMIANYWLASCICIELA@FSBLLLLOLOLOL", yeb::docdefs::DokPrawoDoZmianyWlasciciela)
YEB_PROC_EXPORT("DOKPRAWODOKONWERSJI@FSBLLLLOLOLOL", yeb::docdefs::DokPrawoDoKonwersji)
YEB_PROC_EXPORT("DOKPRAWODOPODGLADU@FLL", yeb::docdefs::DokPrawoDoPodgladu)
