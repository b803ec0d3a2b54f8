/*
 * Implements the emulated printer as plain functions over a State, with no files or locking of its
 * own. Texts from a caller are trimmed and read into scaled integers, checked in a fixed order,
 * and stored only once nothing can refuse them. A receipt runs from open_receipt through lines,
 * payments and deposits to close_receipt or cancel_receipt. The receipt_open flag decides which
 * operations are allowed at a given moment.
 */
#include "devices/fiscal-emulator/device.hpp"

#include <cctype>
#include <cstdlib>

namespace yeb::fiscal_emulator {
namespace {

// Strips spaces alone, not tabs or line ends. The result is a view into the argument, so callers
// copy it before storing.
std::string_view trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

std::int64_t pow10(int n) {
    std::int64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// Two scaled amounts multiplied can exceed 64 bits, so the product is formed in 128.
__extension__ typedef __int128 Wide;

// a * b / divisor, half away from zero.
std::int64_t mul_round(std::int64_t a, std::int64_t b, std::int64_t divisor) {
    Wide p = static_cast<Wide>(a) * b;
    bool neg = p < 0;
    // Rounding works on the magnitude and the sign is put back afterwards, so halves move away
    // from zero on both sides. For example 15000 x 333 = 4995000; adding 5000 and dividing by
    // 10000 gives 500.
    if (neg) p = -p;
    Wide q = (p + divisor / 2) / divisor;
    return static_cast<std::int64_t>(neg ? -q : q);
}

bool valid_date(std::string_view d) {
    // dd/mm/yyyy
    if (d.size() != 10 || d[2] != '/' || d[5] != '/') return false;
    for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u, 8u, 9u})
        if (!std::isdigit(static_cast<unsigned char>(d[i]))) return false;
    int day = (d[0] - '0') * 10 + (d[1] - '0');
    int month = (d[3] - '0') * 10 + (d[4] - '0');
    // Day and month are checked independently and the year just for digits, so 31/02/2024 passes.
    return day >= 1 && day <= 31 && month >= 1 && month <= 12;
}

// Compares bytes. In the C locale only ASCII letters fold, so "karta" equals "Karta" but "GOTÓWKA"
// does not equal "Gotówka".
bool equal_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

State::State() {
    reports = {{"Raport dobowy", 0}, {"Raport okresowy", 1}, {"Raport okresowy szczegółowy", 1}};
    drivers = {
        {"yeb:emulator:thermal", "Emulator drukarki (Thermal)", "COM1;COM2;COM3;COM4",
         "9600;19200;38400;57600;115200"},
        {"yeb:emulator:compact", "Emulator drukarki (Compact)", "COM1;COM2", "9600;19200"},
        {"yeb:emulator:network", "Emulator drukarki sieciowej", "TCP", ""},
        {"yeb:emulator:terminal", "Emulator drukarki terminalowej", "VIRTUAL", ""},
    };
}

std::uint32_t State::status_word() const {
    std::uint32_t w = 0;
    if (receipt_open) w |= kStatusReceiptOpen;
    if (logged_in) w |= kStatusCashier;
    if (ready) w |= kStatusReady;
    if (paper_low) w |= kStatusPaperLow;
    // The masks keep kind in bits 16-17 and width in bits 18-23, clear of the fiscal flag at bit
    // 24. A default state gives 0x5530004: ready 0x4, kind 3 as 0x30000, width 20 as 0x500000,
    // plus the two flags.
    w |= static_cast<std::uint32_t>(display_kind & 3) << 16;
    w |= static_cast<std::uint32_t>(display_width & 63) << 18;
    if (fiscal) w |= kStatusFiscal;
    if (text_display) w |= kStatusTextDisplay;
    return w;
}

std::int64_t State::sales_total() const {
    std::int64_t t = 0;
    // Deposits are left out, so they do not count towards the total that close_receipt expects.
    for (const auto& l : lines) t += l.value - l.discount;
    return t;
}

std::optional<std::int64_t> parse_fixed(std::string_view text, int places) {
    std::string_view s = trim(text);
    bool neg = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        neg = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    std::int64_t whole = 0, frac = 0;
    int frac_digits = 0;
    bool point = false, digits = false, round_up = false;
    for (char c : s) {
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        digits = true;
        int d = c - '0';
        if (!point) {
            // Tested before the multiplication, which keeps the whole part near 10^12 at most;
            // scaled by four places it still fits 64 bits.
            if (whole > 100000000000LL) return std::nullopt;
            whole = whole * 10 + d;
        } else if (frac_digits < places) {
            frac = frac * 10 + d;
            ++frac_digits;
        } else if (frac_digits == places) {
            // The first digit past the wanted places decides the rounding; later ones must still
            // be digits but have no weight. "-3.456" with two places gives 3, 45 and a round-up,
            // so 346, then -346.
            round_up = d >= 5;
            ++frac_digits;
        }
    }
    // Refuses a lone "." or sign, while "5." and ".5" are accepted.
    if (!digits) return std::nullopt;
    // Pads a short fraction: "0.5" with two places turns 5 into 50. The min is needed because
    // frac_digits goes one past places once a rounding digit was seen.
    for (int i = std::min(frac_digits, places); i < places; ++i) frac *= 10;
    std::int64_t v = whole * pow10(places) + frac + (round_up ? 1 : 0);
    return neg ? -v : v;
}

std::string format_fixed(std::int64_t value, int places) {
    bool neg = value < 0;
    std::uint64_t v = neg ? static_cast<std::uint64_t>(-value) : static_cast<std::uint64_t>(value);
    std::uint64_t p = static_cast<std::uint64_t>(pow10(places));
    std::string s = std::to_string(v / p);
    if (places > 0) {
        std::string f = std::to_string(v % p);
        // Zeros restore the width lost by to_string: 5 with two places becomes "0.05". The sign is
        // added at the end, so -5 gives "-0.05" although its whole part is 0.
        s += "." + std::string(static_cast<std::size_t>(places) - f.size(), '0') + f;
    }
    return neg ? "-" + s : s;
}

namespace op {

Code login(State& s, std::string_view station, std::string_view cashier) {
    if (s.receipt_open) return kWrongState;
    s.logged_in = true;
    s.station = std::string(trim(station));
    s.cashier = std::string(trim(cashier));
    return kOk;
}

Code logout(State& s) {
    if (s.receipt_open) return kWrongState;
    s.logged_in = false;
    // The station is kept; just the cashier goes.
    s.cashier.clear();
    return kOk;
}

Code open_receipt(State& s, std::string_view text, std::string_view id, std::string_view cashier) {
    if (s.receipt_open) return kWrongState;
    s.receipt_open = true;
    s.receipt_text = std::string(trim(text));
    s.receipt_id = std::string(trim(id));
    // An empty cashier falls back to the one logged in. Being logged in is not a condition for
    // opening a receipt.
    s.receipt_cashier = cashier.empty() ? s.cashier : std::string(trim(cashier));
    // close_receipt leaves the lines and payments of the last receipt in place, so they are
    // emptied here.
    s.lines.clear();
    s.payments.clear();
    s.deposits_added = s.deposits_returned = 0;
    return kOk;
}

Code add_line(State& s, std::string_view name, std::string_view quantity, std::string_view unit,
              std::string_view price, std::string_view vat, std::string_view value,
              std::string_view discount) {
    if (!s.receipt_open) return kWrongState;
    // Filled in locally and pushed at the very end, so a refusal leaves the receipt as it was. The
    // order of the checks decides which code is answered when several things are wrong.
    Line l;
    l.name = std::string(trim(name));
    if (l.name.empty()) return kBadName;
    auto q = parse_fixed(quantity, 4);
    if (!q) return kBadAmount;
    if (*q <= 0) return kBadQuantity;
    auto p = parse_fixed(price, 2);
    auto v = parse_fixed(value, 2);
    auto d = discount.empty() ? std::optional<std::int64_t>(0) : parse_fixed(discount, 2);
    if (!p || !v || !d || *p < 0 || *d < 0) return kBadAmount;
    std::string_view letter = trim(vat);
    // Exactly one character, matched with case: "a" is refused by a printer that knows "ABCDEFG".
    if (letter.size() != 1 || s.vat_letters.find(letter.front()) == std::string::npos)
        return kBadVat;
    // Dividing by 10000 removes the scale of the quantity. For 1.5 x 3.33 the line value has to be
    // "5.00", and the discount may not exceed it.
    if (*v != mul_round(*q, *p, 10000) || *d > *v) return kBadValue;
    l.unit = std::string(trim(unit));
    l.vat = std::string(letter);
    l.quantity = *q;
    l.price = *p;
    l.value = *v;
    l.discount = *d;
    s.lines.push_back(std::move(l));
    return kOk;
}

Code add_payment(State& s, int form, std::string_view form_name, std::string_view amount,
                 std::string_view text) {
    if (!s.receipt_open) return kWrongState;
    auto a = parse_fixed(amount, 2);
    if (!a || *a <= 0) return kBadAmount;
    Payment p;
    p.form = form;
    // A form number of 0 or more is taken as given, with form_name ignored and left empty in the
    // payment.
    if (form < 0) {  // the object face names the form
        std::string_view wanted = trim(form_name);
        bool known = false;
        std::string_view forms = s.payment_forms;
        while (!forms.empty() && !known) {
            // For the last name there is no semicolon, so substr takes the rest and the list
            // becomes empty, which ends the loop.
            std::size_t semi = forms.find(';');
            known = equal_nocase(forms.substr(0, semi), wanted);
            forms = semi == std::string_view::npos ? std::string_view{} : forms.substr(semi + 1);
        }
        if (wanted.empty() || !known) return kBadPaymentForm;
        p.form_name = std::string(wanted);
    }
    p.amount = *a;
    p.text = std::string(trim(text));
    s.payments.push_back(std::move(p));
    return kOk;
}

Code deposit(State& s, bool add, std::int64_t, std::int64_t number2, std::string_view amount) {
    if (!s.receipt_open) return kWrongState;
    // The first number has no part in the outcome; the second must be above 0.
    if (number2 <= 0) return kBadQuantity;
    auto a = parse_fixed(amount, 2);
    if (!a || *a <= 0) return kBadAmount;
    (add ? s.deposits_added : s.deposits_returned) += *a;
    return kOk;
}

Code close_receipt(State& s, std::string_view total) {
    if (!s.receipt_open) return kWrongState;
    auto t = parse_fixed(total, 2);
    if (!t) return kBadAmount;
    if (s.lines.empty()) return kEmptyReceipt;
    if (*t != s.sales_total()) return kTotalMismatch;
    // Payments are optional: with none given the receipt closes on the total alone. Once there are
    // some, 5.00 and 4.00 against 10.00 is refused, while paying more than the total is accepted.
    if (!s.payments.empty()) {
        std::int64_t paid = 0;
        for (const auto& p : s.payments) paid += p.amount;
        if (paid < *t) return kPaymentShort;
    }
    s.receipt_open = false;
    ++s.receipts;
    s.last_total = *t;
    return kOk;
}

Code cancel_receipt(State& s) {
    if (!s.receipt_open) return kWrongState;
    s.receipt_open = false;
    s.lines.clear();
    s.payments.clear();
    s.deposits_added = s.deposits_returned = 0;
    ++s.cancelled;
    return kOk;
}

Code daily_report(State& s) {
    if (s.receipt_open) return kWrongState;
    ++s.daily_reports;
    return kOk;
}

Code period_report(State& s, std::string_view from, std::string_view to) {
    if (s.receipt_open) return kWrongState;
    if (!valid_date(trim(from)) || !valid_date(trim(to))) return kBadAmount;
    ++s.period_reports;
    return kOk;
}

Code run_report(State& s, int number, std::string_view from, std::string_view to) {
    // Counted from 1, and checked before the open receipt, which the called report function
    // refuses itself.
    if (number < 1 || static_cast<std::size_t>(number) > s.reports.size()) return kBadReport;
    return s.reports[static_cast<std::size_t>(number - 1)].type == 1 ? period_report(s, from, to)
                                                                     : daily_report(s);
}

Code open_drawer(State& s, int drawer) {
    if (drawer < 1 || drawer > 2) return kBadDrawer;
    ++s.drawer_opened;
    s.last_drawer = drawer;
    return kOk;
}

Code show_display(State& s, std::string_view l1, std::string_view l2, std::string_view l3) {
    s.display[0] = std::string(l1);
    s.display[1] = std::string(l2);
    s.display[2] = std::string(l3);
    return kOk;
}

}  // namespace op

std::string driver_list(const State& s) {
    // A raw list replaces the built one entirely and is answered without any check of its form.
    if (!s.driver_list_raw.empty()) return s.driver_list_raw;
    std::string out;
    for (const auto& d : s.drivers) {
        if (!out.empty()) out += ';';
        out += d.name + "~" + d.display;
    }
    return out;
}

const Driver* find_driver(const State& s, std::string_view name) {
    for (const auto& d : s.drivers)
        if (equal_nocase(d.name, trim(name))) return &d;
    return nullptr;
}

}  // namespace yeb::fiscal_emulator
