// The dialog service: every question and standard dialog a window procedure or the
// message service shows goes through one injectable service. The running backend
// brings its own; in programming-interface mode nothing is shown.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace yeb::ui {

// Buttons of a message box, as the message service numbers them.
namespace button {
inline constexpr unsigned Ok = 1, Yes = 2, No = 4, Abort = 8, Retry = 16, Ignore = 32, Cancel = 64;
}

enum class Icon { None, Information, Warning, Stop, Question };

struct MessageBoxRequest {
    std::string caption;
    std::string text;  // "|" breaks a line
    Icon icon = Icon::None;
    unsigned buttons = button::Ok;  // mask
    unsigned default_button = 0;    // one of the mask; 0 = the first of the mask
};

// The colour dialog's options (the Windows colour-dialog flags).
namespace colour_flag {
inline constexpr unsigned RgbInit = 0x1, FullOpen = 0x2, AnyColour = 0x100;
}

struct ColourRequest {
    std::string title;
    std::int32_t colour = 0;  // in: the start colour (with RgbInit); out: the chosen one
    unsigned flags = colour_flag::RgbInit | colour_flag::FullOpen;
    std::array<std::int32_t, 16>* custom = nullptr;  // the custom colours, kept by the caller
};

struct FileRequest {
    std::string title;
    std::string filter;     // "Pliki INI|*.INI|Wszystkie pliki|*.*"
    std::string file;       // in: the start name; out: the chosen path
    std::string folder;     // the start folder; empty = the current one
    bool save = false;
    bool keep_folder = true;  // the process's current folder is left as it was
};

struct FolderRequest {
    std::string title;
    std::string folder;  // in: the start folder; out: the chosen one
};

class DialogService {
public:
    virtual ~DialogService() = default;
    // The button pressed (one bit of the mask).
    virtual unsigned message_box(const MessageBoxRequest& r) = 0;
    // true = a colour was chosen (r.colour and *r.custom may have changed).
    virtual bool choose_colour(ColourRequest& r) = 0;
    virtual bool choose_file(FileRequest& r) = 0;
    virtual bool choose_folder(FolderRequest& r) = 0;
    // A popup menu: items ("-" a separator, a leading "~" = unavailable); the chosen
    // item's number (1-based), 0 = none.
    virtual int popup_menu(const std::vector<std::string>& items) = 0;
    // Font face names with the Central European character set, none starting with
    // "@", sorted by name.
    virtual std::vector<std::string> font_list();
};

// The first button of the mask, or the default when it belongs to the mask.
unsigned default_answer(const MessageBoxRequest& r);

// "Pliki INI|*.INI|Wszystkie pliki|*.*" -> {{"Pliki INI", {"*.INI"}}, ...}; patterns
// of one entry may be separated by ";".
struct FileFilter {
    std::string name;
    std::vector<std::string> patterns;
};
std::vector<FileFilter> parse_filter(const std::string& filter);
// Case-insensitive match of a file name against "*.ini", "a?c.*".
bool matches_pattern(const std::string& name, const std::string& pattern);

// Message box lines: "|" splits.
std::vector<std::string> split_lines(const std::string& text);

// The font list of the system (fontconfig), filtered as font_list() says.
std::vector<std::string> system_fonts_central_european();

// The service of the running backend; in programming-interface mode one that shows
// nothing (message boxes answer their default button, the others are cancelled).
DialogService& dialogs();
// Replaces the service the backend offers (nullptr = the backend's own).
void set_dialog_service(std::shared_ptr<DialogService> s);

// A service that shows nothing: message boxes answer their default button, the
// other dialogs are cancelled.
class SilentDialogs : public DialogService {
public:
    unsigned message_box(const MessageBoxRequest& r) override { return default_answer(r); }
    bool choose_colour(ColourRequest&) override { return false; }
    bool choose_file(FileRequest&) override { return false; }
    bool choose_folder(FolderRequest&) override { return false; }
    int popup_menu(const std::vector<std::string>&) override { return 0; }
};

}  // namespace yeb::ui
