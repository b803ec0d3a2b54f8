// The COM face of a simulated component: its creation and every method call run under
// the fault plan, each call journaled, the state read and written under the lock.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "devices/simulator-kit/simulator.hpp"
#include "platform/com/com.hpp"

namespace yeb::simulator {

inline constexpr com::HRESULT kNotImplemented = static_cast<com::HRESULT>(0x80004001);  // E_NOTIMPL

// Where a component's files are and what a fresh one holds; read at every call, so that
// the environment a test or a user sets is the one used.
struct Setup {
    Files (*files)();
    State (*defaults)();
};

class Component : public com::Object {
public:
    Component(Setup setup, std::string description) : setup_(setup), description_(std::move(description)) {}
    std::string_view interface_description() const override { return description_; }

protected:
    // Runs `body(state)` unless a rule for `method` says otherwise: `missing` raises
    // unknown name, `com-error` raises its error, `refuse` answers its code (else
    // `refused`). The call and its answer go to the journal.
    template <class Body>
    com::Variant method(std::string_view name, std::vector<std::string> args, com::Variant refused, Body&& body) {
        Locked dev(setup_.files(), setup_.defaults());
        JournalEntry e;
        e.method = std::string(name);
        e.args = std::move(args);
        if (auto f = dev.fault(name)) {
            if (f->action == FaultAction::Refuse) {
                const com::Variant answer = f->code ? com::Variant(*f->code) : refused;
                finish(dev, e, answer.as_string(), true);
                return answer;
            }
            if (f->action == FaultAction::UnknownMethod) {
                finish(dev, e, "unknown", true);
                throw com::Error(com::kUnknownName, "Unknown name.");
            }
            if (f->action == FaultAction::ComError) {
                finish(dev, e, std::to_string(*f->code), true);
                throw com::Error(*f->code, f->text.empty() ? "The component failed." : f->text);
            }
        }
        const com::Variant answer = body(dev.state());
        finish(dev, e, answer.as_string(), false);
        return answer;
    }

private:
    static void finish(Locked& dev, JournalEntry& e, std::string answer, bool fault) {
        e.answer = std::move(answer);
        e.fault = fault;
        dev.journal(std::move(e));
        dev.save();
    }

    Setup setup_;
    std::string description_;
};

// The factory a module registers: the plan's `create` rule first (missing: not
// registered; com-error: that error; none: no object), then `make` with the interface
// the object must answer (`other` for other-version).
using Maker = std::function<std::shared_ptr<com::Object>(const std::string& description)>;
com::Factory factory(Setup setup, std::string description, std::string other, Maker make);

// A module's registration of its class under that factory; `other` is `description`
// without the entry `missing` (an older version lacked that method).
void register_component(std::string_view progid, std::string_view clsid, Setup setup, std::string_view description,
                        std::string_view missing, Maker make);

}  // namespace yeb::simulator
