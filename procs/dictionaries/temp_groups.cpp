/*
 * Adds rows numbered one above the database's highest, removes temporary groups up to a given day,
 * and keeps a process-wide list of goods attributes. ADDGRUPYTEMP and QTADODAJ each give
 * add_numbered three callables: one proposes a number, one writes the row, one looks for a row
 * that is already there. A group's name is the only place read for its day and layer, so
 * temp_group_name and parse_name must keep the same format. QTADODAJ takes its input from the
 * thread's TwrAtrybuty buffer, leaves its result there, and feeds the attribute list, which is
 * used under a mutex.
 */
#include "procs/dictionaries/temp_groups.hpp"

#include <cstdio>
#include <mutex>

#include "platform/db/error.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/db/table.hpp"
#include "platform/dictionary/goods_tables.hpp"
#include "platform/dictionary/groups_tables.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "platform/text/fixed.hpp"
#include "platform/time/time.hpp"
#include "procs/dictionaries/numbered_add.hpp"
#include "procs/exports.hpp"
#include "shared/configuration_group.hpp"
#include "shared/tgid.hpp"

namespace yeb::dictionaries {

namespace {

// Keys QTADODAJ hands to get when an add hits a duplicate: the first finds an attribute, the
// second a value under its attribute.
constexpr int kKeyNazwy = 1, kKeyAtrybut = 2;

LONG firma() { return shared::Grupa_konfiguracji::read([](const auto& g) { return g.FirmaId; }); }

// Answers the highest number plus one, so 41 gives 42. A failed query gives 0, which callers treat
// as no number to propose.
std::int32_t next_number(const char* sql, std::initializer_list<db::Param> params) {
    std::int32_t highest = 0;
    return db::EXECSQL_LONG(sql, highest, params) == 0 ? highest + 1 : 0;
}

std::mutex& queue_mutex() {
    static std::mutex m;
    return m;
}
// The reference is unguarded, so hold queue_mutex for as long as it is used.
std::vector<TwrAtrybutEntry>& goods_attributes() {
    static std::vector<TwrAtrybutEntry> q;
    return q;
}

// The day and layer that a group's name holds; false for a name of another form.
bool parse_name(const std::string& name, LONG& day, SHORT& layer) {
    int d = 0, l = 0;
    // The bar must stand at index 5 and both numbers must read: "81234|00003" gives day 81234 and
    // layer 3. Text after the eleventh character is ignored.
    if (name.size() < 11 || name[5] != '|' || std::sscanf(name.c_str(), "%5d|%5d", &d, &l) != 2) return false;
    day = d;
    layer = static_cast<SHORT>(l);
    return true;
}

// Removes the group and the rows of its layer in one transaction; false when it failed.
bool remove_group(const dict::GrupyTempRec& g, SHORT layer) {
    auto& tm = db::transactions();
    if (!tm.start("DeleteGrupyTemp")) {
        msg::STANDARDWARNING(34, "GrupyTemp");
        return false;
    }
    // The layer's rows are found by type = layer and the group's number; the group's own row goes
    // last, by its full GID. A failure of the first statement skips the second, and both are then
    // rolled back.
    const bool done =
        db::EXECSQL("DELETE FROM YEB.GrupyTemp WHERE RPG_GIDTyp = ? AND RPG_GIDNumer = ?",
                    {static_cast<std::int32_t>(layer), g.RPG_GIDNumer}) == 0 &&
        db::EXECSQL("DELETE FROM YEB.GrupyTemp WHERE RPG_GIDTyp = ? AND RPG_GIDFirma = ? AND RPG_GIDNumer = ? "
                    "AND RPG_GIDLp = ?",
                    {static_cast<std::int32_t>(g.RPG_GIDTyp), g.RPG_GIDFirma, g.RPG_GIDNumer,
                     static_cast<std::int32_t>(g.RPG_GIDLp)}) == 0;
    if (!done) {
        tm.rollback();
        msg::STANDARDWARNING(18, "GrupyTemp");
        return false;
    }
    // A failed commit counts as not removed, which also ends the loop in DELETEGRUPYTEMP.
    return tm.commit();
}

}  // namespace

// Zero padding gives the fixed width parse_name relies on: day 81234 and layer 3 become
// "81234|00003".
std::string temp_group_name(LONG day, SHORT layer) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%05d|%05d", static_cast<int>(day), static_cast<int>(layer));
    return buf;
}

