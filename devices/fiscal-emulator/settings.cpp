// The fault plan, the printer's settings by name and the state as the CLI shows it.
#include "devices/fiscal-emulator/emulator.hpp"

#include <cctype>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace yeb::fiscal_emulator {
namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char is required because tolower is undefined for negative values,
    // which bytes above 127 would be where char is signed.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The result is a view into the caller's text, so that text must outlive it. Blank input gives an
// empty view.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Takes the first word off s and leaves the trimmed remainder: "FP_LOGIN refuse 5" returns
// "FP_LOGIN" and leaves "refuse 5". When nothing is left it returns an empty word, which integer
// rejects.
std::string_view next_word(std::string_view& s) {
    s = trim(s);
    std::size_t end = 0;
    while (end < s.size() && !std::isspace(static_cast<unsigned char>(s[end]))) ++end;
    std::string_view w = s.substr(0, end);
    s = trim(s.substr(end));
    return w;
}

std::optional<std::int64_t> integer(std::string_view w) {
    // strtoll needs a NUL-ended string, which a view does not promise, hence the copy.
    std::string t(w);
    if (t.empty()) return std::nullopt;
    char* end = nullptr;
    long long v = std::strtoll(t.c_str(), &end, 0);
    // The whole word has to be a number, so "5x" is refused. A value too large for long long is
    // clamped by strtoll and then fails the callers' range checks where they have them.
    if (*end != '\0') return std::nullopt;
    return v;
}

std::vector<std::string> split(std::string_view s, char sep) {
    std::vector<std::string> out;
    // An empty text gives no items rather than one empty item, so setting reports or drivers to
    // nothing clears the list.
    if (s.empty()) return out;
    while (true) {
        std::size_t p = s.find(sep);
        out.emplace_back(s.substr(0, p));
        // The piece after the last separator is kept even when empty: "a;" gives "a" and "".
        if (p == std::string_view::npos) break;
        s.remove_prefix(p + 1);
    }
    return out;
}

}  // namespace

std::vector<Fault> parse_fault_plan(std::string_view text) {
    std::vector<Fault> plan;
    std::string_view rest = text;
    while (!rest.empty()) {
        std::size_t end = rest.find_first_of(";\n");
        std::string_view rule = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        // Rules are split first and comments cut second, so a comment ends at ';' as well as at
        // the line end. In "# off; FP_LOGIN missing" the second rule is active.
        if (std::size_t hash = rule.find('#'); hash != std::string_view::npos)
            rule = rule.substr(0, hash);
        rule = trim(rule);
        if (rule.empty()) continue;
        auto bad = [&] { return std::invalid_argument("bad fault rule: " + std::string(rule)); };
        std::string_view words = rule;
        Fault f;
        f.target = std::string(next_word(words));
        std::string action = lower(next_word(words));
        if (action == "refuse") {
            auto code = integer(next_word(words));
            // The FP_ answers are one byte, hence the range. Code 0 is allowed: the call then
            // reports success while the device does nothing.
            if (!code || *code < 0 || *code > 255) throw bad();
            f.action = FaultAction::Refuse;
            f.code = static_cast<std::int32_t>(*code);
        } else if (action == "com-error") {
            auto number = integer(next_word(words));
            if (!number) throw bad();
            f.action = FaultAction::ComError;
            // Going through 32 unsigned bits lets an HRESULT be written in hex: 0x80020006 is
            // 2147614726 and becomes -2147352570, and that negative decimal gives the same code.
            f.code = static_cast<std::int32_t>(static_cast<std::uint32_t>(*number));
            f.description = std::string(words);
            // The description takes the rest of the rule, spaces included. Clearing words keeps
            // the check for leftovers below from rejecting it.
            words = {};
        } else if (action == "missing") {
            f.action = FaultAction::Missing;
        } else if (action == "none" && lower(f.target) == "create") {
            // Accepted for create alone; with another target the word "none" falls through to the
            // error.
            f.action = FaultAction::NoObject;
        } else {
            throw bad();
        }
        // Leftover words make the rule bad, so "TestReady missing now" throws instead of being
        // half understood.
        if (!words.empty()) throw bad();
        if (lower(f.target) == "create" && f.action == FaultAction::Refuse)
            throw bad();  // creation has no answer
        plan.push_back(std::move(f));
    }
    return plan;
}

std::optional<Fault> find_fault(const std::vector<Fault>& plan, std::string_view target) {
    std::string t = lower(target);
    // The search runs from the back so that later rules override earlier ones: after "TestReady
    // refuse 1; testready refuse 2" the code is 2. The rule is returned as a copy, so it stays
    // valid after the plan is gone.
    for (auto it = plan.rbegin(); it != plan.rend(); ++it)
        if (lower(it->target) == t) return *it;
    return std::nullopt;
}

