// The message service's presenter on the dialog service: every message shown by number
// becomes a message box of whichever backend runs.
#pragma once

#include "platform/msg/message.hpp"
#include "platform/ui/dialogs.hpp"

namespace yeb::ui {

class DialogPresenter : public msg::Presenter {
public:
    LONG present(const msg::Message& m) override;
};

// The message box a message becomes: caption by kind, text with the cause, remedy and
// details on lines of their own, the icon, the buttons and the default button.
MessageBoxRequest message_box_for(const msg::Message& m);

// Makes the message service show its messages through the dialog service.
void install_dialog_presenter();

}  // namespace yeb::ui
