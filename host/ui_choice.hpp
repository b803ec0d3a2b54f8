// Where yebhost shows its windows: the desktop (the Qt backend, loaded at run time so
// that a machine without a display or without Qt runs the host all the same), the
// terminal, or nowhere (hidden: windows close as cancelled).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace yeb::host {

enum class Ui { Desktop, Terminal, Hidden };

// "qt", "terminal", "hidden"; none for anything else.
std::optional<Ui> parse_ui(std::string_view name);
// Without --ui: the desktop when DISPLAY or WAYLAND_DISPLAY is set, else the terminal when
// standard input and output are terminals, else hidden.
Ui default_ui();

// The backend installed for the run; the desktop's GUI ends with it.
class UiSession {
public:
    UiSession() = default;
    ~UiSession();
    UiSession(const UiSession&) = delete;
    UiSession& operator=(const UiSession&) = delete;
    // Installs the backend of `ui`; false (and *why) when the desktop cannot start.
    bool install(Ui ui, const std::filesystem::path& library_dir, std::string* why);
    // Windows are shown to a person (the login and the database choice can be cancelled).
    bool interactive() const { return ui_ != Ui::Hidden; }

private:
    Ui ui_ = Ui::Hidden;
    void (*shutdown_)() = nullptr;
};

}  // namespace yeb::host
