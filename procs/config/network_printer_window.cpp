/*
 * Edits the network printer settings kept in the current user's part of the registry. load fills
 * the lists of flow controls and printer models first and then selects in them what the registry
 * holds; choosing another model refills the list of speeds. Port, speed and flow control share one
 * configuration text, which load takes apart and save puts together again. The window closes on OK
 * only when save reports that each value was written.
 */
#include "procs/config/network_printer_window.hpp"

#include <charconv>

#include "platform/msg/message_service.hpp"
#include "platform/store/registry.hpp"
#include "platform/text/fixed.hpp"
#include "platform/ui/window_frame.hpp"
#include "procs/config/fiscal_devices.hpp"
#include "procs/exports.hpp"

namespace yeb::config {

namespace {

constexpr const char* kProcedure = "ParametryDrukarkiSieciowej";
constexpr const char* kTitle = "Parametry drukarki sieciowej";

std::string get(const char* name) { return store::GETFROMREGISTRY(kDriverObjectKey, name, store::HKEY_CURRENT_USER); }

// Leading blanks are not skipped, so " 9600" gives 0, as does an empty text. fill_speeds takes 0
// to mean that no speed is wanted.
LONG number_of(std::string_view s) {
    LONG v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

class NetworkPrinterWindow {
public:
    NetworkPrinterWindow() : w_(kTitle, "P114$WINDOW"), frame_(w_, kProcedure) {}

    void run() {
        // finish() is called even when start() fails, as at the normal end.
        if (!frame_.start()) {
            frame_.finish();
            return;
        }
        build();
        load();
        if (frame_.open()) {
            while (ui::Event* ev = frame_.accept()) {
                if (ev->kind == ui::EventKind::NewSelection && ui::same_name(ev->control, "?sEkr_ModelDrukarki")) {
                    // The old speed may not exist for the new model, so the user has to choose
                    // again.
                    fill_speeds(0);
                } else if (ev->kind == ui::EventKind::Accepted) {
                    if (ui::same_name(ev->control, "?OK")) {
                        // A failed save leaves the window open with the entries as typed, and
                        // response 1 is set only after a full success.
                        if (save()) {
                            frame_.set_response(1);
                            w_.close();
                        }
                    } else if (ui::same_name(ev->control, "?Cancel")) {
                        w_.close();
                    }
                }
            }
        }
        frame_.finish();
    }

private:
    void build() {
        using K = ui::ControlKind;
        w_.add(K::Toolbar, "?TOOLBAR1");
        w_.add(K::Sheet, "?CurrentTab");
        w_.add(K::Tab, "?TabOgolne", "Ogólne", "?CurrentTab");
        w_.add(K::Prompt, "?PrmAdresSerwera", "Adres serwera:", "?TabOgolne");
        // The picture's 50 characters match the length to which load cuts the stored address.
        w_.add(K::Entry, "?sEkr_AdresSerwera", {}, "?TabOgolne").with_picture("@s50");
        w_.add(K::Prompt, "?PrmTPC", "TCP:", "?TabOgolne");
        w_.add(K::Entry, "?sEkr_TCP", {}, "?TabOgolne").with_picture("@s50");
        w_.add(K::Group, "?GrpUstawieniaSterownika", "Ustawnienia sterownika", "?TabOgolne");
        w_.add(K::Prompt, "?PrmModelDrukarki", "Model drukarki:", "?GrpUstawieniaSterownika");
        w_.add(K::DropList, "?sEkr_ModelDrukarki", {}, "?GrpUstawieniaSterownika")
            .with_columns({{"Model", 1, 40}});
        w_.add(K::Prompt, "?PrmPort", "Port:", "?GrpUstawieniaSterownika");
        w_.add(K::Prompt, "?PrmPredkoscPortu", "Prędkość portu:", "?GrpUstawieniaSterownika");
        w_.add(K::DropList, "?lEkr_PredkoscPortu", {}, "?GrpUstawieniaSterownika").with_columns({{"", 1, 10, true}});
        w_.add(K::Prompt, "?PrmSterowaniePrzeplywem", "Sterowanie przepływem:", "?GrpUstawieniaSterownika");
        w_.add(K::DropList, "?sEkr_SterowaniePrzeplywem", {}, "?GrpUstawieniaSterownika")
            .with_columns({{"", 1, 30}});
        w_.add(K::Entry, "?sEkr_Port", {}, "?GrpUstawieniaSterownika").with_picture("@s20");
        w_.add(K::Button, "?Cancel", "Anuluj");
        w_.add(K::Button, "?OK", "OK").as_default();
    }

    void load() {
        flows_ = flow_controls();
        std::vector<ui::ListRow> rows;
        // Each row has two fields but the list shows one column. The second field carries the code
        // that save puts into the configuration text.
        for (const auto& f : flows_) rows.push_back({{f.shown, f.code}, {}});
        w_["?sEkr_SterowaniePrzeplywem"].set_rows(std::move(rows));
        models_ = fiscal_driver_list(false);
        rows.clear();
        for (const auto& m : models_.rows) rows.push_back({{m.NazwaWyswietlana, m.Sterownik}, {}});
        w_["?sEkr_ModelDrukarki"].set_rows(std::move(rows));

        w_["?sEkr_AdresSerwera"].value = text::cut(get("AdresSerwera"), 50);
        w_["?sEkr_TCP"].value = text::cut(get("PortTCP"), 50);
        const std::string shown = text::cut(get("NazwaWyswietlana"), 100);
        const std::string conf = get("Konfiguracja");
        w_["?sEkr_Port"].value = text::cut(ROZBIJKONFIGURACJESTEROWNIKA("port=", conf), 20);
        const std::string handshake = ROZBIJKONFIGURACJESTEROWNIKA("handshake=", conf);
        const LONG speed = number_of(ROZBIJKONFIGURACJESTEROWNIKA("baudrate=", conf));

        // Starting at 1 makes the first flow control the choice when the stored code is missing or
        // unknown; a match at index 2 selects row 3.
        int flow = 1;
        for (std::size_t i = 0; i < flows_.size(); ++i)
            if (flows_[i].code == handshake) flow = static_cast<int>(i) + 1;
        select(w_["?sEkr_SterowaniePrzeplywem"], flow);

        // Without a stored model name no model is selected, and the list of speeds stays empty.
        if (!text::clip(shown).empty()) {
            auto& m = w_["?sEkr_ModelDrukarki"];
            for (int i = 1; i <= m.row_count(); ++i)
                if (text::clip(m.rows[i - 1].field(1)) == text::clip(shown)) select(m, i);
            // Has to come after the model is selected, because the speeds are looked up from the
            // highlighted row.
            fill_speeds(speed);
        }
    }

    // Sets the row number and the shown value together so that they agree. Rows count from 1; with
    // 0 or a number past the end the value becomes empty.
    static void select(ui::Control& c, int n) {
        c.selected = n;
        c.value = n >= 1 && n <= c.row_count() ? c.rows[n - 1].field(c.from) : std::string();
    }

    // The speeds of the chosen model; `keep` is highlighted when the model offers it.
    void fill_speeds(LONG keep) {
        auto& list = w_["?lEkr_PredkoscPortu"];
        const ui::ListRow* model = w_["?sEkr_ModelDrukarki"].highlighted();
        std::vector<ui::ListRow> rows;
        // With no model highlighted, or no parameters for it, the list is emptied and does not
        // keep the speeds of the previous model.
        if (model != nullptr) {
            if (auto p = model_parameters(std::string(text::clip(model->field(2))), false))
                for (LONG s : p->speeds) rows.push_back({{std::to_string(s)}, {}});
        }
        list.set_rows(std::move(rows));
        // Clears the choice first, since the old row number would point at another speed in the
        // new list. With `keep` 9600 and speeds 4800, 9600 and 19200, row 2 is then selected.
        select(list, 0);
        for (int i = 1; i <= list.row_count(); ++i)
            if (keep != 0 && number_of(list.rows[i - 1].field(1)) == keep) select(list, i);
    }

    bool save() {
        // The address is checked before the port, and the first one found empty is selected for
        // input. Nothing has been written to the registry at that point.
        for (const char* required : {"?sEkr_AdresSerwera", "?sEkr_TCP"})
            if (text::clip(w_[required].value).empty()) {
                w_.select(required);
                return false;
            }
        bool ok = true;
        // Records a failure but lets the other values be written, so after an error the registry
        // can hold new values beside old ones.
        auto put = [&](const char* name, std::string_view value) {
            if (store::SAVEINREGISTRY(kDriverObjectKey, name, value, store::HKEY_CURRENT_USER) == 0) ok = false;
        };
        const ui::ListRow* model = w_["?sEkr_ModelDrukarki"].highlighted();
        if (model != nullptr) {
            const ui::ListRow* speed = w_["?lEkr_PredkoscPortu"].highlighted();
            const ui::ListRow* flow = w_["?sEkr_SterowaniePrzeplywem"].highlighted();
            put("Nazwa", text::clip(model->field(2)));
            put("NazwaWyswietlana", text::clip(model->field(1)));
            // Without a highlighted speed or flow control, 0 and an empty text go into the
            // configuration.
            put("Konfiguracja", driver_configuration(w_["?sEkr_Port"].value, speed ? number_of(speed->field(1)) : 0,
                                                     flow ? flow->field(2) : std::string()));
        } else {
            // Written as empty and not skipped, so that the driver values of an earlier choice do
            // not stay behind.
            put("Nazwa", "");
            put("NazwaWyswietlana", "");
            put("Konfiguracja", "");
        }
        put("AdresSerwera", text::clip(w_["?sEkr_AdresSerwera"].value));
        put("PortTCP", text::clip(w_["?sEkr_TCP"].value));
        put("NazwaSterownikaSieciowego", kNetworkDriverName);
        // However many writes failed, one message names the registry key.
        if (!ok)
            msg::YEBERR(30416, "Zapisanie ustawień drukarki sieciowej w rejestrze nie powiodło się.",
                        std::string("HKEY_CURRENT_USER\\") + kDriverObjectKey);
        return ok;
    }

    ui::Window w_;
    // Constructed from w_, so it must be declared after it.
    ui::WindowFrame frame_;
    std::vector<FlowControl> flows_;
    fiscal_driver::G_QTSTEROWNIKIDF models_;
};

}  // namespace

void PARAMETRYDRUKARKISIECIOWEJ() {
    NetworkPrinterWindow w;
    w.run();
}

}  // namespace yeb::config

YEB_PROC_EXPORT("PARAMETRYDRUKARKISIECIOWEJ@F", yeb::config::PARAMETRYDRUKARKISIECIOWEJ)
