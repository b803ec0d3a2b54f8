/*
 * Keeps a simulated component's state, fault plan and journal in plain files that several
 * processes can use in turn. A Locked takes the flock, loads the state and the rules, and holds
 * them in memory until it is destroyed. Callers ask it for a fault, change the state, journal the
 * call and save last, because journaling itself changes the state. cli_main offers the same
 * operations on a command line and turns exceptions into exit statuses.
 */
#include "devices/simulator-kit/simulator.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace yeb::simulator {
namespace fs = std::filesystem;
namespace {

std::string env(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    return v ? v : "";
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string escape(std::string_view s) {
    std::string out;
    for (char c : s) {
        // The backslash is escaped as well, so that a literal \t in a text is not read back as a
        // tab.
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

std::vector<std::string> split_escaped(std::string_view line) {
    std::vector<std::string> out(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            out.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            // Steps over the escaped character, so an escaped tab does not split a field. An
            // unknown escape gives the character itself, and a lone backslash at the line's end is
            // kept.
            const char n = line[++i];
            out.back() += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
        } else {
            out.back() += c;
        }
    }
    return out;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream o;
    if (in) o << in.rdbuf();
    return o.str();
}

void ensure_folder(const std::string& file) {
    std::error_code ec;
    const fs::path parent = fs::path(file).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
}

// Whole or not at all: a reader never sees half a state.
void write_file(const std::string& path, const std::string& text) {
    ensure_folder(path);
    // The temporary file sits beside the target, so the rename stays within one folder and
    // replaces the old file in one step. Its name is fixed; save and add_fault both write while
    // holding the lock, which keeps two writers off it.
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        // Flushed before the rename, so that a failed write, such as on a full disk, leaves the
        // old file in place.
        if (!out.flush()) throw std::runtime_error("cannot write " + tmp);
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) throw std::runtime_error("cannot write " + path + ": " + ec.message());
}

std::int32_t parse_code(const std::string& s, std::string_view rule) {
    // strtoll sets errno on overflow but does not clear it, so a leftover value would reject a
    // good number.
    errno = 0;
    char* end = nullptr;
    const bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    const long long v = std::strtoll(s.c_str(), &end, hex ? 16 : 10);
    // Both the signed and the unsigned spelling of 32 bits pass: 0x80004005 is read as 2147500037
    // and becomes -2147467259, which may also be given directly.
    if (s.empty() || *end != '\0' || errno != 0 || v < INT32_MIN || v > UINT32_MAX)
        throw std::invalid_argument("bad number in fault rule: " + std::string(rule));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

}  // namespace

// The other paths derive from the final state path, so setting P_STATE alone moves them all: /t/s
// gives /t/s.lock, /t/s.journal and /t/s.faults. An empty variable counts as unset.
Files Files::from_environment(std::string_view prefix, std::string_view folder) {
    const std::string p(prefix);
    Files f;
    f.state = env(p + "_STATE");
    if (f.state.empty()) {
        std::string base = env("XDG_DATA_HOME");
        if (base.empty()) base = env("HOME") + "/.local/share";
        f.state = base + "/yeb/" + std::string(folder) + "/state";
    }
    f.lock = f.state + ".lock";
    f.journal = env(p + "_JOURNAL");
    if (f.journal.empty()) f.journal = f.state + ".journal";
    f.faults_file = env(p + "_FAULTS_FILE");
    if (f.faults_file.empty()) f.faults_file = f.state + ".faults";
    // Keeps the variable's name, not its value; each Locked reads it afresh, so a changed plan
    // takes effect at the next call.
    f.inline_faults_variable = p + "_FAULTS";
    return f;
}

std::string State::get(std::string_view key, std::string_view fallback) const {
    for (const auto& [k, v] : lines)
        if (k == key) return v;
    return std::string(fallback);
}

std::int64_t State::number(std::string_view key, std::int64_t fallback) const {
    const std::string v = get(key);
    if (v.empty()) return fallback;
    char* end = nullptr;
    const long long n = std::strtoll(v.c_str(), &end, 10);
    // The whole value must be a number: "12x" gives the fallback, not 12.
    return *end == '\0' ? n : fallback;
}

void State::set(std::string_view key, std::string value) {
    remove(key);
    lines.emplace_back(std::string(key), std::move(value));
}

void State::add(std::string_view key, std::string value) { lines.emplace_back(std::string(key), std::move(value)); }

std::vector<std::string> State::all(std::string_view key) const {
    std::vector<std::string> out;
    for (const auto& [k, v] : lines)
        if (k == key) out.push_back(v);
    return out;
}

void State::remove(std::string_view key) {
    std::erase_if(lines, [&](const auto& l) { return l.first == key; });
}

std::string serialise_state(const State& s) {
    std::string out;
    for (const auto& [k, v] : s.lines) out += escape(k) + "\t" + escape(v) + "\n";
    return out;
}

State deserialise_state(std::string_view text) {
    State s;
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        if (line.find('\t') == std::string::npos) continue;
        auto f = split_escaped(line);
        std::string value = f[1];
        // Raw tabs past the first belong to the value, so a line not written by serialise_state is
        // put back together rather than cut.
        for (std::size_t i = 2; i < f.size(); ++i) value += "\t" + f[i];
        s.lines.emplace_back(f[0], std::move(value));
    }
    return s;
}

std::vector<Fault> parse_fault_plan(std::string_view text) {
    std::vector<Fault> plan;
    std::string all(text);
    // Separators are unified before comments are cut, so a ';' also ends a comment, and neither
    // ';' nor '#' can stand inside an error text.
    for (char& c : all)
        if (c == ';') c = '\n';
    std::istringstream in(all);
    std::string line;
    while (std::getline(in, line)) {
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string target, action;
        if (!(words >> target)) continue;
        if (!(words >> action)) throw std::invalid_argument("fault rule without an action: " + line);
        Fault f;
        f.target = lower(target);
        action = lower(action);
        std::string code;
        // With no third word this read fails and leaves the stream failed, so the text below stays
        // empty too. In "Open com-error 5 Disk gone" the code is 5 and the text is "Disk gone".
        words >> code;
        std::getline(words >> std::ws, f.text);
        const bool create = f.target == "create";
        if (action == "missing") {
            f.action = create ? FaultAction::Missing : FaultAction::UnknownMethod;
        } else if (action == "none" && create) {
            f.action = FaultAction::NoObject;
        } else if (action == "other-version" && create) {
            f.action = FaultAction::OtherVersion;
        } else if (action == "com-error") {
            f.action = FaultAction::ComError;
            if (code.empty()) throw std::invalid_argument("com-error without its number: " + line);
            f.code = parse_code(code, line);
        } else if (action == "refuse" && !create) {
            f.action = FaultAction::Refuse;
            if (!code.empty()) f.code = parse_code(code, line);
        } else {
            // Also reached by a known action on the wrong target, such as "create refuse" or "Open
            // none".
            throw std::invalid_argument("unknown fault rule: " + line);
        }
        plan.push_back(std::move(f));
    }
    return plan;
}

std::optional<Fault> find_fault(const std::vector<Fault>& plan, std::string_view target) {
    const std::string t = lower(target);
    for (auto it = plan.rbegin(); it != plan.rend(); ++it)
        if (it->target == t) return *it;
    return std::nullopt;
}

std::string describe_fault(const Fault& f) {
    // Indexed by the FaultAction value, so the order must follow the enum; the last entry is
    // UnknownMethod, whose rule word is "missing" as well.
    static const char* names[] = {"missing", "none", "other-version", "com-error", "refuse", "missing"};
    std::string out = f.target + " " + names[static_cast<int>(f.action)];
    if (f.code) out += " " + std::to_string(*f.code);
    if (!f.text.empty()) out += " " + f.text;
    return out;
}

std::string format_entry(const JournalEntry& e) {
    std::string out = std::to_string(e.seq) + "\t" + escape(e.method) + "\t" + escape(e.answer) + (e.fault ? "*" : "");
    for (const auto& a : e.args) out += "\t" + escape(a);
    return out;
}

std::optional<JournalEntry> parse_entry(std::string_view line) {
    auto f = split_escaped(line);
    if (f.size() < 3) return std::nullopt;
    JournalEntry e;
    char* end = nullptr;
    e.seq = std::strtoll(f[0].c_str(), &end, 10);
    // strtoll on an empty text also stops at its end, so emptiness needs its own test.
    if (f[0].empty() || *end != '\0') return std::nullopt;
    e.method = f[1];
    e.answer = f[2];
    if (!e.answer.empty() && e.answer.back() == '*') {
        e.fault = true;
        e.answer.pop_back();
    }
    e.args.assign(f.begin() + 3, f.end());
    return e;
}

std::vector<JournalEntry> read_journal(const Files& files) {
    std::vector<JournalEntry> out;
    std::istringstream in(read_file(files.journal));
    std::string line;
    while (std::getline(in, line))
        if (auto e = parse_entry(line)) out.push_back(std::move(*e));
    return out;
}

// The lock comes before any reading, so the state loaded is the last one saved. flock treats each
// open as a separate holder: a second Locked on the same files in one thread would wait forever,
// so release the first before calling reset, add_fault or clear_faults.
Locked::Locked(const Files& files, const State& defaults) : files_(files) {
    ensure_folder(files_.lock);
    fd_ = ::open(files_.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) throw std::runtime_error("cannot open " + files_.lock);
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd_);
            throw std::runtime_error("cannot lock " + files_.lock);
        }
    }
    // The destructor does not run when a constructor throws, so the handler closes the descriptor
    // itself; otherwise a bad fault plan would leave the lock held.
    try {
        std::error_code ec;
        state_ = fs::exists(files_.state, ec) ? deserialise_state(read_file(files_.state)) : defaults;
        faults_ = parse_fault_plan(env(files_.inline_faults_variable));
        for (auto& f : parse_fault_plan(read_file(files_.faults_file))) faults_.push_back(std::move(f));
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

Locked::~Locked() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the flock
}

