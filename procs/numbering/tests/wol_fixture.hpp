// A company database of its own for each test (SQLite, and PostgreSQL when YEB_TEST_PG
// names a server) with the dictionary's tables and two small header tables of the test:
// TraNag and MagNag in place of the dictionary's, registered with the numbering as their
// modules would.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/db/schema.hpp"
#include "platform/db/server_functions.hpp"
#include "platform/db/session.hpp"
#include "platform/db/testing/company_db.hpp"
#include "platform/db/sql.hpp"
#include "platform/dictionary/numbering_tables.hpp"
#include "platform/dictionary/tables.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/rt/globals.hpp"
#include "platform/time/time.hpp"
#include "procs/numbering/free_numbers.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::numbering::testing {

// Supplies the numbering tests with small header tables and helpers to fill and read them. The
// records describe the tables, and HeaderOf lets the numbering work on the calling thread's buffer
// of such a record through the HeaderTable interface. WolDb creates the tables first, then
// registers both adapters and sets the configuration, and clears that configuration again after
// each test. The helpers write through the same per-thread buffers, so a call such as add_tranag
// replaces whatever header a test was preparing there.
struct TraNagRec {
    std::int32_t TrN_GIDNumer = 0;
    std::int32_t TrN_GIDFirma = 0;
    std::int16_t TrN_TrNTyp = 0;
    std::int16_t TrN_TrNRok = 0;
    std::int16_t TrN_TrNMiesiac = 0;
    std::string TrN_TrNSeria;
    std::int32_t TrN_TrNNumer = 0;
    // 127 marks a row that counts as a header: the pool check passes over other values, and a test
    // stores 0 to get a row that holds a number without being one.
    std::int16_t TrN_TrNLp = 127;
    std::int32_t TrN_Data = 0;
    std::string TrN_Opis;
    static const db::TableDef& def() {
        using R = TraNagRec;
        // Built once, on first use. Tests choose keys by position, get(0) by identity and get(1)
        // by scope and number, so the order of the keys matters. TrN_TrNLp closes the unique key,
        // so two rows may share a number only if they differ there.
        static const db::TableDef d(
            "TraNag", "TrN",
            {db::col<&R::TrN_GIDNumer>("TrN_GIDNumer"), db::col<&R::TrN_GIDFirma>("TrN_GIDFirma"),
             db::col<&R::TrN_TrNTyp>("TrN_TrNTyp"), db::col<&R::TrN_TrNRok>("TrN_TrNRok"),
             db::col<&R::TrN_TrNMiesiac>("TrN_TrNMiesiac"), db::col<&R::TrN_TrNSeria>("TrN_TrNSeria", 10),
             db::col<&R::TrN_TrNNumer>("TrN_TrNNumer"), db::col<&R::TrN_TrNLp>("TrN_TrNLp"),
             db::col<&R::TrN_Data>("TrN_Data"), db::col<&R::TrN_Opis>("TrN_Opis", 20)},
            {db::Key{"Primary", {"TrN_GIDNumer"}, true},
             db::Key{"KEYTRANSAKCJA",
                     {"TrN_TrNTyp", "TrN_TrNRok", "TrN_TrNMiesiac", "TrN_TrNSeria", "TrN_TrNNumer", "TrN_TrNLp"},
                     true}},
            "TrN_GIDNumer");
        return d;
    }
};

// Tests also fill this record by position in braces, so moving a field silently shifts their
// values.
struct MagNagRec {
    std::int32_t MaN_GIDNumer = 0;
    std::int32_t MaN_TrMFirma = 0;
    std::int32_t MaN_TrMNumer = 0;
    std::int16_t MaN_TrNTyp = 0;
    std::int16_t MaN_TrNRok = 0;
    std::int16_t MaN_TrNMiesiac = 0;
    std::string MaN_TrNSeria;
    std::int32_t MaN_TrNNumer = 0;
    std::int16_t MaN_TrNLp = 127;
    std::int32_t MaN_Data = 0;
    static const db::TableDef& def() {
        using R = MagNagRec;
        // MaN_TrMNumer leads the second key, so warehouses 1 and 2 can each have a number 1 in the
        // same month and series. MaN_TrMFirma is outside the key and does not tell two rows apart.
        static const db::TableDef d(
            "MagNag", "MaN",
            {db::col<&R::MaN_GIDNumer>("MaN_GIDNumer"), db::col<&R::MaN_TrMFirma>("MaN_TrMFirma"),
             db::col<&R::MaN_TrMNumer>("MaN_TrMNumer"), db::col<&R::MaN_TrNTyp>("MaN_TrNTyp"),
             db::col<&R::MaN_TrNRok>("MaN_TrNRok"), db::col<&R::MaN_TrNMiesiac>("MaN_TrNMiesiac"),
             db::col<&R::MaN_TrNSeria>("MaN_TrNSeria", 10), db::col<&R::MaN_TrNNumer>("MaN_TrNNumer"),
             db::col<&R::MaN_TrNLp>("MaN_TrNLp"), db::col<&R::MaN_Data>("MaN_Data")},
            {db::Key{"Primary", {"MaN_GIDNumer"}, true},
             db::Key{"KEYMAGAZYN",
                     {"MaN_TrMNumer", "MaN_TrNTyp", "MaN_TrNRok", "MaN_TrNMiesiac", "MaN_TrNSeria", "MaN_TrNNumer",
                      "MaN_TrNLp"},
                     true}},
            "MaN_GIDNumer");
        return d;
    }
};

