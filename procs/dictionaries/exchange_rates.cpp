/*
 * Looks up, stores and hands out currency rates kept in WalElem. EX_AktualnyKursWaluty searches
 * for the newest row up to a moment and leaves its values in the WalElem record buffer as well as
 * in the output arguments. AKTUALNYKURSWALUTYZAM first tries the order's own rate and otherwise
 * calls that lookup, then puts the result back into the same buffer. AKTUALIZUJKURSWALUTY writes
 * one row per rate type, and carries an earlier rate forward when it is given none. The mutex
 * covers only the list of rate types, not the record buffers.
 */
#include "procs/dictionaries/exchange_rates.hpp"

#include <mutex>

#include "platform/db/session.hpp"
#include "platform/dictionary/currencies_tables.hpp"
#include "platform/dictionary/documents_tables.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/error_manager.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/msg/own_texts.hpp"
#include "platform/msg/system_log.hpp"
#include "platform/num/decimal.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/polish.hpp"
#include "platform/time/time.hpp"
#include "procs/dictionaries/rate_list_window.hpp"
#include "procs/exports.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::dictionaries {

std::atomic<LONG> g_system_property_31243{0};

namespace {

// Guards the vector behind kursy(), which does no locking itself, so its callers must hold this
// first.
std::mutex g_kursy_mutex;
std::vector<RateType>& kursy() {
    static std::vector<RateType> q;
    return q;
}

// A rate of 2 places as the LONG callers take: the rate times 100 (4.50 gives 450).
LONG hundredths(const num::Decimal& rate) { return static_cast<LONG>((rate * num::Decimal(100)).round(0).to_double()); }

std::string home_currency() {
    return shared::Grupa_konfiguracji::read([](const auto& g) { return g.WalutaSystemowa.str(); });
}

// The catalogue has no entries for these numbers: the module's own texts.
constexpr msg::OwnText kOwnTexts[] = {
    {30454, 2, "Brak kursu waluty z dnia %1.|Użyto kursu z dnia %2."},
    {2117, 2, "Nie można zapisać kursu waluty systemowej."},
    {2124, 2, "Waluta %1 nie istnieje w słowniku walut."},
};

// The module's own text has to be in place before YEBERR asks for the number. The arguments a1 and
// a2 fill %1 and %2 of the text.
LONG show(LONG number, std::string_view a1 = {}, std::string_view a2 = {}) {
    msg::ensure_own_text(kOwnTexts, number);
    return msg::YEBERR(static_cast<ULONG>(number), a1, a2);
}

std::string date_time_text(LONG stamp) { return time::TSFORMAT(stamp); }

// Units 1 and rate 1 in the buffer, with the type and an empty text.
void unit_rate(dict::WalElemRec& r, SHORT type) {
    r.WaE_KursM = 1;
    r.WaE_KursL = 1;
    r.WaE_Lp = type;
    r.WaE_Opis.clear();
}

// Text that does not parse counts as 0 instead of being reported. Otherwise the value is rounded
// to the 2 places a rate has, so 4.567 becomes 4.57.
num::Decimal rate_of(std::string_view text) {
    const auto d = num::Decimal::parse(text);
    return d ? d->round(2) : num::Decimal();
}

}  // namespace

// The copy is made under the lock, so callers can loop over the types without holding it.
std::vector<RateType> QueueKursy() {
    std::lock_guard l(g_kursy_mutex);
    return kursy();
}

void set_QueueKursy(std::vector<RateType> types) {
    std::lock_guard l(g_kursy_mutex);
    kursy() = std::move(types);
}

