// bi-service: the simulated BI service (the add-ons checker and the updater) from
// scripts and tests.
#include "devices/bi-service/bi_service.hpp"

int main(int argc, char** argv) {
    namespace bs = yeb::bi_service;
    // The shared command line supplies the subcommands; this table gives it the texts and the four
    // functions that know this simulator's state. The help text is written by hand, so a setting
    // added to apply_setting must be added here as well.
    const yeb::simulator::Cli cli{
        "bi-service",
        "usage: bi-service status | reset | journal [--clear] | set-fault RULE | set-fault --clear |\n"
        "                  set checker=N | --help\n",
        "  status            the checker's answer, the updater's runs and last operation, and\n"
        "                    the fault plan\n"
        "  reset             checker 0, no runs, the journal emptied (the fault plan stays)\n"
        "  journal [--clear] the checker's calls and the updater's arguments, or empty it\n"
        "  set-fault RULE    adds a rule: \"create missing|none|other-version\",\n"
        "                    \"TARGET com-error NUMBER [TEXT]\", \"RunVelmoraPalvioChecker refuse [N]\",\n"
        "                    \"updater refuse N\" (the updater ends with status N)\n"
        "  set checker=N     what the checker answers (0: nothing to upgrade)\n"
        "\n"
        "  YEB_BI_SERVICE_STATE        the state file (default ~/.local/share/yeb/bi-service/state)\n"
        "  YEB_BI_SERVICE_JOURNAL      the journal (default STATE.journal)\n"
        "  YEB_BI_SERVICE_FAULTS_FILE  the fault plan (default STATE.faults)\n"
        "  YEB_BI_SERVICE_FAULTS       rules of a fault plan given inline\n",
        &bs::files,
        &bs::defaults,
        &bs::describe,
        &bs::apply_setting,
        {}};
    // The result becomes the exit status that scripts test: 0 after a setting is stored, 2 when
    // apply_setting turns the value down, as it does "3x".
    return yeb::simulator::cli_main(cli, argc, argv);
}
