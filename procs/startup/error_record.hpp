// The record of a shown message: a row of Komunikaty with the message's kind, number and
// texts, and a screenshot taken by the add-ons object ("Yeb.QZDodatki"), kept as a file
// in the screenshot folder (KatalogZrzutow, its path in the row) or, without one, in
// the row itself. The message service calls it for every message it shows, once the hook
// is installed. Failures go to the debug trace only; nothing is shown.
#pragma once

#include <string>

#include "platform/exports/types.hpp"
#include "platform/msg/error_manager.hpp"
#include "platform/msg/message.hpp"

namespace yeb::startup {

// Records the message the calling thread is showing (nothing when it shows none).
void ZapiszBladZeZrzutem(msg::ErrorManagerClass& self);

// Makes the message service record every message it shows.
void install_error_record_hook();
// The hook itself: `m` becomes the thread's current message for the record.
void record_shown_message(const msg::Message& m);

// The add-ons object's interface as callers bind it, slot by slot.
extern const char* const kAddOnsProgId;     // "Yeb.QZDodatki"
extern const char* const kAddOnsInterface;  // "|queryInterface|QUERYINTERFACE(*CSTRING),LONG;..."

// Registers the add-ons object under its ProgID (done when the library loads).
void register_add_ons();

// What a screenshot holds on this system: the calling thread's open windows as text.
std::string render_thread_windows();

namespace detail {
// The further-text column from an entry's cause, remedy and details.
std::string further_text(const msg::Entry& e);
// Removes the files of `folder` whose names start with "YEB" and that were last changed
// before day `date` (old screenshots); regular files only.
void remove_old_screenshots(const std::string& folder, LONG date);
}  // namespace detail

}  // namespace yeb::startup
