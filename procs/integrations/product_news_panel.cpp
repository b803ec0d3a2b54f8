/*
 * Runs the product-news window with its two tabs on the calling thread. OknoInfoProduktowe picks
 * the first tab and hands the operator's card to a Panel, whose run() opens the window and feeds
 * events to handle() until one ends the loop. After each change lay_out() chooses one of three
 * displays from the consent on the card and the state of the network: the consent box, the page or
 * the offline display. The card buffer is shared by these steps, and changes to it go through
 * write_card(), which reads the row again first.
 */
#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/db/session.hpp"
#include "platform/dictionary/operators_tables.hpp"
#include "platform/rt/thread.hpp"
#include "platform/rt/threads_table.hpp"
#include "platform/text/fixed.hpp"
#include "platform/time/time.hpp"
#include "platform/ui/backend.hpp"
#include "platform/ui/window_frame.hpp"
#include "platform/ui/window_hooks.hpp"
#include "procs/exports.hpp"
#include "procs/integrations/product_news.hpp"
#include "procs/integrations/url_opener.hpp"
#include "procs/startup/stored_logins.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::integrations {

namespace {

// Names the window and is also the key under which the thread's start parameter is looked up in
// the threads table.
constexpr const char* kPanel = "OknoInfoProduktowe";
constexpr int kWidth = 300, kHeight = 330;
constexpr int kBottomMargin = 54;  // the frame's status bar stays visible below the panel
constexpr int kTimer = 300;        // hundredths of a second between timer events
// With a timer event every 3 seconds, 300 events make 900 seconds, so the page reloads about every
// 15 minutes.
constexpr int kReloadTicks = 300;  // timer events between reloads of the page
constexpr std::size_t kAddressMax = 512;

// The consent box, and the two offline displays (tab 0 a picture, tab 1 a notice).
constexpr const char* kConsentBox[] = {"?Box", "?StringInfo", "?StringInfoCD", "?StringPytanie", "?BtnTak", "?BtnNie"};
constexpr const char* kOfflineNotice[] = {"?BoxOffline", "?StringBrakPolaczenia", "?StringBrakPolaczeniaCD",
                                          "?ImageWykrzyknik"};

// What differs between the tabs. lay_out() applies one entry over the other, so a field that
// varies by tab belongs here and must be applied there.
struct TabLook {
    const char* line1;
    const char* line2;
    std::int32_t colour;  // of the two lines and the question (Windows RGB)
    const char* caption_image;
    int caption_top, caption_height;
    int wazne_button_top;
    const char* yes_image;
    const char* no_image;
    const char* close_icon;
    const char* path;  // on the product-information server
};

// Indexed by the tab number, 0 or 1, in the same order as consent() and last_look().
constexpr TabLook kTabs[2] = {
    {"Panel Omnibaz będzie dostarczał oferty handlowe z portalu", "Omnibaz.", 5380236, "InfoOmnibazNaglowek.png", 15, 90,
     104, "InfoTakFiolet.png", "InfoNieFiolet.png", "InfoZamknijFiolet.ico",
     "/informacjeproduktowe/omnibaz/0/2/null/null"},
    {"Panel Ważne informacje będzie wyświetlał wiadomości",
     "produktowe oraz promocje dla użytkowników Velmora ERP QZ.", 8421504, "InfoWazneNaglowek.png", 29, 101, 15,
     "InfoTakSzary.png", "InfoNieSzary.png", "InfoZamknijSzary.ico", "/informacjeproduktowe/info/qz_marketing"},
};

// Consent is stored as the time it was given; 0 or less means there is none. The reference
// returned lets the same function serve reading and writing.
std::int32_t& consent(dict::OpeKartyRec& r, int tab) { return tab == 0 ? r.Ope_InfoOmnibazZgoda : r.Ope_InfoWazneZgoda; }
std::int32_t& last_look(dict::OpeKartyRec& r, int tab) {
    return tab == 0 ? r.Ope_InfoOmnibazOgladanie : r.Ope_InfoWazneOgladanie;
}

// One opening of the window. It keeps a reference to the card table, which must outlive it, and
// the flags and countdown start afresh with each new Panel.
class Panel {
public:
    explicit Panel(db::Table<dict::OpeKartyRec>& cards, int tab) : cards_(cards), tab_(tab) { build(); }