// The result tells how the rate was found, while units and rate come back as 1 and 1 when there is
// none. The caller must therefore check the state to tell a real rate of 1 from the substitute.
// rate_type is also an output: it receives the default type, or the type of the row picked in the
// list.
LONG EX_AktualnyKursWaluty(CString& symbol_arg, LONG moment, SHORT& rate_type, REAL& units, REAL& rate,
                           BYTE interactive, LONG* found_moment, BYTE exact_time) {
    frame::ProcedureFrame f("AktualnyKursWaluty");
    if (!f) return 0;
    auto* we = db::open_table<dict::WalElemRec>();
    if (we == nullptr) return 0;
    auto& r = we->rec;
    const std::string symbol = text::cut(text::upper(symbol_arg), 3);
    LONG state = kRateSameDay;
    // Without exact time the whole day counts: a lookup for 08:00 also finds a rate recorded at
    // 14:00 on that day.
    if (exact_time == 0) moment = time::TIMESTAMP(time::TSDATE(moment), time::kClockDayEnd);

    // The home currency needs no row. This returns before the default type is applied, so
    // rate_type keeps the caller's value and found_moment is not written.
    if (text::equal_clipped(symbol, text::upper(home_currency()))) {
        unit_rate(r, rate_type);
        units = 1;
        rate = 1;
        return kRateSameDay;
    }
    if (rate_type == 0) rate_type = shared::Grupa_KonfiguracjiThread::current().DomyslnyTypKursu;

    bool found = false;
    {
        // The inner scope ends this view before another one is opened on the same table below.
        // Calling previous() straight after open() starts from the end of the filtered rows, which
        // gives the latest one at or before the moment.
        db::View<dict::WalElemRec> v(*we, 0);
        if (v.set_filter("WaE_Symbol = ? AND WaE_Lp = ? AND WaE_KursTS <= ?", {symbol, rate_type, moment}) &&
            v.open())
            found = v.previous();
    }
    if (found) {
        // Only the days are compared, so a rate from 09:00 still counts as the same day for a
        // lookup at 17:00.
        if (time::TSDATE(r.WaE_KursTS) != time::TSDATE(moment)) state = kRateEarlierDay;
        units = r.WaE_KursM;
        rate = r.WaE_KursL.to_double();
        if (found_moment != nullptr) *found_moment = r.WaE_KursTS;
    } else {
        // Any row of the symbol, whatever its type or date, separates the two failures. A currency
        // with only later rates, or only rates of another type, gives kRateNone; one without rows
        // gives kRateNoCurrency.
        bool any = false;
        {
            db::View<dict::WalElemRec> v(*we, 0);
            if (v.set_filter("WaE_Symbol = ?", {symbol}) && v.open()) any = v.first();
        }
        state = any ? kRateNone : kRateNoCurrency;
        // The check above may have loaded an unrelated row, so its units, rate, type and text must
        // not stay in the buffer.
        unit_rate(r, rate_type);
        units = 1;
        rate = 1;
    }

    // Only the value 1 brings up the list or a notice. kRateNoCurrency has no branch here and is
    // reported through the state alone.
    if (interactive == 1) {
        auto& log = msg::system_log();
        if (state == kRateNone) {
            // WAELISTA takes no arguments, so the request and the currency symbol are set in
            // thread state before it is called.
            rt::GLOBALREQUEST() = 4;
            db::thread_table<dict::WalNagRec>().rec.WaN_Symbol = symbol;
            // When the list is held back, the state stays kRateNone and the substitute rate of 1
            // to 1 stands.
            if (!(log.enabled() && g_system_property_31243.load() == 1)) {
                WAELISTA();
                // After response 1 the chosen row is read from the WalElem buffer. It is reported
                // as kRateSameDay whatever its date, since the user accepted it.
                if (rt::GLOBALRESPONSE() == 1) {
                    rate_type = r.WaE_Lp;
                    units = r.WaE_KursM;
                    rate = r.WaE_KursL.to_double();
                    if (found_moment != nullptr) *found_moment = r.WaE_KursTS;
                    state = kRateSameDay;
                } else {
                    units = 1;
                    rate = 1;
                }
            }
        } else if (state == kRateEarlierDay) {
            // With the log on, the notice goes there and no message is shown.
            if (log.enabled()) {
                const std::string found_text = date_time_text(r.WaE_KursTS);
                // the text as the runtime reads a number: its leading digits
                LONG value = 0;
                // Reading stops at the first character that is not a digit, so a text starting
                // 12-03 gives 12. The limit of nine digits keeps the value at 999999999 or less,
                // which fits a LONG.
                for (std::size_t i = 0; i < found_text.size() && i < 9 && found_text[i] >= '0' && found_text[i] <= '9'; ++i)
                    value = value * 10 + (found_text[i] - '0');
                log.DOPISZ(4, "Brak kursu z dnia: " + date_time_text(moment), value);
            } else {
                show(30454, date_time_text(moment), date_time_text(r.WaE_KursTS));
            }
        }
    }
    return state;
}