template <class R>
class HeaderOf : public HeaderTable {
public:
    // Bound when the adapter is built, to the table of the thread that builds it; an adapter must
    // therefore not be shared between threads.
    db::Table<R>& t = db::thread_table<R>();
    db::TableBase& table() override { return t; }
    std::int32_t& use_counter() override { return db::use_counter<R>(); }
    void save_copy() override { copy_ = t.rec; }
    // With keep_identity the saved fields return but the row keeps its present identity: saved
    // with 0 and since inserted as 12, the buffer ends with the old fields and 12. The present
    // record has to be copied before the saved one overwrites it.
    void restore_copy(bool keep_identity) override {
        R now = t.rec;
        t.rec = copy_;
        if (keep_identity) identity(t.rec) = identity(now);
    }
    bool write(bool add) override { return add ? t.add_identity() : t.put(); }
    // As the dictionary's buffers, a new header may be numbered by the database as it is
    // written; a test turns that off to take the proposal's own way.
    bool plain = true;
    bool adds_plainly() const override { return plain; }
    LONG row_id() override { return identity(t.rec); }
    void remember_position() override { pos_ = t.position(); }
    // Fails if no position was remembered or the row cannot be read again. On success the saved
    // fields replace what was read, so save_copy must have run before, or the buffer ends up
    // blank.
    bool refetch() override {
        if (pos_.empty() || !t.reget(pos_)) return false;
        t.rec = copy_;
        return true;
    }

protected:
    // A reference, because restore_copy writes the kept identity back through it.
    virtual std::int32_t& identity(R& r) = 0;
    R copy_{};
    db::Position pos_;
};

class TraNagHeader final : public HeaderOf<TraNagRec> {
public:
    // The two zeros stand where MagNagHeader gives its warehouse: trade headers have none.
    HeaderFields fields() override {
        const auto& r = t.rec;
        return {r.TrN_TrNTyp, r.TrN_TrNRok, r.TrN_TrNMiesiac, r.TrN_TrNSeria, 0, 0, r.TrN_GIDFirma, r.TrN_Data,
                r.TrN_TrNNumer};
    }
    // Changes the buffer alone; the number reaches the database with the next write.
    void set_number(LONG n) override { t.rec.TrN_TrNNumer = n; }
    std::string date_sql() const override { return "TrN_Data"; }

private:
    std::int32_t& identity(TraNagRec& r) override { return r.TrN_GIDNumer; }
};

class MagNagHeader final : public HeaderOf<MagNagRec> {
public:
    // MaN_TrMFirma is given twice, as this record has no separate company field.
    HeaderFields fields() override {
        const auto& r = t.rec;
        return {r.MaN_TrNTyp, r.MaN_TrNRok, r.MaN_TrNMiesiac, r.MaN_TrNSeria, r.MaN_TrMFirma, r.MaN_TrMNumer,
                r.MaN_TrMFirma, r.MaN_Data, r.MaN_TrNNumer};
    }
    void set_number(LONG n) override { t.rec.MaN_TrNNumer = n; }
    std::string date_sql() const override { return "MaN_Data"; }

private:
    std::int32_t& identity(MagNagRec& r) override { return r.MaN_GIDNumer; }
};

// One adapter per thread, which outlives a single test. A test that turns plain off must turn it
// on again, or later tests on the thread take the other way.
inline HeaderTable& tranag() {
    thread_local TraNagHeader h;
    return h;
}
inline HeaderTable& magnag() {
    thread_local MagNagHeader h;
    return h;
}

inline constexpr LONG kFirma = 7;

// The calling thread's trade-header buffer as a new header of type 1, March 2024, dated the
// given day of the month.
inline TraNagRec& trade_header(int dzien, LONG numer = 0, const char* seria = "FA") {
    auto& r = db::thread_table<TraNagRec>().rec;
    // Clears the identity and text left by the previous header and puts TrN_TrNLp back to 127.
    r = {};
    r.TrN_GIDFirma = kFirma;
    r.TrN_TrNTyp = 1;
    r.TrN_TrNRok = 2024;
    r.TrN_TrNMiesiac = 3;
    r.TrN_TrNSeria = seria;
    r.TrN_TrNNumer = numer;
    r.TrN_Data = time::day_number(2024, 3, dzien);
    return r;
}

