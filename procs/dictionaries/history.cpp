/*
 * Times operations and writes them as rows of HistoriaUruchomien. For a timed run the caller
 * starts the clock, fills the fields, stops the clock and then writes, in that order, because
 * starting clears fields and stopping computes the duration. ZAPISZHISTORIEOPERACJI skips the
 * timing and writes a row from a temporary object if the history switch and the object's kind
 * allow it. The procedure list and the number formatter are shared between threads under one
 * reader-writer lock.
 */
#include "procs/dictionaries/history.hpp"

#include <algorithm>
#include <array>
#include <mutex>
#include <shared_mutex>

#include "platform/db/session.hpp"
#include "platform/dictionary/system_tables.hpp"
#include "platform/text/fixed.hpp"
#include "platform/time/time.hpp"
#include "procs/exports.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::dictionaries {
namespace {

// The size is part of the type and must follow the list. A count that is too high would fill up
// with zeros and make kind 0 a recorded one.
constexpr std::array<SHORT, 102> kRecordedKinds = {
    432,  434,  784,  960,  1089, 1093, 1232, 1312, 1489, 1490, 1497, 1498, 1520, 1521, 1528,
    1529, 1600, 1601, 1602, 1603, 1604, 1605, 1616, 1617, 1624, 1625, 1824, 1828, 1836, 1968,
    2000, 2001, 2002, 2003, 2004, 2005, 2008, 2009, 2010, 2013, 2033, 2034, 2035, 2036, 2037,
    2039, 2041, 2042, 2043, 2044, 2045, 2047, 2048, 2064, 2080, 2096, 2112, 2128, 2144, 2160,
    2176, 2192, 2224, 2288, 2304, 2432, 2496, 2532, 2548, 2552, 2556, 2832, 2833, 3344, 3352,
    3376, 3377, 3378, 3379, 3386, 3387, 3584, 3585, 4144, 4145, 4146, 4180, 4192, 4208, 4800,
    6208, 7680, 7681, 7684, 7690, 7942, 7943, 14340, 14343, 14349, 14350, 14370};

// Setters lock mu exclusively and the row writer locks it shared, so several threads can write
// history at once.
struct Globals {
    std::shared_mutex mu;
    std::vector<SysProcedura> procedures;
    ObjectNumberFormatter formatter;
};
Globals& globals() {
    static Globals g;
    return g;
}

}  // namespace

bool history_kind_recorded(SHORT t) {
    return std::find(kRecordedKinds.begin(), kRecordedKinds.end(), t) != kRecordedKinds.end();
}

void set_system_procedures(std::vector<SysProcedura> q) {
    std::unique_lock l(globals().mu);
    globals().procedures = std::move(q);
}

void set_object_number_formatter(ObjectNumberFormatter f) {
    std::unique_lock l(globals().mu);
    globals().formatter = std::move(f);
}

// A non-zero CZAS_START doubles as the running flag. A second start returns 1 before anything is
// cleared, so the run in progress keeps its data.
BYTE HistoriaUruchomieniaClass::CZASSTART() {
    if (CZAS_START != 0) return 1;
    // Values set in these fields before the start are lost, so the caller fills them afterwards.
    CZAS_OPERACJI = 0;
    ELEMENT = 0;
    ZRODLOID = WYDRUKID = FORMATID = 0;
    WYDRUK.clear();
    NAZWA.clear();
    GID = {};
    AKCJA = PROCEDURAID = 0;
    FILTR.clear();
    CZAS_START = time::CLOCK();
    return 0;
}

BYTE HistoriaUruchomieniaClass::CZASSTOP() {
    if (CZAS_START == 0) return 1;
    // The duration has to be taken before the start is zeroed. The other fields stay as they are
    // for the write that follows, and the object can then be started again.
    CZAS_OPERACJI = time::CLOCK() - CZAS_START;
    CZAS_START = 0;
    return 0;
}