void Locked::save() { write_file(files_.state, serialise_state(state_)); }

void Locked::journal(JournalEntry e) {
    // The counter lives in the state, so it lasts only if save follows; without that the next
    // Locked would give the same number again. A state without the key counts from 0, which makes
    // the first entry 1.
    e.seq = state_.number("journal-seq") + 1;
    state_.set("journal-seq", std::to_string(e.seq));
    ensure_folder(files_.journal);
    std::ofstream out(files_.journal, std::ios::binary | std::ios::app);
    out << format_entry(e) << '\n';
}

void reset(const Files& files, const State& defaults) {
    Locked dev(files, defaults);
    // This drops journal-seq too, unless the defaults hold one, so the numbering restarts along
    // with the removed journal.
    dev.state() = defaults;
    std::error_code ec;
    fs::remove(files.journal, ec);
    dev.save();
}

void add_fault(const Files& files, std::string_view rule) {
    parse_fault_plan(rule);  // a bad rule is refused before it is stored
    // Held for its lock alone: it gets no defaults, and a save here could write an empty state.
    Locked dev(files);
    std::string text = read_file(files.faults_file);
    if (!text.empty() && text.back() != '\n') text += '\n';
    write_file(files.faults_file, text + std::string(rule) + "\n");
}

void clear_faults(const Files& files) {
    Locked dev(files);
    std::error_code ec;
    fs::remove(files.faults_file, ec);
}