LONG ADDGRUPYTEMP(SHORT layer) {
    frame::ProcedureFrame f("AddGrupyTemp");
    if (!f) return 0;
    auto* t = db::open_table<dict::GrupyTempRec>();
    if (t == nullptr) return 0;
    t->clear();
    // The row is built outside the table's buffer, so every try can start from the same values.
    dict::GrupyTempRec copy = t->rec;
    copy.RPG_GIDTyp = kGrupaTempTyp;
    copy.RPG_GIDFirma = firma();
    copy.RPG_Nazwa = temp_group_name(time::TODAY(), layer);
    const auto outcome = add_numbered(
        "GrupyTemp",
        [&] {
            return next_number("SELECT MAX(RPG_GIDNumer) FROM YEB.GrupyTemp WHERE RPG_GIDTyp = ? AND RPG_GIDFirma = ?",
                               {static_cast<std::int32_t>(copy.RPG_GIDTyp), copy.RPG_GIDFirma});
        },
        [&](std::int32_t number) {
            copy.RPG_GIDNumer = number;
            // The group's parent fields point at itself, so they can be filled only once the
            // number is known.
            copy.RPG_GrupaTyp = copy.RPG_GIDTyp;
            copy.RPG_GrupaFirma = copy.RPG_GIDFirma;
            copy.RPG_GrupaNumer = number;
            copy.RPG_GrupaLp = copy.RPG_GIDLp;
            t->rec = copy;
            return t->add();
        },
        [] { return false; });
    // The callable that looks for an existing row answers false here, so a clash of numbers never
    // passes as success.
    switch (outcome) {
        case NumberedAdd::added: return copy.RPG_GIDNumer;
        case NumberedAdd::declined: return kGrupaTempOdrzucona;
        default: return 0;
    }
}

void DELETEGRUPYTEMP(LONG day) {
    {
        frame::ProcedureFrame f("DeleteGrupyTemp");
        if (!f) return;
        auto* t = db::open_table<dict::GrupyTempRec>();
        if (t == nullptr) return;
        // Each pass removes one group and then opens a new view, because the view is closed before
        // the deletion. The loop ends when a pass finds nothing to remove or a removal fails, so a
        // group that can't be deleted isn't tried forever.
        for (bool removed = true; removed;) {
            removed = false;
            db::View<dict::GrupyTempRec> v(*t, 0);
            if (!v.set_filter("RPG_GIDTyp = ?", {db::Value(std::int64_t{kGrupaTempTyp})}) || !v.open()) {
                msg::STANDARDWARNING(36, "GrupyTemp");
                break;
            }
            while (v.next()) {
                LONG made = 0;
                SHORT layer = 0;
                // The given day is included: for 81234 a group of 81234 goes and one of 81235
                // stays. Names of another form are skipped.
                if (!parse_name(t->rec.RPG_Nazwa, made, layer) || made > day) continue;
                // Copied before the view closes, so the deletion doesn't depend on the shared
                // buffer.
                const dict::GrupyTempRec group = t->rec;
                v.close();
                removed = remove_group(group, layer);
                break;
            }
            // Running out of rows is the normal end of the scan, so kErrNoRecord raises no
            // warning.
            if (!removed && db::ERRORCODE() != 0 && db::ERRORCODE() != db::kErrNoRecord)
                msg::STANDARDWARNING(35, "GrupyTemp");
        }
    }
    msg::YEBERR(100, "DeleteGrupyTemp");
}

void DODAJPOQTA_ATRYBUT(TwrAtrybutEntry e) {
    std::lock_guard l(queue_mutex());
    goods_attributes().push_back(std::move(e));
}

// Hands out a copy, so the caller can walk it without the lock while others add.
std::vector<TwrAtrybutEntry> copy_goods_attributes() {
    std::lock_guard l(queue_mutex());
    return goods_attributes();
}