// Copies the fields into a cleared record and adds it. Called before CZASSTOP, it would store the
// duration of 0 set at the start.
BYTE HistoriaUruchomieniaClass::ZAPISZURUCHOMIENIE() const {
    auto& t = db::thread_table<dict::HistoriaUruchomienRec>();
    if (db::open_table<dict::HistoriaUruchomienRec>() == nullptr) return 1;
    t.clear();
    auto& r = t.rec;
    r.HtU_Element = ELEMENT;
    r.HtU_ZrodloId = ZRODLOID;
    r.HtU_WydrukId = WYDRUKID;
    r.HtU_FormatId = FORMATID;
    r.HtU_Wydruk = text::string_value(WYDRUK, 256);
    r.HtU_Nazwa = text::string_value(NAZWA, 256);
    r.HtU_Obiekt = text::string_value(OBIEKT, 51);
    // A text given by the caller wins; the formatter is asked only when it is empty and the object
    // has a type.
    if (r.HtU_Obiekt.empty() && GID.GIDTyp != 0) {
        // The formatter is copied under the lock but called after it is released, so a slow one
        // does not hold up the setters, and one that calls a setter cannot deadlock.
        ObjectNumberFormatter f;
        {
            std::shared_lock l(globals().mu);
            f = globals().formatter;
        }
        if (f) r.HtU_Obiekt = text::string_value(f(GID), 51);
    }
    r.HtU_TS = time::TIMESTAMP(time::TODAY());
    r.HtU_CzasOperacji = CZAS_OPERACJI;
    r.HtU_Akcja = AKCJA;
    r.HtU_Filtr = text::string_value(FILTR, 512);
    r.HtU_OpeNumer = shared::Grupa_konfiguracji::read([](const auto& g) { return g.OperatorGID.GIDNumer; });
    r.HtU_GidTyp = GID.GIDTyp;
    r.HtU_GidFirma = GID.GIDFirma;
    r.HtU_GidNumer = GID.GIDNumer;
    r.HtU_GidLp = GID.GIDLp;
    // The first entry with this id supplies the name. With an unknown id the field stays as
    // clear() left it.
    if (PROCEDURAID != 0) {
        std::shared_lock l(globals().mu);
        for (const auto& p : globals().procedures)
            if (p.Id == PROCEDURAID) {
                r.HtU_Procedura = text::string_value(p.Nazwa, 50);
                break;
            }
    }
    return t.add_identity() ? 0 : 1;
}

BYTE ZAPISZHISTORIEOPERACJI(LONG action, std::string gid) {
    const shared::TGID g = shared::TGID::from_string(gid);
    const BYTE on = shared::Grupa_konfiguracji::read([](const auto& c) { return c.HistoriaOperacji; });
    // Returning 0 here means there was nothing to record, not that a row was written. An id with a
    // non-zero GIDLp is left out as well.
    if (on == 0 || !history_kind_recorded(g.GIDTyp) || g.GIDLp != 0) return 0;
    HistoriaUruchomieniaClass h;
    h.ELEMENT = 10;
    h.AKCJA = action;
    h.GID = g;
    return h.ZAPISZURUCHOMIENIE();
}

// --- exports: the object comes first, as the caller's own instance ------------------------

namespace {
// These wrappers turn methods into plain functions with the object as first parameter, the form
// the exports below register.
BYTE hu_czasstart(HistoriaUruchomieniaClass& self) { return self.CZASSTART(); }
BYTE hu_czasstop(HistoriaUruchomieniaClass& self) { return self.CZASSTOP(); }
BYTE hu_zapisz(HistoriaUruchomieniaClass& self) { return self.ZAPISZURUCHOMIENIE(); }
}  // namespace

}  // namespace yeb::dictionaries

YEB_PROC_EXPORT("ZAPISZHISTORIEOPERACJI@FLSB", yeb::dictionaries::ZAPISZHISTORIEOPERACJI)
YEB_PROC_EXPORT("CZASSTART@F25HISTORIAURUCHOMIENIACLASS", yeb::dictionaries::hu_czasstart)
YEB_PROC_EXPORT("CZASSTOP@F25HISTORIAURUCHOMIENIACLASS", yeb::dictionaries::hu_czasstop)
YEB_PROC_EXPORT("ZAPISZURUCHOMIENIE@F25HISTORIAURUCHOMIENIACLASS", yeb::dictionaries::hu_zapisz)
