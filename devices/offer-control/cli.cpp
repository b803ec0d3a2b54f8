// offer-control: the simulated offer control from scripts and tests.
#include "devices/offer-control/offer_control.hpp"

int main(int argc, char** argv) {
    namespace oc = yeb::offer_control_sim;
    // The initialisers are positional: name, usage line, help text, then the hooks for files,
    // defaults, description, settings and own commands. The settings hook is null and the last one
    // empty, matching a usage line that offers neither a set command nor one of the control's own.
    // A hook filled in here needs its line in both texts too.
    const yeb::simulator::Cli cli{
        "offer-control",
        "usage: offer-control status | reset | journal [--clear] | set-fault RULE | set-fault --clear | --help\n",
        "  status            what the control was last told (language, fragment), and the\n"
        "                    fault plan\n"
        "  reset             told nothing, the journal emptied (the fault plan stays)\n"
        "  journal [--clear] the calls the control received, or empty it\n"
        "  set-fault RULE    adds a rule: \"create missing|none|other-version\",\n"
        "                    \"TARGET com-error NUMBER [TEXT]\", \"METHOD refuse\",\n"
        "                    \"METHOD missing\"; METHOD is UstawAngielski or UstawFragment\n"
        "\n"
        "  YEB_OFFER_CONTROL_STATE        the state file (default\n"
        "                                 ~/.local/share/yeb/offer-control/state)\n"
        "  YEB_OFFER_CONTROL_JOURNAL      the journal (default STATE.journal)\n"
        "  YEB_OFFER_CONTROL_FAULTS_FILE  the fault plan (default STATE.faults)\n"
        "  YEB_OFFER_CONTROL_FAULTS       rules of a fault plan given inline\n",
        &oc::files,
        &oc::defaults,
        &oc::describe,
        nullptr,
        {}};
    // The hooks are passed as plain pointers, so no environment variable is read and no state
    // built before this call.
    return yeb::simulator::cli_main(cli, argc, argv);
}
