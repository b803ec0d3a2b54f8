// What our simulated outside components share: a state file of "key<TAB>value" lines
// kept under a lock so that a component inside a process and its CLI outside see one
// state, a fault plan that makes the component absent, refusing or failing, and a
// journal of the calls the component received.
//
// Files of a component with the variable prefix P and the folder name F:
//   P_STATE        the state file; default ${XDG_DATA_HOME:-~/.local/share}/yeb/F/state
//   P_JOURNAL      the journal; default <state>.journal
//   P_FAULTS_FILE  the fault plan; default <state>.faults
//   P_FAULTS       rules given inline (read before the file's)
//   <state>.lock   the flock every call and CLI command takes
//
// Fault plan: one rule a line (or separated by ';'); '#' starts a comment:
//   create missing              the class is not registered (as if not installed)
//   create none                 the creation gives no object
//   create other-version        the object answers an interface of another version
//   <target> com-error N [text] the creation or the method raises COM error N
//   <target> refuse [N]         the method does nothing and answers N (its own
//                               failure answer when N is left out)
//   <target> missing            the method is unknown to the object
// <target> is `create` or a method name, case-insensitive; the last matching rule wins,
// the file's after the inline ones. N is decimal or 0x-hex, taken as a 32-bit LONG.
//
// Journal line: "<seq>\t<method>\t<answer>[\t<arg>...]", a refusal or error by the
// fault plan marked "<answer>*"; tabs, line breaks and backslashes in texts escaped.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace yeb::simulator {

struct Files {
    std::string state, lock, journal, faults_file, inline_faults_variable;
    static Files from_environment(std::string_view prefix, std::string_view folder);
};

// The state: lines in order; a key may repeat (a list of items).
struct State {
    std::vector<std::pair<std::string, std::string>> lines;

    std::string get(std::string_view key, std::string_view fallback = {}) const;
    std::int64_t number(std::string_view key, std::int64_t fallback = 0) const;
    void set(std::string_view key, std::string value);  // the one line of that key
    void add(std::string_view key, std::string value);  // one more line of that key
    std::vector<std::string> all(std::string_view key) const;
    void remove(std::string_view key);
};

std::string serialise_state(const State&);
State deserialise_state(std::string_view text);  // a line without a tab is passed over

enum class FaultAction { Missing, NoObject, OtherVersion, ComError, Refuse, UnknownMethod };

struct Fault {
    std::string target;
    FaultAction action = FaultAction::Refuse;
    std::optional<std::int32_t> code;
    std::string text;
};

// Throws std::invalid_argument naming the bad rule.
std::vector<Fault> parse_fault_plan(std::string_view text);
std::optional<Fault> find_fault(const std::vector<Fault>& plan, std::string_view target);

struct JournalEntry {
    std::int64_t seq = 0;
    std::string method, answer;
    bool fault = false;
    std::vector<std::string> args;
};

std::string format_entry(const JournalEntry&);
std::optional<JournalEntry> parse_entry(std::string_view line);
std::vector<JournalEntry> read_journal(const Files&);

// The component's state under its lock (`defaults` while no state file exists); saved
// only on `save`.
class Locked {
public:
    // Throws std::runtime_error when the files fail, std::invalid_argument for a bad plan.
    explicit Locked(const Files& files, const State& defaults = {});
    ~Locked();
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    State& state() { return state_; }
    const std::vector<Fault>& faults() const { return faults_; }
    std::optional<Fault> fault(std::string_view target) const { return find_fault(faults_, target); }
    void journal(JournalEntry e);  // numbers and appends it
    void save();

private:
    Files files_;
    int fd_ = -1;
    State state_;
    std::vector<Fault> faults_;
};

// The state back to `defaults`, the journal emptied; the fault plan is kept.
void reset(const Files&, const State& defaults);
// A rule appended to the fault plan file (it overrides earlier ones), or the file emptied.
void add_fault(const Files&, std::string_view rule);
void clear_faults(const Files&);
std::string describe_fault(const Fault&);

// The commands every component's CLI shares: status, reset, journal [--clear],
// set-fault RULE|--clear. `describe` shows the state ("key=value" lines). Answers the
// exit status, or nullopt for a command it does not know.
std::optional<int> common_command(const Files&, const State& defaults, const std::vector<std::string>& args,
                                  std::string (*describe)(const State&));

// A component's CLI: --help, the common commands, `set KEY=VALUE...` through `apply`
// (when it has settings), then `own` (nullopt: not its command, the usage). Exit status 0 done, 1 failed, 2 bad arguments (a bad rule or value among
// them: `own` throws std::invalid_argument for those).
struct Cli {
    const char* name;
    const char* usage;
    const char* help;  // after the usage
    Files (*files)();
    State (*defaults)();
    std::string (*describe)(const State&);
    bool (*apply)(State&, std::string_view key, std::string_view value);  // false: a bad setting
    std::function<std::optional<int>(const Files&, const std::vector<std::string>&)> own;
};
int cli_main(const Cli&, int argc, char** argv);

}  // namespace yeb::simulator
