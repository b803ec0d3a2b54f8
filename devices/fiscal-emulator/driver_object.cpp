// The driver object face: "Yeb.QZDFDriver" over the same device as the FP_ entry points.
#include "devices/fiscal-emulator/emulator.hpp"
#include "platform/com/com.hpp"

#include <functional>

namespace yeb::fiscal_emulator {

namespace {

using com::Variant;

Arg text_arg(const Variant& v) {
    Arg a;
    a.value = v.as_string();
    return a;
}

Arg number_arg(const Variant& v) {
    Arg a;
    a.is_text = false;
    a.value = std::to_string(v.as_integer());
    return a;
}

// The interface text is parsed on the first call only. Function-local statics are initialised once
// even with several threads, and later calls share the same list.
const std::vector<com::Slot>& slots() {
    static const std::vector<com::Slot> s = com::parse_interface(driver_interface());
    return s;
}

// Journals a creation or a release under the lock.
void journal_lifetime(const char* what, bool created) {
    // The lock is held until the function returns, so counting, journalling and saving are one
    // step for other processes. Callers must not already hold a Locked, because a second flock on
    // the same file would wait for the first.
    Locked dev(Paths::from_environment());
    State& s = dev.state();
    Entry e;
    e.face = "com";
    e.name = what;
    // The pre-increment makes the answer the new total: the first creation is journalled as "1".
    // The two counters only grow, and their difference is the number of live objects that describe
    // prints.
    e.answer = std::to_string(created ? ++s.objects_created : ++s.objects_released);
    dev.journal(std::move(e));
    dev.save();
}

class DriverObject : public com::Object {
  public:
    // An exception from the journal leaves the constructor, so an object whose creation could not
    // be recorded does not come into being.
    DriverObject() { journal_lifetime("create", true); }
    ~DriverObject() override {
        // Destructors are noexcept by default, so an exception that got out here would end the
        // process. A release that cannot be recorded is dropped instead.
        try {
            journal_lifetime("release", false);
        } catch (...) {
        }
    }

    std::string_view interface_description() const override { return driver_interface(); }

    Variant invoke(std::size_t slot, std::span<Variant> args) override {
        // at() throws std::out_of_range for a slot beyond the interface, before the lock is taken
        // or anything is journalled.
        const com::Slot& s = slots().at(slot);
        // A property gets its access prefix back in front of its declared name. With call name
        // PUT_STANOWISKO and name Stanowisko the target is PUT_Stanowisko, the form used both by
        // fault rules and in the journal.
        std::string target = s.call_name.rfind("GET_", 0) == 0 || s.call_name.rfind("PUT_", 0) == 0
                                 ? s.call_name.substr(0, 4) + s.name
                                 : s.name;
        // Held to the end of the call, so the state that run changes is the one that record saves.
        Locked dev(Paths::from_environment());
        Entry e;
        e.face = "com";
        e.name = target;
        // The declared parameter type, not the type the caller sent, decides how an argument is
        // journalled. Everything that is not a string goes in as an integer.
        for (std::size_t i = 0; i < args.size(); ++i)
            e.args.push_back(s.params[i].type == com::Type::String ||
                                     s.params[i].type == com::Type::CString
                                 ? text_arg(args[i])
                                 : number_arg(args[i]));
        auto record = [&](const Variant& answer) {
            e.answer = answer.as_string();
            dev.journal(e);
            dev.save();
        };
        // Faults are looked up before run, so a faulted call never reaches the device operation,
        // though it is still journalled and marked as a fault.
        if (auto f = dev.fault(target)) {
            e.fault = true;
            if (f->action == FaultAction::Missing) {
                // Recording has to come before the throw, since nothing after it would run.
                record("missing");
                throw com::Error(com::kUnknownName, "Unknown name.");
            }
            if (f->action == FaultAction::ComError) {
                record("com-error " + std::to_string(f->code));
                throw com::Error(f->code, f->description);
            }
            if (f->action == FaultAction::Refuse) {
                // A method that returns text cannot carry the numeric refusal code, so its answer
                // is a text as well.
                Variant answer = s.result == com::Type::String ? Variant("") : Variant(f->code);
                record(s.result == com::Type::None ? Variant() : answer);
                return answer;
            }
        }
        Variant answer = run(dev.state(), s.name, s.call_name, args);
        record(answer);
        return answer;
    }