std::optional<int> common_command(const Files& files, const State& defaults, const std::vector<std::string>& a,
                                  std::string (*describe)(const State&)) {
    if (a.empty()) return std::nullopt;
    const std::string& cmd = a[0];
    if (cmd == "status" && a.size() == 1) {
        std::error_code ec;
        // Tested before taking a Locked, since its constructor makes the folder and the lock file.
        if (!fs::exists(files.state, ec) && !fs::exists(files.faults_file, ec) &&
            env(files.inline_faults_variable).empty()) {
            // Never used: its defaults, shown without making its files.
            std::cout << "state=" << files.state << " (not made yet: the defaults)\n" << describe(defaults);
            return 0;
        }
        Locked dev(files, defaults);
        std::cout << "state=" << files.state << '\n' << describe(dev.state());
        for (const auto& f : dev.faults()) std::cout << "fault=" << describe_fault(f) << '\n';
        return 0;
    }
    if (cmd == "reset" && a.size() == 1) {
        reset(files, defaults);
        return 0;
    }
    if (cmd == "journal" && a.size() == 1) {
        std::cout << read_file(files.journal);
        return 0;
    }
    if (cmd == "journal" && a.size() == 2 && a[1] == "--clear") {
        Locked dev(files);
        std::error_code ec;
        fs::remove(files.journal, ec);
        return 0;
    }
    if (cmd == "set-fault" && a.size() == 2) {
        if (a[1] == "--clear") clear_faults(files);
        else add_fault(files, a[1]);
        return 0;
    }
    return std::nullopt;
}

int cli_main(const Cli& cli, int argc, char** argv) {
    const std::vector<std::string> a(argv + 1, argv + argc);
    if (!a.empty() && (a[0] == "--help" || a[0] == "-h")) {
        std::cout << cli.usage << '\n' << cli.help;
        return 0;
    }
    try {
        const Files files = cli.files();
        if (auto rc = common_command(files, cli.defaults(), a, cli.describe)) return *rc;
        if (cli.apply && a.size() >= 2 && a[0] == "set") {
            // The settings change the state in memory and are saved together: in "set a=1 b" the
            // second lacks its '=', so the exception keeps a=1 out of the file as well. Only the
            // first '=' splits, so a value may contain more.
            Locked dev(files, cli.defaults());
            for (std::size_t i = 1; i < a.size(); ++i) {
                const std::size_t eq = a[i].find('=');
                if (eq == std::string::npos || !cli.apply(dev.state(), std::string_view(a[i]).substr(0, eq),
                                                          std::string_view(a[i]).substr(eq + 1)))
                    throw std::invalid_argument("bad setting " + a[i]);
            }
            dev.save();
            return 0;
        }
        // No Locked is held here, so own can take one itself.
        if (cli.own && !a.empty())
            if (auto rc = cli.own(files, a)) return *rc;
    } catch (const std::invalid_argument& e) {
        // This handler must stand before the general one: std::invalid_argument derives from
        // std::exception and would otherwise end with status 1.
        std::cerr << cli.name << ": " << e.what() << '\n';
        return 2;
    } catch (const std::exception& e) {
        std::cerr << cli.name << ": " << e.what() << '\n';
        return 1;
    }
    std::cerr << cli.usage;
    return 2;
}

}  // namespace yeb::simulator
