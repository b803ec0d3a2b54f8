/*
 * Opens the offer windows and keeps the operator's "do not show again" switch.
 * OKNOOFERTAVELMORAERP starts a thread for the full or the fragment window and enters it in the
 * threads table; the window procedure deletes that entry when its window is gone. The hosted
 * windows show a COM control and pass it the language, the native ones draw buttons and tabs
 * themselves. Both kinds share run() for their events and leave_unopened() for the case where no
 * window may appear. One mutex covers the registration and the switch.
 */
#include "procs/integrations/offer_windows.hpp"

#include <charconv>
#include <mutex>
#include <random>

#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "platform/rt/threads_table.hpp"
#include "platform/store/settings.hpp"
#include "platform/text/fixed.hpp"
#include "platform/ui/window_frame.hpp"
#include "platform/ui/window_hooks.hpp"
#include "procs/exports.hpp"
#include "procs/integrations/url_opener.hpp"
#include "procs/startup/stored_logins.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::integrations {

// Routes a call by slot number to the virtual setters, so a control written in C++ implements just
// those. Both setters read args[0], so the caller must pass an argument. Slot 0 answers 0, and an
// unknown slot goes to the base class.
com::Variant OfferControl::invoke(std::size_t slot, std::span<com::Variant> args) {
    switch (slot) {
    case 0: return LONG{0};
    case offer_control::kSlotEnglish: UstawAngielski(static_cast<LONG>(args[0].as_integer())); return {};
    case offer_control::kSlotFragment: UstawFragment(static_cast<LONG>(args[0].as_integer())); return {};
    default: return com::Object::invoke(slot, args);
    }
}

