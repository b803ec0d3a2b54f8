// Velmora.BI.Palvio.Updater: the BI service's updater as a simulator. It records what it
// was asked (the journal gets its arguments, the state the operation and the database)
// and ends; a `updater refuse N` rule makes it end with status N instead.
#include <iostream>
#include <string>
#include <vector>

#include "devices/bi-service/bi_service.hpp"

namespace {

// The value of "NAME=value" among the arguments.
std::string argument(const std::vector<std::string>& args, const std::string& name) {
    for (const auto& a : args)
        if (a.rfind(name + "=", 0) == 0) return a.substr(name.size() + 1);
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    namespace bs = yeb::bi_service;
    namespace sim = yeb::simulator;
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        sim::Locked dev(bs::files(), bs::defaults());
        sim::JournalEntry e;
        e.method = "updater";
        e.args = args;
        const auto fault = dev.fault("updater");
        if (fault && fault->action == sim::FaultAction::Refuse) {
            const int status = fault->code ? *fault->code : 1;
            e.answer = std::to_string(status);
            e.fault = true;
            dev.journal(std::move(e));
            dev.save();
            return status;
        }
        dev.state().set("updater-runs", std::to_string(dev.state().number("updater-runs") + 1));
        dev.state().set("last-operation", argument(args, "OPERATION"));
        dev.state().set("last-database", argument(args, "DbName"));
        e.answer = "0";
        dev.journal(std::move(e));
        dev.save();
    } catch (const std::exception& ex) {
        std::cerr << "Velmora.BI.Palvio.Updater: " << ex.what() << '\n';
        return 1;
    }
    return 0;
}