  private:
    // Instance settings: what the properties hold.
    std::string driver_name_, display_name_, configuration_, station_, operator_;
    // Settings belong to the object, not to the shared State: two objects do not see each other's
    // values, and they are gone when the object is released. Of these, run passes station_ and
    // operator_ on to the device.
    bool print_station_ = false, no_info_ = false, print_deposits_ = false, show_items_ = false,
         batch_ = false;

    Variant run(State& st, const std::string& name, const std::string& call, std::span<Variant> a) {
        auto str = [&](std::size_t i) { return a[i].as_string(); };
        // Wraps an operation so that an offline printer answers kOffline without f being called.
        // The cast to int gives the caller a plain number.
        auto device = [&](const std::function<Code()>& f) -> Variant {
            return static_cast<int>(st.online ? f() : kOffline);
        };
        // The result is itself a number, so a returned kOffline could be taken for a count. Being
        // offline is therefore reported as a COM error.
        auto counter = [&](std::int32_t n) -> Variant {
            if (!st.online) throw com::Error(com::kFail, "Brak połączenia z drukarką");
            return static_cast<long long>(n);
        };
        // Properties are handled before any device check, so they can be read and set while the
        // printer is offline.
        if (call.rfind("GET_", 0) == 0 || call.rfind("PUT_", 0) == 0) return property(call, a);
        if (name == "queryInterface") return static_cast<long long>(com::kNoInterface);
        if (name == "Open" || name == "Close") return device([] { return kOk; });
        // Zero means ready, and it needs both flags. An offline printer gives 1 here rather than
        // kOffline.
        if (name == "TestReady") return st.online && st.ready ? 0 : 1;
        if (name == "NowyParagon")
            return device([&] { return op::open_receipt(st, str(0), str(1), operator_); });
        if (name == "AnulujParagon") return device([&] { return op::cancel_receipt(st); });
        if (name == "OtworzSzuflade") return device([&] { return op::open_drawer(st, 1); });
        // The cashier comes from the properties, not from arguments, so STANOWISKO and OPERATOR
        // have to be set before this call.
        if (name == "ZalogujKasjera")
            return device([&] { return op::login(st, station_, operator_); });
        if (name == "WylogujKasjera") return device([&] { return op::logout(st); });
        if (name == "WykonajRaportDobowy") return device([&] { return op::daily_report(st); });
        if (name == "WykonajRaportZmianowy")
            return device([&] {
                // An open receipt blocks the report, and the counter stays as it was.
                if (st.receipt_open) return kWrongState;
                ++st.shift_reports;
                return kOk;
            });
        if (name == "WykonajRaportOkresowy")
            return device([&] { return op::period_report(st, str(0), str(1)); });
        if (name == "ZwrocKaucje" || name == "DodajKaucje")
            return device([&] {
                return op::deposit(st, name == "DodajKaucje", a[0].as_integer(), a[1].as_integer(),
                                   str(2));
            });
        if (name == "ZamknijParagon") return device([&] { return op::close_receipt(st, str(0)); });
        if (name == "DodajPozycjeParagonu")
            return device([&] {
                return op::add_line(st, str(0), str(1), str(2), str(3), str(4), str(5), str(6));
            });
        // The form is given here as a text, and -1 stands in the place of the form number that the
        // FP_ face passes.
        if (name == "DodajPlatnosc")
            return device([&] { return op::add_payment(st, -1, str(0), str(1), str(2)); });
        if (name == "ZwrocObslugiwanePorty" || name == "ZwrocPredkosciPortow") {
            // The pointer may be null for an unknown driver, which gives an empty text rather than
            // an error. Ports and speeds are lists separated by ';', as apply_setting stores them.
            const Driver* d = find_driver(st, str(0));
            return d ? (name == "ZwrocObslugiwanePorty" ? d->ports : d->speeds) : std::string();
        }
        if (name == "ZwrocObslugiwaneSterowniki") return driver_list(st);
        if (name == "ZwrocObslugiwanePlatnosci") return st.payment_forms;
        if (name == "PobierzNumerOstatniegoRaportuDoboweg") return counter(st.daily_reports);
        if (name == "PobierzNumerOstatniegoParagonu") return counter(st.receipts);
        if (name == "PobierzNumerOstatniejFaktury") return counter(st.invoices);
        if (name == "ZwrocNrUnikatowyDrukarki") {
            if (!st.online) throw com::Error(com::kFail, "Brak połączenia z drukarką");
            return st.unique_number;
        }
        if (name == "UstawTrybWsadowy") {
            batch_ = true;
            return {};
        }
        throw com::Error(com::kUnknownName, "Unknown name.");
    }