    void run() {
        if (!frame_.start()) {
            frame_.finish();
            return;
        }
        // Created only once the frame has started, and kept for the whole loop, since each layout
        // of a consented tab asks it about the network.
        network_ = com::CCCREATEINSTANCE(kInfoProgId, kInfoInterface);
        com::CCCATCH(0);  // without the component the tabs show their offline displays
        if (frame_.open()) {
            // Needed before place(), and kept so that the timer can notice a changed frame.
            frame_size_ = ui::backend()->application_frame();
            place();
            show(kOfflineNotice, false);
            // Laid out before the first event, from the card buffer as it stands; the OpenWindow
            // event reads the card again and repeats the layout.
            lay_out();
            record_look();
            while (ui::Event* ev = frame_.accept()) {
                if (!handle(*ev)) break;
            }
        }
        frame_.set_response(2);
        frame_.finish();
        if (network_) network_.release();
    }

private:
    void build() {
        auto& w = w_;
        w.placement.width = kWidth;
        w.placement.height = kHeight;
        w.add(ui::ControlKind::Image, "?ImageOffLine").image = "InfoOmnibazOffline.png";
        w.add(ui::ControlKind::Group, "?Box");
        w.add(ui::ControlKind::Prompt, "?StringInfo");
        w.add(ui::ControlKind::Prompt, "?StringInfoCD");
        w.add(ui::ControlKind::Prompt, "?StringPytanie");
        w.add(ui::ControlKind::Button, "?BtnTak", "Tak");
        w.add(ui::ControlKind::Button, "?BtnNie", "Nie");
        w.add(ui::ControlKind::Image, "?ImageZakladka").with_geometry(0, 15, kWidth, 90);
        w.add(ui::ControlKind::Group, "?BoxOffline");
        w.add(ui::ControlKind::Prompt, "?StringBrakPolaczenia",
              "Nie udało się nawiązać połączenia z serwerem firmy VELMORA S.A.");
        w.add(ui::ControlKind::Prompt, "?StringBrakPolaczeniaCD", "Sprawdź, czy komputer jest podłączony do Internetu.");
        w.add(ui::ControlKind::Image, "?ImageWykrzyknik").image = "InfoWykrzyknik.png";
        w.add(ui::ControlKind::Panel, "?OLE:OffLine").hidden = true;
        w.add(ui::ControlKind::Panel, "?OLE:AdresWWW");
        w.add(ui::ControlKind::Button, "?BtnOmnibaz", "Omnibaz");
        w.add(ui::ControlKind::Button, "?BtnWazneInfo", "Ważne informacje").with_geometry(0, 104, 0, 0);
        w.add(ui::ControlKind::Button, "?BtnClose", "Zamknij").with_hint("Zamknij");
        w.add(ui::ControlKind::Image, "?IMAGEPodmianaZakladka:2").image = kTabs[1].caption_image;
        w.add(ui::ControlKind::Image, "?IMAGEPodmianaBtnTak").image = kTabs[1].yes_image;
        w.add(ui::ControlKind::Image, "?IMAGEPodmianaBtnNie").image = kTabs[1].no_image;
        for (const char* n : {"?IMAGEPodmianaZakladka:2", "?IMAGEPodmianaBtnTak", "?IMAGEPodmianaBtnNie"})
            w[n].hidden = true;
    }

    // The array length is deduced, so a control added to one of the name lists is covered without
    // further change.
    template <std::size_t N>
    void show(const char* const (&names)[N], bool on) {
        for (const char* n : names) w_[n].hidden = !on;
    }

    // Lower right in the application frame, clear of its status bar; never off its left
    // or top edge.
    void place() {
        // In a frame of 1280 by 800 the panel of 300 by 330 gets x = 1280 - 600 = 680 and y = 800
        // - 330 - 54 = 416, which leaves one panel width free on its right. A frame too small for
        // this gives 0.
        w_.placement.x = std::max(0, frame_size_.width - 2 * w_.placement.width);
        w_.placement.y = std::max(0, frame_size_.height - w_.placement.height - kBottomMargin);
    }

    bool network_available() {
        if (!network_) return false;
        // The argument is passed in and out: the component writes its answer to args[0]. A missing
        // component, a failed call and a 0 all count as no network.
        com::Variant args[1] = {0};
        network_.call("GETISNETWORKAVAILABLE", args);
        return !com::CCCATCH(0) && args[0].as_integer() != 0;
    }