namespace {

// The first two names are also the keys in the threads table: the start, the search for a running
// window and the deletion must use the same text.
constexpr const char* kWhole = "OknoOfertaVelmoraERPcalosc";
constexpr const char* kFragment = "OknoOfertaVelmoraERPfragment";
constexpr const char* kWholeOld = "OknoOfertaVelmoraERPcalosc_old";
constexpr const char* kFragmentOld = "OknoOfertaVelmoraERPfragment_old";

// The threads table's critical section for these windows: a start registers its window
// before the window can leave, and the "show again" switch is read and written whole.
std::mutex& offer_mu() {
    static std::mutex m;
    return m;
}

// Both bounds are included. Each thread has its own generator, so windows on different threads
// need no lock here.
int random_between(int lo, int hi) {
    thread_local std::mt19937 gen{std::random_device{}()};
    return std::uniform_int_distribution<int>(lo, hi)(gen);
}

bool hidden_company() {
    return shared::Grupa_konfiguracji::read([](const auto& g) { return g.FirmaId; }) == offer_hidden_company();
}

LONG dont_show_again() {
    std::lock_guard l(offer_mu());
    // A missing entry reads as "0", and text that does not begin with a number leaves n at 0, so
    // in both cases the fragment window is shown.
    const std::string v(text::clip(store::GETCONFIGW("YebQZ", "OknoOfertaVelmoraERP", "NieInformujWiecej", std::nullopt, "0")));
    LONG n = 0;
    std::from_chars(v.data(), v.data() + v.size(), n);
    return n;
}

void set_dont_show_again(bool on) {
    std::lock_guard l(offer_mu());
    store::PUTCONFIGW("YebQZ", "OknoOfertaVelmoraERP", "NieInformujWiecej", std::nullopt, on ? "1" : "0");
}

// The hosted control, bound by its interface; empty when it is not installed, fails to
// start or answers another interface.
com::Instance offer_control() {
    // The error of a failed creation is collected by CCCATCH on the next line, and callers see
    // just an empty instance, which call_control() passes over. The window then opens without its
    // control.
    com::Instance c = com::CCCREATEINSTANCE(kOfferProgId, offer_control::kInterface);
    com::CCCATCH(0);
    return c;
}

// A call the control fails leaves the window as it is.
void call_control(com::Instance& c, std::string_view method, LONG value) {
    if (!c) return;
    c.call(method, {value});
    com::CCCATCH(0);
}

void tell_language(com::Instance& c) {
    std::string code(text::clip(ui::translator().language()));
    // The control knows two languages: "pl-PL" or no code gives 0, while "en-US" and equally
    // "de-DE" give 1.
    const bool polish = code.empty() || code == "pl-PL";  // no language chosen: the Polish interface
    call_control(c, "USTAWANGIELSKI", polish ? 0 : 1);
}

// Leaves the same response 2 as a closed window, in the frame and in the thread's globals, so that
// a caller sees no difference between a window that was closed and one that never opened.
void leave_unopened(ui::WindowFrame& frame) {
    frame.set_response(2);
    frame.finish();
    rt::GLOBALREQUEST() = 0;
    rt::GLOBALRESPONSE() = 2;
}

// The window loop: ?Close ends it with response 2; `on_accept` handles the rest.
template <class F>
void run(ui::WindowFrame& frame, F on_accept) {
    // If the window does not open, the loop is skipped, but the frame is still given its response
    // and finished.
    if (frame.open()) {
        while (ui::Event* ev = frame.accept()) {
            if (ev->kind != ui::EventKind::Accepted) continue;
            if (ev->control == "?Close") break;
            on_accept(ev->control);
        }
    }
    frame.set_response(2);
    frame.finish();
}

void hosted_window(const char* name, const char* control, bool fragment) {
    // Only the fragment window obeys the switch and the hidden company; the full window ignores
    // both. The value is worked out before the frame exists, while the frame is still built in
    // either case because leave_unopened() needs it.
    const bool guarded = fragment && (dont_show_again() != 0 || hidden_company());
    ui::Window w("Oferta Velmora ERP", name);
    if (fragment) w.add(ui::ControlKind::Check, "?NieInformujWiecej", "Nie pokazuj więcej");
    w.add(ui::ControlKind::Button, "?Close", "Zamknij");
    w.add(ui::ControlKind::Panel, control);
    ui::WindowFrame frame(w, name);
    if (guarded || !frame.start()) {
        leave_unopened(frame);
        return;
    }
    // The box starts unticked, and its state at closing is what gets stored.
    if (fragment) w["?NieInformujWiecej"].set_checked(false);
    com::Instance c = offer_control();
    tell_language(c);
    // Picks one of the fragments 1 to 6 at each opening, after the language has been set.
    if (fragment) call_control(c, "USTAWFRAGMENT", random_between(1, 6));
    run(frame, [](const std::string&) {});
    if (c) c.release();
    // Written whether ticked or not, so closing with an empty box stores "0". The window object
    // outlives its frame's finish(), so the box can still be read here.
    if (fragment) set_dont_show_again(w["?NieInformujWiecej"].checked());
}

struct Banner {
    const char* control;
    const char* caption;
    const char* address;
};
// Drives both the buttons and their handling in native_window(): a new row gives a new button that
// opens its address, with no other change.
constexpr Banner kBanners[] = {
    {"?BanerERP", "Velmora ERP", "https://www.velmora.example/erp"},
    {"?BanerBI", "Velmora Palvio", "https://www.velmora.example/palvio"},
    {"?BanerKadry", "Velmora Orvena", "https://www.velmora.example/orvena"},
    {"?BanerKopia", "Kopia w chmurze", "https://www.velmora.example/kopia"},
};
constexpr const char* kSalesAddress = "mailto:sprzedaz@velmora.example";

void native_window(const char* name, bool fragment) {
    const bool guarded = fragment && (dont_show_again() != 0 || hidden_company());
    ui::Window w("Oferta Velmora ERP", name);
    if (fragment) {
        w.add(ui::ControlKind::Sheet, "?Produkty");
        for (int i = 1; i <= 13; ++i) w.add(ui::ControlKind::Tab, "?Tab" + std::to_string(i), {}, "?Produkty");
        w.add(ui::ControlKind::Button, "?Przelacz", "Pokaż inny produkt");
        w.add(ui::ControlKind::Check, "?NieInformujWiecej", "Nie pokazuj więcej");
    }
    for (const auto& b : kBanners) w.add(ui::ControlKind::Button, b.control, b.caption);
    w.add(ui::ControlKind::Button, "?Kontakt", "Napisz do nas");
    w.add(ui::ControlKind::Button, "?Close", "Zamknij");
    w.placement.width += 50;
    ui::WindowFrame frame(w, name);
    if (guarded || !frame.start()) {
        leave_unopened(frame);
        return;
    }
    // Thirteen tabs exist, but the random choice covers only 5 to 13, here and under "?Przelacz".
    // That button may therefore land on the tab already shown.
    if (fragment) w.select_tab("?Produkty", random_between(5, 13));
    run(frame, [&](const std::string& control) {
        if (control == "?Przelacz") w.select_tab("?Produkty", random_between(5, 13));
        else if (control == "?Kontakt") WywolajURL(1, 0, kSalesAddress);
        for (const auto& b : kBanners)
            if (control == b.control) WywolajURL(1, 0, b.address);
    });
    if (fragment) set_dont_show_again(w["?NieInformujWiecej"].checked());
}

}  // namespace