    // Expects a call name that starts with GET_ or PUT_, which run has checked. The first letter
    // then settles the direction and the four characters are cut off: PUT_OPERATOR writes
    // OPERATOR. Names are compared in upper case exactly as listed.
    Variant property(const std::string& call, std::span<Variant> a) {
        bool put = call[0] == 'P';
        std::string p = call.substr(4);
        // Taking the field by reference lets one line per property serve both reading and writing.
        // A write returns an empty Variant, and only a write looks at a[0].
        auto text = [&](std::string& field) -> Variant {
            if (put) field = a[0].as_string();
            return put ? Variant() : Variant(field);
        };
        auto flag = [&](bool& field) -> Variant {
            if (put) field = a[0].as_bool();
            return put ? Variant() : Variant(field);
        };
        if (p == "NAZWASTEROWNIKA") return text(driver_name_);
        if (p == "NAZWAWYSWIETLANASTEROWNIKA") return text(display_name_);
        if (p == "KONFIGURACJA") return text(configuration_);
        if (p == "STANOWISKO") return text(station_);
        if (p == "OPERATOR") return text(operator_);
        if (p == "DRUKUJSTANOWISKOIOPE") return flag(print_station_);
        if (p == "NIEDRUKUJINFO") return flag(no_info_);
        if (p == "DRUKUJKAUCJE") return flag(print_deposits_);
        if (p == "WYSWIETLAJPOZYCJE") return flag(show_items_);
        throw com::Error(com::kUnknownName, "Unknown name.");
    }
};

std::shared_ptr<com::Object> make_driver() {
    // The plan is copied out and the temporary Locked dies at the end of this statement. The lock
    // has to be free by then, because the DriverObject constructor takes it again through
    // journal_lifetime.
    auto plan = Locked(Paths::from_environment()).faults();
    if (auto f = find_fault(plan, "create")) {
        switch (f->action) {
            case FaultAction::NoObject:
                return nullptr;
            case FaultAction::Missing:
                throw com::Error(com::kClassNotRegistered, "Class not registered");
            case FaultAction::ComError:
                throw com::Error(f->code, f->description);
            // The parser rejects a refuse rule for create, so this case only completes the switch.
            case FaultAction::Refuse:
                break;
        }
    }
    return std::make_shared<DriverObject>();
}

}  // namespace
}  // namespace yeb::fiscal_emulator

// The component module's entry point: registers the driver object.
extern "C" __attribute__((visibility("default"))) void yeb_com_module_init() {
    // The factory is handed over, not run: make_driver reads the fault plan when it is called, so
    // rules added after loading still count.
    yeb::com::register_class(yeb::fiscal_emulator::kProgId,
                             "{6A1C0E52-7D3B-4F0A-9E21-5B8C4D2F1A90}",
                             yeb::fiscal_emulator::make_driver);
}
