/*
 * Finds a procedure in an export table at run time, calls it with arguments packed in a vector,
 * and turns the text it answers into a whole number, with a failure at any step ending as 0.
 */
#include "fiscal/config_variable.hpp"

#include <string>
#include <vector>

#include "platform/exports/call.hpp"
#include "platform/num/decimal.hpp"

extern "C" const yeb_export* yeb_proc_exports(size_t* count);

namespace yeb::fis {

long long text_number(std::string_view text) {
    auto d = num::Decimal::parse(text);
    if (!d) return 0;
    // The coefficient holds the digits without the point, so "12.75" comes as 1275 with scale 2
    // and two divisions leave 12.
    num::int128 units = d->coefficient();
    for (int i = 0; i < d->scale(); ++i) units /= 10;  // the fraction is cut off
    if (units > 0x7fffffffffffffffLL || units < -0x7fffffffffffffffLL) return 0;
    return static_cast<long long>(units);
}

LONG fiscalisation_date() {
    std::size_t n = 0;
    const yeb_export* table = yeb_proc_exports(&n);
    exports::ExportTable t(table, table == nullptr ? 0 : n);
    const yeb_export* e = t.find("POBIERZ_ZMIENNA_KONFIG@FSBSSSBSB");
    if (e == nullptr) return 0;
    std::vector<exports::Arg> args;
    args.emplace_back(std::string());
    args.emplace_back(995);
    args.emplace_back(0);
    args.emplace_back(std::string());
    args.emplace_back(std::string("Data fiskalizacji systemu"));
    exports::CallResult r = exports::call(*e, args);
    if (!r.ok()) return 0;
    long long v = text_number(r.text);
    return v > 0x7fffffffLL || v < -0x7fffffffLL ? 0 : static_cast<LONG>(v);
}

}  // namespace yeb::fis
