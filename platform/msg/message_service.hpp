// The message service: catalogue messages by number (YEBERR), standard warnings,
// notices. Texts come from the catalogue of GLOBALERRORS, else from the service's own
// texts for the common numbers, else entry 999. In programming-interface mode
// (rt::QZAPIACTIVE) nothing is shown: messages are collected and the default button
// answers. While a message is shown rt::G_OTWARTEOKNOYEBERR is non-zero.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exports/types.hpp"
#include "platform/msg/entry.hpp"
#include "platform/msg/error_state.hpp"
#include "platform/msg/message.hpp"

namespace yeb::msg {

// Shows entry `number` with %1..%4; the button pressed.
LONG YEBERR(ULONG number, std::string_view a1 = {}, std::string_view a2 = {},
            std::string_view a3 = {}, std::string_view a4 = {});
// All arguments omitted: shows the error pending in GLOBALERRORS (0 when none).
LONG YEBERR();

// Standard warning `number` about a table or object, with an optional further text.
// 14 add, 16 write (Retry/Cancel), 18 delete, 25 add failed for good (Retry/Cancel),
// 34 transaction start, 35 read, 36 view open or filter.
LONG STANDARDWARNING(LONG number, std::string_view table = {}, std::string_view text = {});

// Mode 1 shows entry `number` as a notice without waiting; mode 0 removes it.
void SHOWMESSAGE(LONG number, LONG mode, std::string_view a1 = {}, std::string_view a2 = {},
                 std::string_view a3 = {}, std::string_view a4 = {});

void set_presenter(std::shared_ptr<Presenter> p);  // null: the terminal presenter
std::shared_ptr<Presenter> presenter();

// Called for every message actually shown (not for collected ones), on the showing
// thread, while the message window counts as open. Not called again from inside itself.
using ShownHook = void (*)(const Message&);
void set_shown_hook(ShownHook hook);

// A message that tells of something recorded for the administrator: whenever it is raised
// (shown or collected), its first line, arguments filled, is also written to the system log
// (log::administrator_record) with its number. The catalogue's owner names them.
void record_for_administrator(ULONG number);

// Messages collected in programming-interface mode, oldest first.
std::vector<Message> api_messages();
void clear_api_messages();

// --- building blocks ----------------------------------------------------------------
// %1..%4 and the error-state placeholders put in; inserted values are not scanned again.
std::string fill_placeholders(std::string_view text, const std::array<std::string, 4>& args,
                              const ErrorState& state);
// The default button of a mask: `wanted` when it is one button of the mask, else the
// first button of the mask (OK for an empty mask).
LONG default_button(BYTE buttons, BYTE wanted);
// The service's own entry for a number the catalogue may lack (100, 1002, 6059, ...,
// and 999), if it has one.
std::optional<Entry> builtin_entry(LONG number);
std::optional<Entry> standard_warning_entry(LONG number);

namespace detail {
// Shows or collects a composed message; the answer.
LONG deliver(Message m);
}  // namespace detail

}  // namespace yeb::msg
