/*
 * Prepares the process for a start and then hands control to INICJALIZUJ_SYSTEM, whose result it
 * returns unchanged. The exception output, the colour hook and the registry root are set before
 * that call. Start parameters travel from strings into fixed buffers on the stack, and the
 * parameter group only refers to those buffers. The custom colours are shared by the whole process
 * under one mutex.
 */
#include "procs/startup/module_entry.hpp"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <unistd.h>

#include "platform/frame/frame.hpp"
#include "platform/log/exception_hook.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/os/crypto.hpp"
#include "platform/store/registry.hpp"
#include "platform/text/fixed.hpp"
#include "platform/ui/dialogs.hpp"
#include "procs/exports.hpp"
#include "procs/startup/system_init.hpp"
#include "shared/configuration_group.hpp"
#include "shared/start_params.hpp"

namespace yeb::startup {
namespace {

using Group = shared::Grupa_konfiguracji;

constexpr LONG kParamLength = 20;
constexpr const char* kRuntimeRoot = "HKEY_CURRENT_USER\\Software\\YEB\\YEBQZ";

std::mutex g_colours_mu;
std::array<LONG, 16> g_colours{};
std::atomic<ColourHook> g_colour_hook{nullptr};

// From the crashed context: the message goes to the standard error, nothing is allocated.
void show_exception(const char* caption, const char* text) {
    std::fputs(caption, stderr);
    std::fputs("\n", stderr);
    std::fputs(text, stderr);
    std::fputs("\n", stderr);
}

}  // namespace

LONG WybierzKolor(std::string_view, LONG& colour, LONG option) {
    // Held while the dialog is open, so a second dialog or a call of KoloryWlasne waits until it
    // closes.
    std::lock_guard l(g_colours_mu);
    ui::ColourRequest r;
    r.colour = colour;
    r.flags = ui::colour_flag::RgbInit | ui::colour_flag::FullOpen;
    if (option != 1) r.flags |= ui::colour_flag::AnyColour;
    std::array<std::int32_t, 16> custom = g_colours;
    r.custom = &custom;
    const bool chosen = ui::dialogs().choose_colour(r);
    // The custom colours are kept even when the dialog was cancelled; the caller's colour changes
    // only after a choice.
    g_colours = custom;
    if (chosen) colour = r.colour;
    return chosen ? 1 : 0;
}

ColourHook colour_dialog_hook() { return g_colour_hook.load(); }

std::array<LONG, 16> KoloryWlasne() {
    std::lock_guard l(g_colours_mu);
    return g_colours;
}

LONG INICJALIZACJA_SYSTEMU(std::optional<LONG> moduly) {
    {
        // The inner block ends this frame before the rest of the start runs. A frame that could
        // not be opened is reported, but the start goes on.
        frame::ProcedureFrame f("Inicjalizacja_systemu");
        if (!f) {
            f.close();
            msg::YEBERR(100, "Inicjalizacja_systemu");
        }
    }
    // The output function is set first, so the hook has it from the moment it is installed.
    log::set_exception_show(&show_exception);
    log::install_exception_hook();
    g_colour_hook = &WybierzKolor;

    StartParameters sp = read_start_parameters();
    store::set_runtime_root(kRuntimeRoot);

    // Buffers of 20 characters (4 bytes each at most in UTF-8), zero-terminated.
    char baza[kParamLength * 4] = {}, op[kParamLength * 4] = {}, haslo[kParamLength * 4] = {};
    // The copy adds no terminator; the zero-filled buffers supply it because at most 79 of their
    // 80 bytes are written. A value of 100 bytes is cut to 79.
    auto fill = [](char* buf, const std::string& s) { s.copy(buf, sizeof(baza) - 1); };
    fill(baza, sp.baza);
    fill(op, sp.op);
    fill(haslo, sp.haslo);
    // From here on the password is needed only in the stack buffer.
    os::wipe(sp.haslo);

    shared::T_G_INICJALIZUJSYSTEMPARAMS g;
    // An omitted module number is passed on as -1.
    g.MODULY = moduly.value_or(-1);
    // These references point into this function's stack, so they must not be used after it
    // returns.
    g.BAZA_ = shared::TextRef{baza, static_cast<LONG>(sizeof(baza))};
    g.OPERIDENT_ = shared::TextRef{op, static_cast<LONG>(sizeof(op))};
    g.HASLO_ = shared::TextRef{haslo, static_cast<LONG>(sizeof(haslo))};
    g._TRYBAS = -1;
    g._LUTWORZWLASNASESJE = -1;
    g._LWINIETA = -1;
    g._LTRYBWSADOWY = -1;
    const LONG rc = INICJALIZUJ_SYSTEM(g);
    // Must follow the call, which reads the password through the reference in g.
    os::cleanse(haslo, sizeof(haslo));
    return rc;
}

LONG INICJALIZACJA_DODATKU(CString& kod) {
    // Only the first three characters count: "ABCD" sets the schema "ABC". It is stored before the
    // start because the login driver puts in its default only when the schema is empty.
    const std::string word = text::cut(kod, 3);
    Group::update([&](Group& g) { g.PolaczenieBazy.Schemat = word; });
    return INICJALIZACJA_SYSTEMU(std::nullopt);
}

}  // namespace yeb::startup

YEB_PROC_EXPORT("INICJALIZACJA_SYSTEMU@FOL", yeb::startup::INICJALIZACJA_SYSTEMU)
YEB_PROC_EXPORT("INICJALIZACJA_DODATKU@FRSC", yeb::startup::INICJALIZACJA_DODATKU)