LONG offer_hidden_company() {
    // Read once per process. from_chars leaves `out` untouched when the setting is not a number,
    // so 30040 stays in force.
    static const LONG n = [] {
        const std::string v = startup::installation_setting("offer_hidden_company", "30040");
        LONG out = 30040;
        std::from_chars(v.data(), v.data() + v.size(), out);
        return out;
    }();
    return n;
}

// Starts at most one window of each kind. The lock is held from the search to ADDRECORD, so two
// simultaneous calls cannot both find no window and start two.
void OKNOOFERTAVELMORAERP(LONG whole) {
    const char* name = whole != 0 ? kWhole : kFragment;
    std::lock_guard l(offer_mu());
    const auto entries = rt::OGLOBALTHREADS().GETTHREADSQUEUE();
    for (const auto& e : entries)
        if (e.name == name && rt::alive(e.thread)) return;  // that window is already up
    // The new thread first takes and drops the mutex, which holds it back until its record has
    // been added. Otherwise a window that closes at once could delete its record before it exists,
    // leaving a stale one behind. The inner block must end before the window runs, since the
    // fragment window locks the same non-recursive mutex for its switch.
    const LONG thread = rt::start([whole] {
        { std::lock_guard wait_for_registration(offer_mu()); }
        if (whole != 0) OKNOOFERTAVELMORAERPCALOSC();
        else OKNOOFERTAVELMORAERPFRAGMENT();
    });
    // No thread started, so nothing may be registered.
    if (thread == 0) return;
    rt::GlobalThreadRecord r;
    r.thread = thread;
    r.name = name;
    r.parent_thread = rt::thread_number();
    r.caller = entries.empty() ? std::string() : entries.front().name;
    r.company = text::cut(rt::LOKALNA_FIRMA.get(), 20);
    r.folder = text::cut(rt::LOKALNY_KATALOG.get(), 100);
    rt::OGLOBALTHREADS().ADDRECORD(r);
}

void OKNOOFERTAVELMORAERPCALOSC() {
    hosted_window(kWhole, "?oleOferta", false);
    // Reached however the window ended, also when it never opened, so the next start is not held
    // up by an old entry.
    rt::OGLOBALTHREADS().DELETERECORD("OknoOfertaVelmoraERP", 0);
    rt::OGLOBALTHREADS().DELETERECORD(kWhole, 0);
}

void OKNOOFERTAVELMORAERPFRAGMENT() {
    hosted_window(kFragment, "?oleOfertaFragment", true);
    rt::OGLOBALTHREADS().DELETERECORD(kFragment, 0);
}

// Run on the caller's thread and without a record in the threads table, unlike the windows started
// by OKNOOFERTAVELMORAERP.
void OKNOOFERTAVELMORAERPCALOSC_OLD() { native_window(kWholeOld, false); }
void OKNOOFERTAVELMORAERPFRAGMENT_OLD() { native_window(kFragmentOld, true); }

// Brings the fragment windows back by storing "0"; the hidden company stays excluded.
void PRZYWROCWYSWIETLANIEOKNAOFERTYVELMORAERP() { set_dont_show_again(false); }

}  // namespace yeb::integrations

YEB_PROC_EXPORT("OKNOOFERTAVELMORAERP@FL", yeb::integrations::OKNOOFERTAVELMORAERP)
YEB_PROC_EXPORT("OKNOOFERTAVELMORAERPCALOSC@F", yeb::integrations::OKNOOFERTAVELMORAERPCALOSC)
YEB_PROC_EXPORT("OKNOOFERTAVELMORAERPCALOSC_OLD@F", yeb::integrations::OKNOOFERTAVELMORAERPCALOSC_OLD)
YEB_PROC_EXPORT("OKNOOFERTAVELMORAERPFRAGMENT@F", yeb::integrations::OKNOOFERTAVELMORAERPFRAGMENT)
YEB_PROC_EXPORT("OKNOOFERTAVELMORAERPFRAGMENT_OLD@F", yeb::integrations::OKNOOFERTAVELMORAERPFRAGMENT_OLD)
YEB_PROC_EXPORT("PRZYWROCWYSWIETLANIEOKNAOFERTYVELMORAERP@F",
                yeb::integrations::PRZYWROCWYSWIETLANIEOKNAOFERTYVELMORAERP)
