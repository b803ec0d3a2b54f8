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
        if (f && f->action == FaultAction::ComError)
            throw com::Error(*f->code, f->text.empty() ? "The component failed to start." : f->text);
        if (f && f->action == FaultAction::NoObject) return nullptr;
        return make(f && f->action == FaultAction::OtherVersion ? other : description);
    };
}

}  // namespace yeb::simulator