    // UstawZakladkeInfo
    void lay_out() {
        // Each of the three branches below sets the consent box, the browser, the offline picture
        // and the offline notice. All four are needed in each, because the window may come from
        // another display and a control left out would stay visible.
        const TabLook& t = kTabs[tab_];
        w_["?StringPytanie"].text = ui::translator().translate_text("Czy wyrażasz zgodę na otrzymywanie tych informacji?");
        w_["?BtnClose"].icon = t.close_icon;
        auto& caption = w_["?ImageZakladka"];
        caption.image = t.caption_image;
        caption.y = t.caption_top;
        caption.height = t.caption_height;
        w_["?BtnWazneInfo"].y = t.wazne_button_top;
        const bool offline_picture = tab_ == 0;
        // Consent is decided first, so without it no page is loaded and the network is not even
        // asked.
        if (consent(cards_.rec, tab_) <= 0) {
            w_["?StringInfo"].text = ui::translator().translate_text(t.line1);
            w_["?StringInfoCD"].text = ui::translator().translate_text(t.line2);
            for (const char* n : {"?StringInfo", "?StringInfoCD", "?StringPytanie"}) w_[n].colours.text = t.colour;
            w_["?BtnTak"].icon = t.yes_image;
            w_["?BtnNie"].icon = t.no_image;
            show(kConsentBox, true);
            w_["?OLE:AdresWWW"].hidden = true;
            w_["?ImageOffLine"].hidden = true;
            show(kOfflineNotice, false);
        } else if (network_available()) {
            show_page();
            w_["?OLE:AdresWWW"].hidden = false;
            show(kConsentBox, false);
            w_["?ImageOffLine"].hidden = true;
            show(kOfflineNotice, false);
        } else {
            // Exactly one of the two offline displays appears: the picture on tab 0, the notice on
            // tab 1.
            w_["?ImageOffLine"].hidden = !offline_picture;
            show(kOfflineNotice, !offline_picture);
            w_["?OLE:AdresWWW"].hidden = true;
            show(kConsentBox, false);
        }
        // shown_on() gives null while the window is not on a screen; the new state then just stays
        // in the controls.
        if (auto* b = w_.shown_on()) b->refresh(w_);
    }

    // PokazStroneZakladki: the browser control shows the address; the system's browser
    // gets it once a tab per opening of the panel, not at every reload.
    void show_page() {
        // The server comes without a closing slash and each path begins with one, so they join
        // with a single slash. The result is cut to 512 characters.
        const std::string address = text::cut(product_info_server() + kTabs[tab_].path, kAddressMax);
        auto& browser = w_["?OLE:AdresWWW"];
        browser.text = address;
        browser.value = address;
        // Also keeps the second layout, on the OpenWindow event, from opening the system's browser
        // again. Each tab has its own flag.
        if (!opened_[tab_]) {
            opened_[tab_] = true;
            WywolajURL(1, 0, address);
        }
    }

    // ZapiszOgladanieInfo
    void record_look() {
        // The buffer is tested first to spare a database read. The test is repeated on the fresh
        // row, where the consent may have been withdrawn elsewhere in the meantime.
        if (consent(cards_.rec, tab_) <= 0) return;
        write_card([&](dict::OpeKartyRec& r) {
            if (consent(r, tab_) > 0) last_look(r, tab_) = time::TIMESTAMP();
        });
    }

    // The current operator's card, read afresh; false (the buffer cleared) when it is gone.
    bool read_card() {
        const LONG number = shared::Grupa_konfiguracji::read([](const auto& g) { return g.OperatorGID.GIDNumer; });
        // Cleared before the key is set, so nothing of a previously read card is left beside the
        // operator's number when get(0) looks for the row.
        cards_.clear();
        cards_.rec.Ope_GIDNumer = number;
        if (cards_.get(0)) return true;
        cards_.clear();
        return false;
    }

    // One change to the card, made on the row as it is now: the buffer may have been read
    // long before (at a log-in on this thread), and writing it back whole would undo what
    // was changed since, the password among it. A failed write goes unreported.
    template <class F>
    void write_card(F change) {
        // When the card is gone nothing is written. Otherwise the buffer now holds the fresh row
        // with the change, and a following lay_out() sees it.
        if (!read_card()) return;
        change(cards_.rec);
        cards_.put();
    }

