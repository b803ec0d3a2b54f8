/*
 * Puts each creation of a simulated object through the fault plan before the maker runs. The
 * factory opens a Locked for one journaled decision, releases it, and only then throws, answers
 * null or builds the object. Registration prepares the two interface descriptions it chooses
 * between.
 */
#include "devices/simulator-kit/component.hpp"

namespace yeb::simulator {

com::Factory factory(Setup setup, std::string description, std::string other, Maker make) {
    return [setup, description = std::move(description), other = std::move(other),
            make = std::move(make)]() -> std::shared_ptr<com::Object> {
        std::optional<Fault> f;
        {
            Locked dev(setup.files(), setup.defaults());
            f = dev.fault("create");
            JournalEntry e;
            e.method = "create";
            e.answer = f ? describe_fault(*f) : "ok";
            e.fault = f.has_value();
            dev.journal(std::move(e));
            dev.save();
        }
        if (f && f->action == FaultAction::Missing) throw com::Error(com::kClassNotRegistered, "Class not registered");
        // The code is set here, since parse_fault_plan rejects a com-error without its number.
        if (f && f->action == FaultAction::ComError)
            throw com::Error(*f->code, f->text.empty() ? "The component failed to start." : f->text);
        if (f && f->action == FaultAction::NoObject) return nullptr;
        return make(f && f->action == FaultAction::OtherVersion ? other : description);
    };
}

void register_component(std::string_view progid, std::string_view clsid, Setup setup, std::string_view description,
                        std::string_view missing, Maker make) {
    std::string other(description);
    // Only the first match goes: "A;B;" without "B;" leaves "A;", and no match leaves both
    // descriptions equal.
    if (const std::size_t at = other.find(missing); at != std::string::npos) other.erase(at, missing.size());
    com::register_class(progid, clsid, factory(setup, std::string(description), std::move(other), std::move(make)));
}

}  // namespace yeb::simulator
