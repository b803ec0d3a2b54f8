// The record layout of a barcode data collector at this workstation: the record length,
// the line-break flag, the fill character and five fields given by their first and last
// character positions. Mode 2 is the second kind of collector, with a layout of its own.
#pragma once

#include <array>
#include <optional>
#include <utility>
#include <string>

#include "platform/exports/types.hpp"

namespace yeb::dictionaries {

struct CollectorField {
    LONG start = 0, end = 0;  // absent: both 0
    bool present() const { return end > 0; }
    bool operator==(const CollectorField&) const = default;
};

struct CollectorLayout {
    LONG length = 0;
    LONG no_line_break = 0;
    std::array<CollectorField, 5> fields;  // code, quantity, third, fourth, fifth
    std::string fill = ",";
    bool operator==(const CollectorLayout&) const = default;
};

// "Software\YEB\Kolektory", or "...\KolektoryIMT" in mode 2.
std::string collector_key(SHORT mode);
CollectorLayout builtin_collector_layout(SHORT mode);

// Where the layout is kept. Until the workstation's registry settings have their own
// module these read and write the registry directly: the current user's hive, falling
// back whole to the machine's when that gives no record length, then to the built-in
// layout; written to the current user's hive only.
CollectorLayout read_collector_layout(SHORT mode);
bool write_collector_layout(SHORT mode, const CollectorLayout& layout);

// The first value (in field order, start before end) above 0 that lies inside another
// field's range: its field (0-4) and 0 start / 1 end; {-1, 0} when none.
std::pair<int, int> collector_overlap(const CollectorLayout& layout);

void DEFINIUJREKORDKOLEKTORA(std::optional<SHORT> mode);

}  // namespace yeb::dictionaries
