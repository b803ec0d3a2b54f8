#include "host/ui_choice.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "platform/ui/backend.hpp"
#include "platform/ui/terminal/terminal_backend.hpp"

namespace yeb::host {

std::optional<Ui> parse_ui(std::string_view name) {
    if (name == "qt") return Ui::Desktop;
    if (name == "terminal") return Ui::Terminal;
    if (name == "hidden") return Ui::Hidden;
    return std::nullopt;
}

Ui default_ui() {
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* d = std::getenv(v); d != nullptr && *d != '\0') return Ui::Desktop;
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) ? Ui::Terminal : Ui::Hidden;
}

bool UiSession::install(Ui ui, const std::filesystem::path& library_dir, std::string* why) {
    ui_ = ui;
    if (ui == Ui::Hidden) return true;
    if (ui == Ui::Terminal) {
        ui::set_backend(std::make_shared<ui::TerminalBackend>());
        return true;
    }
    void* lib = nullptr;
    std::string err;
    for (const std::filesystem::path& p : {library_dir / "libyeb_ui_qt.so", std::filesystem::path("libyeb_ui_qt.so")}) {
        if ((lib = dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL)) != nullptr) break;
        if (err.empty()) err = dlerror();
    }
    using Create = ui::Backend* (*)(char*, unsigned long);
    auto create = lib ? reinterpret_cast<Create>(dlsym(lib, "yeb_ui_qt_create")) : nullptr;
    if (create == nullptr) {
        if (why) *why = "the desktop backend is not installed (" + err + ")";
        ui_ = Ui::Hidden;
        return false;
    }
    char cause[512] = {};
    ui::Backend* b = create(cause, sizeof cause);
    if (b == nullptr) {
        if (why) *why = cause;
        ui_ = Ui::Hidden;
        return false;
    }
    shutdown_ = reinterpret_cast<void (*)()>(dlsym(lib, "yeb_ui_qt_shutdown"));
    ui::set_backend(std::shared_ptr<ui::Backend>(b));
    return true;
}

UiSession::~UiSession() {
    if (ui_ == Ui::Hidden) return;
    // The backend goes first, then the desktop's thread, before the program's exit.
    ui::set_backend(nullptr);
    if (shutdown_) shutdown_();
}

}  // namespace yeb::host