bool apply_setting(State& s, std::string_view key, std::string_view value) {
    // The target is written only after the value has passed, so a rejected setting leaves the
    // state as it was. Only 0 and 1 are accepted.
    auto flag = [&](bool& b) {
        auto v = integer(value);
        if (!v || (*v != 0 && *v != 1)) return false;
        b = *v == 1;
        return true;
    };
    // Generic because the fields may differ in type. The bounds have to fit the field, as they are
    // what keeps the cast from losing digits.
    auto number = [&](auto& n, std::int64_t lo, std::int64_t hi) {
        auto v = integer(value);
        if (!v || *v < lo || *v > hi) return false;
        n = static_cast<std::remove_reference_t<decltype(n)>>(*v);
        return true;
    };
    std::string k = lower(key);
    if (k == "online") return flag(s.online);
    if (k == "fiscal") return flag(s.fiscal);
    if (k == "ready") return flag(s.ready);
    if (k == "paper-low") return flag(s.paper_low);
    if (k == "text-display") return flag(s.text_display);
    if (k == "display-kind") return number(s.display_kind, 0, 3);
    if (k == "display-width") return number(s.display_width, 0, 63);
    if (k == "invoices") return number(s.invoices, 0, 0x7fffffff);
    // The comma operator assigns first and then yields true, so text settings accept any value.
    if (k == "vat-letters") return s.vat_letters = std::string(value), true;
    if (k == "printer-type") return s.printer_type = std::string(value), true;
    if (k == "unique-number") return s.unique_number = std::string(value), true;
    if (k == "payment-forms") return s.payment_forms = std::string(value), true;
    if (k == "driver-list") return s.driver_list_raw = std::string(value), true;
    if (k == "reports") {
        std::vector<Report> reports;
        for (const auto& r : split(value, ';')) {
            // The last colon is the divider, so a name may contain colons itself: "Raport:
            // dobowy:1" has the name "Raport: dobowy" and type 1.
            std::size_t colon = r.rfind(':');
            auto type = colon == std::string::npos ? std::nullopt
                                                   : integer(std::string_view(r).substr(colon + 1));
            if (!type) return false;
            reports.push_back({r.substr(0, colon), static_cast<int>(*type)});
        }
        // Replaced only when every item has parsed, so one bad report keeps the whole old list.
        s.reports = std::move(reports);
        return true;
    }
    if (k == "drivers") {
        std::vector<Driver> drivers;
        for (const auto& d : split(value, ';')) {
            auto f = split(d, '~');
            // All four fields must be there, though they may be empty: "a~b~~" passes and "a~b"
            // does not.
            if (f.size() != 4) return false;
            // Drivers are separated by ';' in the setting, so ports and speeds are written with
            // commas and changed here: "COM1,COM2" is stored as "COM1;COM2".
            auto join = [](std::string t) {
                for (char& c : t)
                    if (c == ',') c = ';';
                return t;
            };
            drivers.push_back({f[0], f[1], join(f[2]), join(f[3])});
        }
        s.drivers = std::move(drivers);
        return true;
    }
    return false;
}

std::string describe(const State& s) {
    std::ostringstream o;
    // The switch back to decimal is needed because hex stays set on the stream and would change
    // every later number. Flags print as 0 or 1, the form apply_setting reads. The driver-list
    // line shows the text the object answers, which may be built from the drivers.
    o << "status=0x" << std::hex << s.status_word() << std::dec << '\n'
      << "online=" << s.online << "\nfiscal=" << s.fiscal << "\nready=" << s.ready
      << "\npaper-low=" << s.paper_low << "\ntext-display=" << s.text_display
      << "\ndisplay-kind=" << s.display_kind << "\ndisplay-width=" << s.display_width
      << "\nvat-letters=" << s.vat_letters << "\nprinter-type=" << s.printer_type
      << "\nunique-number=" << s.unique_number << "\npayment-forms=" << s.payment_forms
      << "\ndriver-list=" << driver_list(s)
      << "\nlogged-in=" << s.logged_in << "\nstation=" << s.station << "\ncashier=" << s.cashier
      << "\nreceipt-open=" << s.receipt_open << "\nreceipt-text=" << s.receipt_text
      << "\nreceipt-id=" << s.receipt_id << "\nreceipt-lines=" << s.lines.size()
      << "\nreceipt-total=" << format_fixed(s.sales_total(), 2)
      << "\nreceipt-payments=" << s.payments.size() << "\nreceipts=" << s.receipts
      << "\ninvoices=" << s.invoices << "\ndaily-reports=" << s.daily_reports
      << "\nperiod-reports=" << s.period_reports << "\ncancelled=" << s.cancelled
      << "\nlast-total=" << format_fixed(s.last_total, 2) << "\ndrawer-opened=" << s.drawer_opened
      << "\nlast-drawer=" << s.last_drawer << "\ndisplay1=" << s.display[0]
      << "\ndisplay2=" << s.display[1] << "\ndisplay3=" << s.display[2]
      << "\nobjects-alive=" << (s.objects_created - s.objects_released) << '\n';
    return o.str();
}

}  // namespace yeb::fiscal_emulator