void clear_goods_attributes() {
    std::lock_guard l(queue_mutex());
    goods_attributes().clear();
}

void QTADODAJ() {
    frame::ProcedureFrame f("QTADodaj");
    if (!f) return;
    auto* t = db::open_table<dict::TwrAtrybutyRec>();
    if (t == nullptr) return;
    auto& r = t->rec;
    // A zero number in the buffer asks for a new attribute; any other number names the attribute
    // that gets a new value.
    const bool is_attribute = r.TwX_GIDNumer == 0;
    const std::int32_t attribute = r.TwX_GIDNumer;
    r.TwX_GIDTyp = kTwrAtrybutTyp;
    r.TwX_GIDFirma = firma();
    const dict::TwrAtrybutyRec copy = r;
    LONG response = 1;
    const auto outcome = add_numbered(
        "TwrAtrybuty",
        [&] {
            // Attributes are numbered within type and firm, values by Lp within their attribute:
            // if attribute 5 has Lp up to 2, the next value gets 3.
            return is_attribute
                       ? next_number("SELECT MAX(TwX_GIDNumer) FROM YEB.TwrAtrybuty WHERE TwX_GIDTyp = ? "
                                     "AND TwX_GIDFirma = ?",
                                     {static_cast<std::int32_t>(copy.TwX_GIDTyp), copy.TwX_GIDFirma})
                       : next_number("SELECT MAX(TwX_GIDLp) FROM YEB.TwrAtrybuty WHERE TwX_GIDTyp = ? "
                                     "AND TwX_GIDFirma = ? AND TwX_GIDNumer = ?",
                                     {static_cast<std::int32_t>(copy.TwX_GIDTyp), copy.TwX_GIDFirma, attribute});
        },
        [&](std::int32_t number) {
            // Restores the input first, since an earlier try may have changed the buffer.
            r = copy;
            if (is_attribute) {
                r.TwX_GIDNumer = number;
                r.TwX_GIDLp = 0;
                r.TwX_Atrybut = 0;
            } else {
                r.TwX_GIDNumer = attribute;
                r.TwX_GIDLp = static_cast<std::int16_t>(number);
                r.TwX_Atrybut = attribute;
            }
            return t->add();
        },
        [&] {
            // Only a duplicate can mean the row exists already. The key fields are set again from
            // the copy, and a successful get leaves the existing row in the buffer.
            if (db::ERRORCODE() != db::kErrDuplicate) return false;
            r.TwX_GIDTyp = copy.TwX_GIDTyp;
            r.TwX_GIDFirma = copy.TwX_GIDFirma;
            r.TwX_Nazwa = copy.TwX_Nazwa;
            r.TwX_GIDLp = 0;
            r.TwX_Atrybut = is_attribute ? 0 : attribute;
            return t->get(is_attribute ? kKeyNazwy : kKeyAtrybut);
        });
    if (outcome == NumberedAdd::settled) response = 2;
    // Nothing was stored, so the buffer gets the input back, with type and firm filled in. An
    // attribute that was found instead of added answers 2 as well, but still goes into the list
    // below.
    if (outcome == NumberedAdd::no_number || outcome == NumberedAdd::declined) {
        response = 2;
        r = copy;
    } else if (is_attribute) {
        const shared::TGID gid{r.TwX_GIDTyp, r.TwX_GIDFirma, r.TwX_GIDNumer, r.TwX_GIDLp};
        DODAJPOQTA_ATRYBUT({text::cut(r.TwX_Nazwa, 20), r.TwX_Flaga, gid.to_string()});
    }
    rt::GLOBALRESPONSE() = response;
}

}  // namespace yeb::dictionaries

// The letters after "@F" follow the parameter: S for SHORT, L for LONG, nothing when there is
// none.
YEB_PROC_EXPORT("ADDGRUPYTEMP@FS", yeb::dictionaries::ADDGRUPYTEMP)
YEB_PROC_EXPORT("DELETEGRUPYTEMP@FL", yeb::dictionaries::DELETEGRUPYTEMP)
YEB_PROC_EXPORT("QTADODAJ@F", yeb::dictionaries::QTADODAJ)