// A rate_type of 0 stands for every type in QueueKursy, and each gets its own row with the same
// moment. If both rate and units are zero or blank, each type takes over its own latest earlier
// rate.
LONG AKTUALIZUJKURSWALUTY(std::string symbol, LONG moment, SHORT rate_type, std::string rate_text,
                          std::string units_text) {
    frame::ProcedureFrame f("AktualizujKursWaluty");
    if (!f) return 0;
    auto* we = db::open_table<dict::WalElemRec>();
    auto* wn = db::open_table<dict::WalNagRec>();
    if (we == nullptr || wn == nullptr) return 0;
    // Refused because the lookups treat the home currency as 1 to 1 without reading a row.
    if (text::equal_clipped(symbol, home_currency())) {
        show(2117);
        return 0;
    }
    // Clearing first leaves just the symbol in the key. The currency must already have its header
    // row before a rate is stored for it.
    wn->clear();
    wn->rec.WaN_Symbol = text::cut(text::clip(symbol), 3);
    if (!wn->get(0)) {
        show(2124, text::clip(symbol));
        return 0;
    }
    // The current time is taken once, before the loop, so all types are stored under the same
    // stamp.
    if (moment == 0) moment = time::TIMESTAMP();
    const std::string sym = text::cut(text::clip(symbol), 3);

    std::vector<SHORT> types;
    if (rate_type != 0) types.push_back(rate_type);
    else
        for (const auto& k : QueueKursy()) types.push_back(k.Lp);

    for (SHORT type : types) {
        // These are fresh copies for each type because the search below overwrites them. Without
        // them the rate found for the first type would be stored for the following ones too.
        std::string rate_s = rate_text, units_s = units_text;
        // Blank or unreadable text counts as 0 here. Rate 4.50 with blank units sums to 4.50, so
        // the given rate is used and no search is made.
        const auto sum = num::Decimal::parse(rate_s).value_or(0) + num::Decimal::parse(units_s).value_or(0);
        if (sum.is_zero()) {
            bool found = false;
            {
                db::View<dict::WalElemRec> v(*we, 0);
                // The comparison is strict, so a row already stored at this very moment is not
                // taken as its own source.
                if (v.set_filter("WaE_Symbol = ? AND WaE_Lp = ? AND WaE_KursTS < ?", {sym, type, moment}) &&
                    v.open())
                    found = v.previous();
            }
            if (found) {
                rate_s = we->rec.WaE_KursL.round(2).to_string();
                units_s = std::to_string(we->rec.WaE_KursM);
            } else {
                // These zeros are not blank, so the defaults of 1 below do not replace them and
                // the row is stored with 0 units. AKTUALNYKURSWALUTYZAM later reads such a row as
                // 1 to 1.
                rate_s = "0";
                units_s = "0";
            }
        }
        if (text::clip(rate_s).empty()) rate_s = "1";
        if (text::clip(units_s).empty()) units_s = "1";
        // Rounding comes before the limit is tested, so 99999.999 becomes 100000.00 and is
        // refused.
        const num::Decimal kurs_l = rate_of(rate_s);
        if (kurs_l.abs() >= num::Decimal(100000)) return 0;  // past the column's five integer digits
        const auto m = num::Decimal::parse(units_s);
        const std::int32_t kurs_m = m ? static_cast<std::int32_t>(m->round(0).to_double()) : 0;

        // The buffer may still hold the earlier row, whose values were saved as text above, so it
        // is emptied before the key is set.
        we->clear();
        we->rec.WaE_Symbol = sym;
        we->rec.WaE_KursTS = moment;
        we->rec.WaE_Lp = type;
        if (!we->get(0)) {
            // The failed read may have left something in the buffer, so the new row is built from
            // a cleared one.
            we->clear();
            we->rec.WaE_Symbol = sym;
            we->rec.WaE_KursTS = moment;
            we->rec.WaE_Lp = type;
            we->rec.WaE_KursL = kurs_l;
            we->rec.WaE_KursM = kurs_m;
            if (!we->add()) return 0;
        } else if (we->rec.WaE_KursL != kurs_l || we->rec.WaE_KursM != kurs_m) {
            we->rec.WaE_KursL = kurs_l;
            we->rec.WaE_KursM = kurs_m;
            if (!we->put()) return 0;
        }
    }
    return 1;
}

