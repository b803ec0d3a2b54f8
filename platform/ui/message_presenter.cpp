/*
 * Turns a numbered message into a message box request and hands it to the dialog service, whose
 * answer goes back to the message service.
 */
#include "platform/ui/message_presenter.hpp"

#include <memory>

#include "platform/msg/message_service.hpp"

namespace yeb::ui {

namespace {
std::string clipped(const std::string& s) {
    // npos means the text is empty or all spaces.
    auto end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}
}  // namespace

MessageBoxRequest message_box_for(const msg::Message& m) {
    MessageBoxRequest r;
    switch (m.entry.kind) {
    case 2: r.caption = "Ostrzeżenie"; r.icon = Icon::Warning; break;
    case 3: r.caption = "Błąd"; r.icon = Icon::Stop; break;
    case 4: r.caption = "Pytanie"; r.icon = Icon::Question; break;
    default: r.caption = "Informacja"; r.icon = Icon::Information; break;
    }
    // Kind 3 with number 45 gives "Błąd (45)".
    r.caption += " (" + std::to_string(m.number) + ")";
    r.text = clipped(m.entry.text);
    auto add = [&](const char* label, const std::string& t) {
        std::string c = clipped(t);
        // Blank parts, also those of spaces only, add neither label nor separator.
        if (!c.empty()) r.text += std::string("||") + label + c;
    };
    add("Przyczyna: ", m.entry.cause);
    add("Remedium: ", m.entry.remedy);
    add("Zaawansowane: ", m.entry.details);
    // A message without buttons gets OK, so that the box can be answered.
    r.buttons = m.entry.buttons ? m.entry.buttons : button::Ok;
    r.default_button = static_cast<unsigned>(m.default_button);
    return r;
}

LONG DialogPresenter::present(const msg::Message& m) {
    MessageBoxRequest r = message_box_for(m);
    return static_cast<LONG>(dialogs().message_box(r));
}

void install_dialog_presenter() { msg::set_presenter(std::make_shared<DialogPresenter>()); }

}  // namespace yeb::ui