class WolDb : public db::testing::CompanyDb {
protected:
    WolDb() : CompanyDb("wol") {}
    // The test's own header tables beside the dictionary's (they stay out of the dictionary).
    std::vector<const db::TableDef*> tables() const override {
        auto defs = CompanyDb::tables();
        // The dictionary's definitions of these names go first; otherwise each table would be
        // defined twice, with different columns.
        std::erase_if(defs, [](const db::TableDef* d) { return d->name() == "TraNag" || d->name() == "MagNag"; });
        defs.push_back(&TraNagRec::def());
        defs.push_back(&MagNagRec::def());
        return defs;
    }
    void SetUp() override {
        CompanyDb::SetUp();
        // A fatal failure or skip in the base SetUp returns only from that call, so it is checked
        // here before the connection is dereferenced.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(db::install_server_functions(*db::thread_connection()));
        register_header_table("TraNag", &tranag);
        register_header_table("MagNag", &magnag);
        shared::Grupa_konfiguracji::reset();
        // Pools are on and numbering is monthly: the MM in the scheme puts the month into the
        // scope, matching the month 3 that the helpers write. With a scheme such as NNN/RR the
        // scope's month is 0 and these rows would not be found.
        shared::Grupa_konfiguracji::update([](auto& g) {
            g.FirmaId = kFirma;
            g.WolneNumeryKlienta = 1;
            g.SchematNumeracji = "NNN/MMR";
        });
        shared::Grupa_KonfiguracjiThread::current().FlagaNumeracjiWatku = 0;
    }

    void TearDown() override {
        CompanyDb::TearDown();
        // Done here because a failed assertion leaves the test body early, before any restoring
        // lines at its end.
        shared::Grupa_konfiguracji::reset();
        shared::Grupa_KonfiguracjiThread::current().FlagaNumeracjiWatku = 0;
    }

    static long long sql_int(std::string_view sql, std::initializer_list<db::Param> p = {}) {
        auto v = db::query_value(sql, p);
        // No value gives -1, so a query that finds nothing cannot pass for a count of 0.
        return v ? db::value_integer(*v) : -1;
    }

    static LONG day(int y, int m, int d) { return time::day_number(y, m, d); }

    // A trade header of type 1, series "FA", March 2024, dated the given day of the month.
    static void add_tranag(LONG numer, int dzien, std::int16_t lp = 127) {
        auto& t = db::thread_table<TraNagRec>();
        ASSERT_TRUE(t.open());
        // Sets the field in the very buffer that add_identity writes next. A failed assertion here
        // ends the helper only, and the calling test goes on.
        trade_header(dzien, numer).TrN_TrNLp = lp;
        ASSERT_TRUE(t.add_identity()) << db::FILEERROR();
    }
    static void delete_tranag(LONG numer) {
        // Matches the number in every type and series, and leaves Wolne as it is: the gap enters
        // the pool only when a test calls NumerDoWolnych.
        ASSERT_EQ(db::EXECSQL("DELETE FROM YEB.TraNag WHERE TrN_TrNNumer=?", {numer}), 0);
    }

    // A Wolne row of the scope of type 1, "FA", March 2024 (warehouse 1).
    static void add_wolne(LONG od, LONG do_, LONG data_od, LONG data_do, SHORT typ = 1, LONG mag = 1) {
        auto& t = db::thread_table<dict::WolneRec>();
        ASSERT_TRUE(t.open());
        // The record holds the dates before the numbers, the reverse of the parameters:
        // add_wolne(5, 9, a, b) stores a, b, 5, 9.
        t.rec = {kFirma, typ, 2024, mag, 3, "FA", data_od, data_do, od, do_};
        ASSERT_TRUE(t.add()) << db::FILEERROR();
    }

    // Every Wolne row as "od..do dataOd..dataDo" (dates as day of March 2024, 0 = 1 Mar - 1).
    static std::vector<std::string> wolne() {
        std::vector<std::string> out;
        auto& t = db::thread_table<dict::WolneRec>();
        EXPECT_TRUE(t.open());
        // Rows come in the order of key 0, not by number: one test expects 5..5, 9..9, 7..7, whose
        // windows start on days 4, 5 and 6. Expected lists must follow that order.
        db::View<dict::WolneRec> v(t, 0);
        EXPECT_TRUE(v.open());
        // 29 February counts as 0, so 10 March prints as 10 and 5 April as 36.
        const LONG base = day(2024, 2, 29);
        while (v.next())
            out.push_back(std::to_string(t.rec.WOL_NumerOd) + ".." + std::to_string(t.rec.WOL_NumerDo) + " " +
                          std::to_string(t.rec.WOL_DataOd - base) + ".." + std::to_string(t.rec.WOL_DataDo - base));
        return out;
    }
};

using db::testing::engine_name;

}  // namespace yeb::numbering::testing
