// cloud-backup: the simulated cloud-backup component from scripts and tests.
#include "devices/cloud-backup/cloud_backup.hpp"

namespace cb = yeb::cloud_backup_sim;
namespace sim = yeb::simulator;

int main(int argc, char** argv) {
    // Everything particular to this simulator is in this table: the texts and the functions for
    // its files, defaults, printed state and settings. The usage text is only shown, while
    // apply_setting decides which keys and values pass, so a change to the settings has to be made
    // in both places.
    const sim::Cli cli{
        "cloud-backup",
        "usage: cloud-backup status | reset | journal [--clear] | set-fault RULE | set-fault --clear |\n"
        "                    set KEY=VALUE... | --help\n",
        "  status            the settings, what the component was handed, and the fault plan\n"
        "  reset             the defaults, the journal emptied (the fault plan stays)\n"
        "  journal [--clear] the calls the component received and the callbacks it made\n"
        "  set-fault RULE    adds a rule: \"create missing|none|other-version\",\n"
        "                    \"TARGET com-error NUMBER [TEXT]\", \"METHOD refuse [NUMBER]\",\n"
        "                    \"METHOD missing\"; METHOD as the interface names it (APITest, loguj...)\n"
        "  set KEY=VALUE     installed=1|0, install-window=accept|decline, install-login=TEXT,\n"
        "                    api=1|0, token=TEXT, configure=accept|decline, schedule=TEXT,\n"
        "                    list=none|disconnect\n"
        "\n"
        "  YEB_CLOUD_BACKUP_STATE        the state file (default\n"
        "                                ~/.local/share/yeb/cloud-backup/state)\n"
        "  YEB_CLOUD_BACKUP_JOURNAL      the journal (default STATE.journal)\n"
        "  YEB_CLOUD_BACKUP_FAULTS_FILE  the fault plan (default STATE.faults)\n"
        "  YEB_CLOUD_BACKUP_FAULTS       rules of a fault plan given inline\n",
        &cb::files,
        &cb::defaults,
        &cb::describe,
        &cb::apply_setting,
        {}};
    // The status goes back to the calling script. Since a reset keeps the fault plan, a script
    // that wants a clean start must also run set-fault --clear, or old rules go on applying.
    return sim::cli_main(cli, argc, argv);
}
