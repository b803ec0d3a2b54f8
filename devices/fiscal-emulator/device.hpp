// Our fiscal printer: the device model that both faces (the FP_ entry points of the legacy
// driver library and the driver object "Yeb.QZDFDriver") drive. The whole device lives
// in a state file, so it outlives the driver library being unloaded after every call.
// Texts inside are UTF-8; amounts are hundredths, quantities ten-thousandths.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yeb::fiscal_emulator {

// Answers of the device (0 = accepted). Both faces answer them unchanged.
enum Code : std::uint8_t {
    kOk = 0,
    kWrongState = 2,       // a receipt is open (or not open) for this call
    kBadAmount = 4,        // an amount, date or number text the device cannot read
    kTotalMismatch = 5,    // the close total is not the sum of the lines
    kEmptyReceipt = 7,     // a close without lines
    kPaymentShort = 9,     // the payments given do not cover the total
    kOffline = 10,         // no connection to the printer
    kBadName = 31,         // a line without an item name
    kBadVat = 32,          // a VAT letter the printer does not know
    kBadQuantity = 33,     // a quantity (or deposit count) not above 0
    kBadValue = 34,        // a line value other than quantity x price
    kBadPaymentForm = 36,  // a payment form name the printer does not know
    kBadReport = 40,       // no such report
    kBadDrawer = 41,       // no such drawer
};

// Status word bits (FP_GETSTATUS).
inline constexpr std::uint32_t kStatusReceiptOpen = 0x1;
inline constexpr std::uint32_t kStatusCashier = 0x2;
inline constexpr std::uint32_t kStatusReady = 0x4;
inline constexpr std::uint32_t kStatusPaperLow = 0x8;
inline constexpr std::uint32_t kStatusFiscal = 0x1000000;
inline constexpr std::uint32_t kStatusTextDisplay = 0x4000000;

struct Line {
    std::string name, unit, vat;
    std::int64_t quantity = 0;  // 1/10000
    std::int64_t price = 0;     // 1/100
    std::int64_t value = 0;
    std::int64_t discount = 0;
};

struct Payment {
    int form = 0;           // the legacy form number; -1 on the object face
    std::string form_name;  // the printer's name of the form (object face)
    std::int64_t amount = 0;
    std::string text;
};

struct Report {
    std::string name;
    int type = 0;  // 1 = a period report (two dates)
};

struct Driver {
    std::string name, display, ports, speeds;  // ports and speeds: ";"-separated
};

struct State {
    // Settings of the printer (the CLI's `set`).
    bool online = true;
    bool fiscal = true;
    bool ready = true;
    bool paper_low = false;
    bool text_display = true;
    int display_kind = 3;    // 0..3
    int display_width = 20;  // 0..63
    std::string vat_letters = "ABCDEFG";
    std::string printer_type = "EMULATOR";
    std::string unique_number = "YEB00000001";
    std::string payment_forms = "Gotówka;Karta;Czek;Bon;Przelew;Kredyt";
    std::vector<Report> reports;
    std::vector<Driver> drivers;
    // The driver list exactly as the object answers it; empty = built from `drivers`.
    std::string driver_list_raw;

    // Cashier.
    bool logged_in = false;
    std::string station, cashier;

    // The open receipt.
    bool receipt_open = false;
    std::string receipt_text, receipt_id, receipt_cashier;
    std::vector<Line> lines;
    std::vector<Payment> payments;
    std::int64_t deposits_added = 0, deposits_returned = 0;  // 1/100

    // Counters and what was last printed or shown.
    std::int32_t receipts = 0, invoices = 0, daily_reports = 0, period_reports = 0,
                 shift_reports = 0;
    std::int32_t cancelled = 0, drawer_opened = 0, last_drawer = 0;
    std::int64_t last_total = 0;
    std::string display[3];
    std::int64_t objects_created = 0, objects_released = 0;
    std::int64_t journal_seq = 0;

    State();  // the default printer: three reports, four drivers
    std::uint32_t status_word() const;
    std::int64_t sales_total() const;  // sum of line values less discounts
};

// Reads "12", "-3.5", "0.125" as fixed point with `places` decimals (half away from zero
// beyond them); blanks around are allowed. nullopt for anything else.
std::optional<std::int64_t> parse_fixed(std::string_view text, int places);
std::string format_fixed(std::int64_t value, int places);

// Device operations: each answers a Code and changes the state only when it accepts.
namespace op {
Code login(State&, std::string_view station, std::string_view cashier);
Code logout(State&);
Code open_receipt(State&, std::string_view text, std::string_view id, std::string_view cashier);
Code add_line(State&, std::string_view name, std::string_view quantity, std::string_view unit,
              std::string_view price, std::string_view vat, std::string_view value,
              std::string_view discount);
Code add_payment(State&, int form, std::string_view form_name, std::string_view amount,
                 std::string_view text);
Code deposit(State&, bool add, std::int64_t number1, std::int64_t number2, std::string_view amount);
Code close_receipt(State&, std::string_view total);
Code cancel_receipt(State&);
// `number` counts from 1 in `State::reports`; a period report needs "dd/mm/yyyy" dates.
Code run_report(State&, int number, std::string_view from, std::string_view to);
Code daily_report(State&);
Code period_report(State&, std::string_view from, std::string_view to);
Code open_drawer(State&, int drawer);
Code show_display(State&, std::string_view l1, std::string_view l2, std::string_view l3);
}  // namespace op

// "name~display;..." as the driver object lists its drivers (or the raw list when set).
std::string driver_list(const State&);
const Driver* find_driver(const State&, std::string_view name);

}  // namespace yeb::fiscal_emulator
