/*
 * Copies a module's text into the shared catalogue as a one-button entry, on demand.
 */
#include "platform/msg/own_texts.hpp"

#include "platform/msg/error_manager.hpp"
#include "platform/msg/message.hpp"

namespace yeb::msg {

bool ensure_own_text(std::span<const OwnText> texts, LONG number) {
    for (const auto& t : texts) {
        if (t.number != number) continue;
        auto& oge = OGE();
        // This lookup comes before the insert, so a catalogue text is left unchanged.
        if (oge.find_entry(number)) return true;
        Entry e;
        e.id = number;
        e.text = t.text;
        e.kind = t.kind;
        e.buttons = OK;
        e.default_button = OK;
        oge.add_entry(e);
        return true;
    }
    return false;
}

}  // namespace yeb::msg
