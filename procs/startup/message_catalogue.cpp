/*
 * Turns the tab-separated bytes linked into the library into message entries and loads them into
 * the error manager. The parser walks a view over the bytes line by line, splits each line into a
 * fixed array of fields and converts them by position, so the column order is part of the format.
 * One malformed row throws and discards everything parsed so far; a partial catalogue is never
 * returned.
 */
#include "procs/startup/message_catalogue.hpp"

#include <charconv>
#include <cstdint>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "platform/text/fixed.hpp"

// The array is declared without a bound, so its length comes from the separate size symbol and no
// terminating zero is needed.
extern const unsigned char yeb_message_catalogue_tsv[];
extern const std::size_t yeb_message_catalogue_tsv_size;

namespace yeb::startup {
namespace {

constexpr std::size_t kColumns = 12;

[[noreturn]] void malformed(std::size_t line, const std::string& what) {
    throw std::invalid_argument("message catalogue, line " + std::to_string(line) + ": " + what);
}

// The whole field must be a number within lo and hi: "12x", " 5", "+5" and an empty field are all
// refused, while "-5" passes if lo allows it.
template <class T>
T number(std::string_view field, long long lo, long long hi, std::size_t line, const char* name) {
    long long v = 0;
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), v);
    if (ec != std::errc{} || end != field.data() + field.size() || field.empty() || v < lo || v > hi)
        malformed(line, std::string(name) + " \"" + std::string(field) + "\"");
    return static_cast<T>(v);
}

std::uint8_t byte(std::string_view field, std::size_t line, const char* name) {
    // The range is checked before the cast, so 256 is an error and does not wrap to 0.
    return number<std::uint8_t>(field, 0, 255, line, name);
}

std::string message_text(std::string_view field) { return text::string_value(field, kMessageTextWidth); }

}  // namespace

std::string_view message_catalogue_data() {
    // The view owns nothing; it points at static data and stays valid while the library is loaded.
    return std::string_view(reinterpret_cast<const char*>(yeb_message_catalogue_tsv), yeb_message_catalogue_tsv_size);
}

std::vector<msg::Entry> parse_message_catalogue(std::string_view data) {
    std::vector<msg::Entry> entries;
    std::size_t line_no = 0;
    while (!data.empty()) {
        const std::size_t eol = data.find('\n');
        std::string_view line = data.substr(0, eol);
        // A last row without a newline is still parsed, and a newline at the end adds no extra
        // row.
        data = eol == std::string_view::npos ? std::string_view{} : data.substr(eol + 1);
        ++line_no;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Skipped lines have already been counted, so the number in an error matches the line in
        // the data file.
        if (line_no == 1 || line.empty()) continue;  // the column names

        std::string_view f[kColumns];
        std::size_t n = 0;
        // Neighbouring tabs give an empty field, and a tab at the end gives an empty last one:
        // "a", tab, tab, "b" is three fields.
        for (;;) {
            const std::size_t tab = line.find('\t');
            // Tested before the store, so a thirteenth field throws without being written past the
            // array.
            if (n == kColumns) malformed(line_no, "more than 12 fields");
            f[n++] = line.substr(0, tab);
            if (tab == std::string_view::npos) break;
            line.remove_prefix(tab + 1);
        }
        if (n != kColumns) malformed(line_no, std::to_string(n) + " fields instead of 12");

        msg::Entry e;
        e.id = number<std::int32_t>(f[0], INT32_MIN, INT32_MAX, line_no, "id");
        e.kind = byte(f[1], line_no, "kind");
        e.buttons = byte(f[2], line_no, "buttons");
        e.default_button = byte(f[3], line_no, "default");
        e.flag1 = byte(f[4], line_no, "flag1");
        e.flag2 = byte(f[5], line_no, "flag2");
        // Has no column, which is why flag4 is read from field 6 and not field 7.
        e.flag3 = 0;
        e.flag4 = byte(f[6], line_no, "flag4");
        e.flag5 = byte(f[7], line_no, "flag5");
        e.flag6 = 0;
        e.text = message_text(f[8]);
        e.cause = message_text(f[9]);
        e.remedy = message_text(f[10]);
        e.details = message_text(f[11]);
        e.extra_text.clear();
        entries.push_back(std::move(e));
    }
    return entries;
}

std::vector<msg::Entry> message_catalogue() { return parse_message_catalogue(message_catalogue_data()); }

void fill_error_manager(msg::ErrorManagerClass& manager, const std::vector<msg::Entry>& entries) {
    manager.free_entries();
    manager.INICJUJBLEDY();
    for (const msg::Entry& e : entries) manager.add_entry(e);
}

// The rows are parsed before the manager's queue is emptied, so a malformed row throws while the
// earlier entries are still in place.
void ZaladujDefinicjeKomunikatow() { fill_error_manager(msg::GLOBALERRORS(), message_catalogue()); }

}  // namespace yeb::startup