// The order's rate mode decides the source: 2 takes the order's own rate, 1 the rate table, and 3
// the own rate while its date lasts and the table afterwards. An own rate that is not found also
// falls back to the table. Other modes give 0.
LONG AKTUALNYKURSWALUTYZAM(CString& symbol, LONG& rate100, LONG& units, LONG& rate_type, LONG& date,
                           BYTE interactive) {
    frame::ProcedureFrame f("AktualnyKursWalutyZam");
    if (!f) return 0;
    auto* we = db::open_table<dict::WalElemRec>();
    auto* zn = db::open_table<dict::ZamNagRec>();
    auto* zv = db::open_table<dict::ZamVatRec>();
    if (we == nullptr || zn == nullptr || zv == nullptr) return 0;
    const auto& head = zn->rec;
    const auto& line = db::thread_table<dict::ZamElemRec>().rec;

    const BYTE mode = head.ZaN_KursTryb;
    // The date is inclusive: in mode 3 a ZaN_KursData of today still selects the own rate, and
    // from tomorrow the table is used.
    const bool own_rate = mode == 2 || (mode == 3 && head.ZaN_KursData >= time::TODAY());
    bool from_table = true;
    if (own_rate) {
        zv->clear();
        zv->rec.ZaV_GIDNumer = head.ZaN_GIDNumer;
        zv->rec.ZaV_Waluta = line.ZaE_Waluta;
        zv->rec.ZaV_StawkaPod = line.ZaE_StawkaPod;
        zv->rec.ZaV_FlagaVat = line.ZaE_FlagaVat;
        if (zv->get(0)) {
            rate100 = hundredths(zv->rec.ZaV_KursL);
            units = zv->rec.ZaV_KursM;
            from_table = false;
        }
    } else if (mode == 1 || mode == 3) {
        // A date of 0 becomes yesterday, and the caller gets that date back through the reference.
        if (date == 0) date = time::TODAY() - 1;
    } else {
        return 0;
    }
    // The caller's incoming rate_type is never read; it is purely an output.
    rate_type = head.ZaN_KursNr;

    if (from_table) {
        auto& r = we->rec;
        if (text::clip(symbol) == text::clip(home_currency())) {
            r.WaE_KursL = 1;
            r.WaE_KursM = 1;
        } else {
            // A local copy, because the lookup may change the type while the caller is to receive
            // the number from the order header.
            SHORT type = head.ZaN_KursNr;
            REAL m = 0, l = 0;
            // The state is not examined: a missing rate arrives as 1 to 1. With exact_time 0,
            // rates from any hour of the date are considered.
            EX_AktualnyKursWaluty(symbol, time::TIMESTAMP(date), type, m, l, interactive, nullptr, 0);
            r.WaE_KursM = static_cast<std::int32_t>(m);
            r.WaE_KursL = num::Decimal::from_double(l).value_or(num::Decimal()).round(2);
        }
        // Covers rows stored with 0 units and a lookup that returned before setting m. The caller
        // then receives 100 hundredths for 1 unit, never 0 units.
        if (r.WaE_KursM == 0) {
            r.WaE_KursL = 1;
            r.WaE_KursM = 1;
        }
        rate100 = hundredths(r.WaE_KursL);
        units = r.WaE_KursM;
    }
    return 1;
}

}  // namespace yeb::dictionaries

// The plain form takes the name and the parameter codes separately, while the other form carries
// the codes inside the name after @F.
YEB_PROC_EXPORT_PLAIN("EX_AktualnyKursWaluty", "RSCLRSRDRDUCPLUC",
                      yeb::dictionaries::EX_AktualnyKursWaluty)
YEB_PROC_EXPORT("AKTUALIZUJKURSWALUTY@FSBLSSBSB", yeb::dictionaries::AKTUALIZUJKURSWALUTY)
YEB_PROC_EXPORT("AKTUALNYKURSWALUTYZAM@FRSCRLRLRLRLUC", yeb::dictionaries::AKTUALNYKURSWALUTYZAM)
