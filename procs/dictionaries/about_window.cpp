/*
 * Shows the program's about window on a thread of its own, with the version, a picture and two
 * buttons that open tool windows. YEBABOUT turns its optional number into text and starts the
 * thread; _YEBABOUT builds the window there and runs its event loop until it closes. The picture
 * choice and the tool windows are module-wide state that other code may set from another thread,
 * so one is atomic and the other sits behind a mutex.
 */
#include "procs/dictionaries/about_window.hpp"

#include <atomic>
#include <mutex>

#include "platform/frame/frame.hpp"
#include "platform/rt/thread.hpp"
#include "platform/text/fixed.hpp"
#include "platform/ui/window_frame.hpp"
#include "procs/exports.hpp"
#include "procs/startup/database_checks.hpp"

namespace yeb::dictionaries {

namespace {

constexpr const char* kProcedure = "_YebAbout";

std::atomic<bool> g_start_edition{false};
std::mutex g_tools_mu;
// Guarded by g_tools_mu; empty means that tools() supplies the two built-in windows.
std::optional<AboutToolWindows> g_tools;

// A tool window of this module: its caption, one line of text and a button to close it.
void small_window(const std::string& title, const std::string& procedure, const std::string& line) {
    ui::Window w(title);
    ui::WindowFrame frame(w, procedure);
    if (!frame.start()) {
        frame.finish();
        return;
    }
    w.add(ui::ControlKind::Prompt, "?Tekst", line);
    w.add(ui::ControlKind::Button, "?Zamknij", "Zamknij okno").as_default();
    if (frame.open()) {
        while (ui::Event* ev = frame.accept())
            if (ev->kind == ui::EventKind::Accepted && ui::same_name(ev->control, "?Zamknij")) w.close();
    }
    frame.finish();
}

std::string version_text() {
    const auto v = startup::POBIERZWERSJEPROGRAMU();
    return std::string(text::clip(v.major)) + "." + std::string(text::clip(v.minor));
}

AboutToolWindows tools() {
    {
        // The pair is copied out and the lock released before a window runs; holding it during a
        // window's event loop would block set_about_tool_windows() until that window closed.
        std::lock_guard l(g_tools_mu);
        if (g_tools) return *g_tools;
    }
    return {[] { small_window("Informacje techniczne", "YebAboutTech", "Wersja programu: " + version_text()); },
            [] {
                small_window("Zgłoszenie postulatu do programu", "YebAboutZgloszenie",
                             "Postulaty przyjmuje opiekun programu w Państwa firmie.");
            }};
}

}  // namespace

void set_start_edition(bool on) { g_start_edition = on; }
bool start_edition() { return g_start_edition; }

void set_about_tool_windows(std::optional<AboutToolWindows> w) {
    std::lock_guard l(g_tools_mu);
    g_tools = std::move(w);
}

LONG YEBABOUT(std::optional<LONG> mode) {
    // A missing mode becomes empty text, but 0 becomes "0", which is not empty and so disables
    // both tool buttons.
    std::string text = mode ? std::to_string(*mode) : std::string();
    // The text is captured by value because this function's local may be gone when the new thread
    // reads it.
    return rt::start([text] { _YEBABOUT(text); });
}

void _YEBABOUT(std::string mode) {
    frame::ProcedureFrame pf(kProcedure);
    // Set before the first early return, so a window that never opens also leaves 2.
    rt::GLOBALRESPONSE() = 2;
    if (!pf) return;
    ui::Window w("O programie ...", "YEB_PROC$_YebAbout$WINDOW");
    ui::WindowFrame frame(w, kProcedure);
    if (!frame.start()) {
        frame.finish();
        return;
    }
    w.placement.width = kAboutWidth;
    auto& picture = w.add(ui::ControlKind::Image, "?Obraz");
    picture.image = start_edition() ? "~aboutQZStart.bmp" : "aboutQZ.bmp";
    picture.width = kAboutPictureWidth;
    picture.x = (kAboutWidth - kAboutPictureWidth) / 2;
    w.add(ui::ControlKind::Prompt, "?WersjaPrompt", "Wersja:");
    w.add(ui::ControlKind::Prompt, "?Wersja", version_text());
    const bool tools_on = text::clip(mode).empty();
    w.add(ui::ControlKind::Button, "?Zgloszenie", "Zgłoszenie postulatu do programu").enabled = tools_on;
    w.add(ui::ControlKind::Button, "?Techniczne", "Informacje techniczne").enabled = tools_on;
    w.add(ui::ControlKind::Button, "?Zamknij", "Zamknij okno").as_default();
    if (frame.open()) {
        while (ui::Event* ev = frame.accept()) {
            if (ev->kind != ui::EventKind::Accepted) continue;
            // tools() is asked on each click, so a replacement set while this window is open takes
            // effect at the next click.
            if (ui::same_name(ev->control, "?Techniczne")) tools().technical();
            else if (ui::same_name(ev->control, "?Zgloszenie")) tools().suggestion();
            else if (ui::same_name(ev->control, "?Zamknij")) w.close();
        }
    }
    frame.set_response(2);
    frame.finish();
}

}  // namespace yeb::dictionaries

YEB_PROC_EXPORT("YEBABOUT@FOL", yeb::dictionaries::YEBABOUT)
YEB_PROC_EXPORT("_YEBABOUT@FSB", yeb::dictionaries::_YEBABOUT)
