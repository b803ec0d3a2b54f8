/*
 * Turns a name or the environment into a choice of where windows appear, and gives that choice
 * effect by loading a backend library at run time. Installing looks up a C entry point in the
 * library, has it create the backend and hands that to the UI layer. The session remembers the
 * choice, so its destructor knows whether there is a backend to take down.
 */
#include "host/ui_choice.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "platform/ui/backend.hpp"

namespace yeb::host {

std::optional<Ui> parse_ui(std::string_view name) {
    if (name == "qt") return Ui::Desktop;
    if (name == "terminal") return Ui::Terminal;
    if (name == "hidden") return Ui::Hidden;
    return std::nullopt;
}

Ui default_ui() {
    // A variable set to an empty text counts as unset.
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* d = std::getenv(v); d != nullptr && *d != '\0') return Ui::Desktop;
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) ? Ui::Terminal : Ui::Hidden;
}

namespace {

// A backend library beside the product libraries, else where the loader finds it; kept
// loaded for the process.
void* load_backend(const std::filesystem::path& library_dir, const char* file, std::string& err) {
    for (const std::filesystem::path& p : {library_dir / file, std::filesystem::path(file)}) {
        if (void* lib = dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL)) return lib;
        // The first failure is kept, so the message speaks of the copy in library_dir even when
        // the loader's search fails too.
        if (err.empty()) err = dlerror();
    }
    return nullptr;
}

}  // namespace

bool UiSession::install(Ui ui, const std::filesystem::path& library_dir, std::string* why) {
    // Each failure below puts this back to Hidden, so interactive() answers false, the destructor
    // does nothing, and install can be called again with another choice.
    ui_ = ui;
    if (ui == Ui::Hidden) return true;
    if (ui == Ui::Terminal) {
        std::string err;
        void* lib = load_backend(library_dir, "libyeb_ui_terminal.so", err);
        using Create = ui::Backend* (*)();
        auto create = lib ? reinterpret_cast<Create>(dlsym(lib, "yeb_ui_terminal_create")) : nullptr;
        ui::Backend* b = create ? create() : nullptr;
        if (b == nullptr) {
            if (why) *why = "the terminal backend is not installed (" + (err.empty() ? std::string("no backend") : err) + ")";
            ui_ = Ui::Hidden;
            return false;
        }
        // The shared_ptr owns the backend; deleting it runs code in the library, which therefore
        // must stay loaded.
        ui::set_backend(std::shared_ptr<ui::Backend>(b));
        return true;
    }
    std::string err;
    void* lib = load_backend(library_dir, "libyeb_ui_qt.so", err);
    using Create = ui::Backend* (*)(char*, unsigned long);
    auto create = lib ? reinterpret_cast<Create>(dlsym(lib, "yeb_ui_qt_create")) : nullptr;
    if (create == nullptr) {
        if (why) *why = "the desktop backend is not installed (" + err + ")";
        ui_ = Ui::Hidden;
        return false;
    }
    // Zeroed, so a create that writes no cause leaves an empty text.
    char cause[512] = {};
    ui::Backend* b = create(cause, sizeof cause);
    if (b == nullptr) {
        if (why) *why = cause;
        ui_ = Ui::Hidden;
        return false;
    }
    // Looked up only once a backend exists; a library without this symbol leaves null, which the
    // destructor skips.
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
