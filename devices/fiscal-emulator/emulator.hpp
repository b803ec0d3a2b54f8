// The fiscal printer emulator: where its files are, the fault plan, the journal, and the
// locked access to the device that every call of both faces goes through.
//
// Files (environment):
//   YEB_FISCAL_EMULATOR_STATE        the state file; default
//                                    ${XDG_DATA_HOME:-~/.local/share}/yeb/fiscal-emulator/state
//   YEB_FISCAL_EMULATOR_JOURNAL      the journal; default <state>.journal
//   YEB_FISCAL_EMULATOR_FAULTS_FILE  the fault plan file; default <state>.faults
//   YEB_FISCAL_EMULATOR_FAULTS       a fault plan given inline (read before the file)
//   <state>.lock                     the flock that serialises every call
//
// Fault plan: one rule a line (or separated by ';'), '#' starts a comment:
//   <target> refuse <code>                the call answers <code> and does nothing
//   <target> com-error <number> [text]    the object raises a COM error (object face)
//   <target> missing                      FP_: the entry point cannot be found;
//                                         object: the method is unknown (DISP_E_UNKNOWNNAME);
//                                         create: the class is not registered
//   create none                           creation gives no object
// <target> is an entry point (FP_LOGIN), a method (TestReady), a property access
// (PUT_Stanowisko, GET_Operator) or `create`; case-insensitive; the last matching rule
// wins, the file's rules coming after the inline ones. A com-error rule does nothing to
// an FP_ entry point. <number> is decimal or 0x-hex (taken as a 32-bit LONG).
#pragma once

#include "devices/fiscal-emulator/device.hpp"
#include "shared/fiscal_driver.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yeb::fiscal_emulator {

struct Paths {
    std::string state, lock, journal, faults_file;
    static Paths from_environment();
};

enum class FaultAction { Refuse, ComError, Missing, NoObject };

struct Fault {
    std::string target;
    FaultAction action = FaultAction::Refuse;
    std::int32_t code = 0;  // refusal code or COM error number
    std::string description;
};

// The state file's text and back (a line it does not know is passed over).
std::string serialise_state(const State& s);
State deserialise_state(const std::string& text);

// Throws std::invalid_argument naming the bad rule.
std::vector<Fault> parse_fault_plan(std::string_view text);
std::optional<Fault> find_fault(const std::vector<Fault>& plan, std::string_view target);

// One argument as a call received it.
struct Arg {
    bool is_text = true;
    int width = -1;          // the width passed with an FP_ text; -1 when none
    bool terminated = true;  // an FP_ text ended by NUL within its width
    std::string value;       // the text (UTF-8) or the number
    bool operator==(const Arg&) const = default;
};

// One journal line: "<seq>\t<face>\t<name>\t<answer>[\t<arg>...]", where an argument is
// "w<width>:<text>" (FP_ text; "w<width>!:" when no NUL came within the width),
// "s:<text>" (object text) or "n:<number>"; a refusal by the fault plan answers
// "<answer>*". Tabs, line breaks and backslashes in texts are escaped, and a "*" that ends
// the answer itself; a backslash before any other character stands for itself.
struct Entry {
    std::int64_t seq = 0;
    std::string face;  // "fp" or "com"
    std::string name;
    std::string answer;
    bool fault = false;
    std::vector<Arg> args;
    bool operator==(const Entry&) const = default;
};

std::string format_entry(const Entry&);
std::optional<Entry> parse_entry(std::string_view line);
std::vector<Entry> read_journal(const Paths&);

// The device under its lock: loads the state and the fault plan, saves on `save`.
class Locked {
  public:
    explicit Locked(const Paths& paths);  // throws std::runtime_error when the files fail
    ~Locked();
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    State& state() { return state_; }
    const std::vector<Fault>& faults() const { return faults_; }
    std::optional<Fault> fault(std::string_view target) const {
        return find_fault(faults_, target);
    }
    void journal(Entry e);  // numbers and appends it
    void save();

  private:
    Paths paths_;
    int fd_ = -1;
    State state_;
    std::vector<Fault> faults_;
};

// The device back to its defaults, the journal emptied; the fault plan file is kept.
void reset(const Paths&);
// The fault plan file: a rule appended (so it overrides earlier ones), or emptied.
void add_fault(const Paths&, std::string_view rule);
void clear_faults(const Paths&);

// A printer setting by name (online, fiscal, ready, paper-low, text-display, display-kind,
// display-width, vat-letters, printer-type, unique-number, payment-forms, invoices,
// reports "name:type;...", drivers "name~display~ports,..~speeds,..;...", driver-list the
// raw text the object answers for its drivers, "" = built from drivers). False for an
// unknown key or a bad value.
bool apply_setting(State&, std::string_view key, std::string_view value);
// The state as the CLI shows it: "key=value" lines.
std::string describe(const State&);

// The driver object's ProgID and interface description (slots in order).
inline constexpr std::string_view kProgId = fiscal_driver::kProgId;
inline std::string_view driver_interface() {
    return fiscal_driver::kInterface;
}

}  // namespace yeb::fiscal_emulator