    // Returns false to end the loop in run(), true to go on; unknown events are passed over.
    bool handle(const ui::Event& ev) {
        switch (ev.kind) {
        case ui::EventKind::OpenWindow:
            for (const auto& c : w_.controls()) {  // the first a person can reach
                if (c->kind == ui::ControlKind::Button && w_.usable(*c)) {
                    w_.select(c->name);
                    break;
                }
            }
            // Must come before lay_out(), which decides by the consent in this buffer.
            read_card();
            w_.set_timer(kTimer);
            lay_out();
            return true;
        case ui::EventKind::Timer:
            // Counts down from 300 and lays the tab out again at the 300th event, which also picks
            // up a network that has come or gone.
            if (--countdown_ <= 0) {
                lay_out();
                countdown_ = kReloadTicks;
            }
            // Checked at each timer event, so the panel follows a resized application frame within
            // about 3 seconds.
            if (const ui::FrameSize now = ui::backend()->application_frame(); !(now == frame_size_)) {
                frame_size_ = now;
                place();
            }
            return true;
        case ui::EventKind::Accepted: return accepted(ev.control);
        default: return true;
        }
    }

    bool accepted(const std::string& control) {
        if (ui::same_name(control, "?BtnTak")) {  // UdzielZgodyInfo
            // The order matters: the consent is stored first, lay_out() then finds it and can show
            // the page, and record_look() finds it and stamps the look.
            write_card([&](dict::OpeKartyRec& r) { consent(r, tab_) = time::TIMESTAMP(); });
            lay_out();
            record_look();
        } else if (ui::same_name(control, "?BtnNie")) {  // CofnijZgodeInfo, then the panel closes
            // Withdraws the consent of the current tab only; its last look stays on the card.
            write_card([&](dict::OpeKartyRec& r) { consent(r, tab_) = 0; });
            return false;
        } else if (ui::same_name(control, "?BtnOmnibaz") || ui::same_name(control, "?BtnWazneInfo")) {
            // The tab changes before the two calls, so the layout and the recorded look belong to
            // the tab being opened.
            tab_ = ui::same_name(control, "?BtnOmnibaz") ? 0 : 1;
            lay_out();
            record_look();
        } else if (ui::same_name(control, "?BtnClose")) {
            return false;
        }
        return true;
    }

    db::Table<dict::OpeKartyRec>& cards_;
    int tab_ = 0;
    // Starts full, because the page is laid out at opening anyway.
    int countdown_ = kReloadTicks;
    ui::FrameSize frame_size_;
    std::array<bool, 2> opened_{};
    com::Instance network_;
    // Declared before frame_, which is built from it: members are constructed in this order and
    // destroyed in reverse, so the frame never refers to a window that is gone.
    ui::Window w_{"Informacje produktowe", kPanel};
    ui::WindowFrame frame_{w_, kPanel};
};

}  // namespace

// Closing slashes are removed however many there are, because the paths in kTabs bring their own.
std::string product_info_server() {
    std::string s = startup::installation_setting("product_info_server", "https://informacje.velmora.example");
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

void OknoInfoProduktowe() {
    auto* cards = db::open_table<dict::OpeKartyRec>();
    // Without the card table there is no consent to go by, so no window opens.
    if (cards == nullptr) return;
    // The host may have registered this thread with the tab to start on.
    int tab = 0;
    // The record is looked up only when no request is pending, and its parameter is read only if
    // it was found. Parameter 1 selects tab 1, while another value or no record gives tab 0.
    if (rt::GLOBALREQUEST() == 0 && rt::OGLOBALTHREADS().GETRECORD(kPanel, 0))
        tab = rt::GLOBALTHREADS().parameter == 1 ? 1 : 0;
    // Reset after the test above, which still needs the incoming request, and before the window
    // runs.
    rt::GLOBALREQUEST() = 0;
    rt::GLOBALRESPONSE() = 0;
    Panel(*cards, tab).run();
}

}  // namespace yeb::integrations

YEB_PROC_EXPORT("OKNOINFOPRODUKTOWE@F", yeb::integrations::OknoInfoProduktowe)
