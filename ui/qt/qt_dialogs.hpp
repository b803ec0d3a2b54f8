// The dialog service on the desktop: message boxes with the message service's buttons
// and default, the colour dialog with the 16 custom colours its caller keeps, file and
// folder dialogs with "|" filters, the popup menu. Each is shown by the GUI thread, over
// the calling thread's newest window, and the calling thread waits for its answer.
#pragma once

#include "platform/ui/dialogs.hpp"


namespace yeb::ui::qt {

class Gui;

class QtDialogs : public DialogService {
public:
    explicit QtDialogs(Gui& gui) : gui_(gui) {}
    unsigned message_box(const MessageBoxRequest& r) override;
    bool choose_colour(ColourRequest& r) override;
    bool choose_file(FileRequest& r) override;
    bool choose_folder(FolderRequest& r) override;
    int popup_menu(const std::vector<std::string>& items) override;

private:
    Gui& gui_;
};

}  // namespace yeb::ui::qt
