// The numbered message catalogue of the system. Its rows are data, message_catalogue.tsv
// (tab-separated, UTF-8, one entry a row in the order of filling, the first line naming the
// columns id, kind, buttons, default, flag1, flag2, flag4, flag5, text, cause, remedy,
// details), compiled into the library as bytes; nothing is read from disk.
// ZaladujDefinicjeKomunikatow fills the error manager's entry queue with it anew.
#pragma once

#include <string_view>
#include <vector>

#include "platform/msg/entry.hpp"
#include "platform/msg/error_manager.hpp"

namespace yeb::startup {

// Widest text an entry keeps (its four texts are STRING(3000)).
inline constexpr std::size_t kMessageTextWidth = 3000;

// The embedded rows, exactly as the data file holds them.
std::string_view message_catalogue_data();

// Parses rows in the file's format: every field of every entry is set, texts are cut to
// 3000 characters and clipped, the unused flags are 0, the fifth text is empty.
// Throws std::invalid_argument naming the line of a malformed row.
std::vector<msg::Entry> parse_message_catalogue(std::string_view data);

// The catalogue, parsed from the embedded rows, in the order of filling.
std::vector<msg::Entry> message_catalogue();

// Frees every entry of the manager's queue, prepares it for a new catalogue (INICJUJBLEDY)
// and appends each entry in order.
void fill_error_manager(msg::ErrorManagerClass& manager, const std::vector<msg::Entry>& entries);

// The first step of every start: the catalogue into GLOBALERRORS, anew.
void ZaladujDefinicjeKomunikatow();

}  // namespace yeb::startup
