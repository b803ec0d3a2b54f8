// The standard dialogs built as windows of the model, so that any interactive backend
// shows them as it shows every other window: message box, colour dialog, open/save
// file, folder picker, popup menu. Their loops leave the thread's mailbox to the
// window under them.
#pragma once

#include "platform/ui/dialogs.hpp"

namespace yeb::ui {

class ModelDialogs : public DialogService {
public:
    unsigned message_box(const MessageBoxRequest& r) override;
    bool choose_colour(ColourRequest& r) override;
    bool choose_file(FileRequest& r) override;
    bool choose_folder(FolderRequest& r) override;
    int popup_menu(const std::vector<std::string>& items) override;
};

// The caption of a message box button (one bit of the mask).
const char* button_text(unsigned b);

// Windows RGB (0x00BBGGRR) as the "#RRGGBB" a person reads, and back; false when the
// text is no colour.
std::string colour_text(std::int32_t rgb);
bool parse_colour_text(const std::string& text, std::int32_t& rgb);

}  // namespace yeb::ui
