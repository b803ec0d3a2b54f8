// The state file under its lock, and where the emulator's files are.
#include "devices/fiscal-emulator/emulator.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace yeb::fiscal_emulator {
namespace fs = std::filesystem;
namespace {

// An unset variable and one set to nothing both come back as "", so callers need only test
// empty().
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Fields of one line are tab-separated: escape what would break them.
std::string escape(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The fields of a line, escapes read. A backslash before any other character stands for
// itself, so a line written by hand ("C:\data") keeps its text. `starred` (when given)
// tells of each field whether it ends in a "*" that no backslash escapes.
std::vector<std::string> split_fields(std::string_view line, std::vector<bool>* starred = nullptr) {
    // There is one field before any tab is seen, so an empty line gives one empty field and a line
    // with n tabs gives n + 1. The star flags grow in step with the fields.
    std::vector<std::string> out(1);
    std::vector<bool> star(1, false);
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '\t') {
            out.emplace_back();
            star.push_back(false);
            continue;
        }
        // Taken from the raw character before escapes are read. For "\*" this sees the backslash
        // and stores false, and the star is then consumed below without passing here. So "7\*"
        // ends unstarred, while "7\**" ends starred.
        star.back() = c == '*';
        // A backslash that is the last character has nothing to pair with and is kept as plain
        // text.
        if (c == '\\' && i + 1 < line.size()) {
            switch (const char n = line[++i]) {
                case 't': out.back() += '\t'; break;
                case 'n': out.back() += '\n'; break;
                case 'r': out.back() += '\r'; break;
                case '\\':
                case '*': out.back() += n; break;
                default: out.back() += '\\'; out.back() += n;
            }
        } else {
            out.back() += c;
        }
    }
    if (starred) *starred = std::move(star);
    return out;
}

// Never fails: text without leading digits gives 0, reading stops at the first character that is
// no digit, and a value too large is clamped to the 64-bit limit.
std::int64_t num(const std::string& s) {
    return std::strtoll(s.c_str(), nullptr, 10);
}

// Writes one "key, tab, value" line for each scalar, then one line for each element of the lists.
// The keys must match those deserialise() tests for, since a key it does not know is dropped
// without an error.
std::string serialise(const State& s) {
    std::ostringstream o;
    // Strings go through escape(). The rest is widened to 64 bits first, so a bool is written as 0
    // or 1 and a narrow integer type can't be streamed as a character.
    auto kv = [&](const char* k, const auto& v) {
        o << k << '\t';
        if constexpr (std::is_convertible_v<decltype(v), std::string_view>)
            o << escape(v);
        else
            o << static_cast<std::int64_t>(v);
        o << '\n';
    };
    kv("online", s.online);
    kv("fiscal", s.fiscal);
    kv("ready", s.ready);
    kv("paper_low", s.paper_low);
    kv("text_display", s.text_display);
    kv("display_kind", s.display_kind);
    kv("display_width", s.display_width);
    kv("vat_letters", s.vat_letters);
    kv("printer_type", s.printer_type);
    kv("unique_number", s.unique_number);
    kv("payment_forms", s.payment_forms);
    kv("driver_list", s.driver_list_raw);
    kv("logged_in", s.logged_in);
    kv("station", s.station);
    kv("cashier", s.cashier);
    kv("receipt_open", s.receipt_open);
    kv("receipt_text", s.receipt_text);
    kv("receipt_id", s.receipt_id);
    kv("receipt_cashier", s.receipt_cashier);
    kv("deposits_added", s.deposits_added);
    kv("deposits_returned", s.deposits_returned);
    kv("receipts", s.receipts);
    kv("invoices", s.invoices);
    kv("daily_reports", s.daily_reports);
    kv("period_reports", s.period_reports);
    kv("shift_reports", s.shift_reports);
    kv("cancelled", s.cancelled);
    kv("drawer_opened", s.drawer_opened);
    kv("last_drawer", s.last_drawer);
    kv("last_total", s.last_total);
    kv("display1", s.display[0]);
    kv("display2", s.display[1]);
    kv("display3", s.display[2]);
    kv("objects_created", s.objects_created);
    kv("objects_released", s.objects_released);
    kv("journal_seq", s.journal_seq);
    // From here on a key may repeat and its columns are read back by position, so a new column
    // belongs at the end of its record, and the padding in deserialise() has to cover it.
    for (const auto& r : s.reports) o << "report\t" << escape(r.name) << '\t' << r.type << '\n';
    for (const auto& d : s.drivers)
        o << "driver\t" << escape(d.name) << '\t' << escape(d.display) << '\t' << escape(d.ports)
          << '\t' << escape(d.speeds) << '\n';
    for (const auto& l : s.lines)
        o << "line\t" << escape(l.name) << '\t' << escape(l.unit) << '\t' << escape(l.vat) << '\t'
          << l.quantity << '\t' << l.price << '\t' << l.value << '\t' << l.discount << '\n';
    for (const auto& p : s.payments)
        o << "payment\t" << p.form << '\t' << escape(p.form_name) << '\t' << p.amount << '\t'
          << escape(p.text) << '\n';
    return o.str();
}

// Starts from a default State, so a key the text lacks keeps its default and an older file still
// loads. When a scalar key appears twice, the last one counts.
State deserialise(const std::string& text) {
    State s;
    // The two lists are emptied because their records are appended below; entries State() starts
    // with would otherwise stand in front of those read from the file.
    s.reports.clear();
    s.drivers.clear();
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        auto f = split_fields(line);
        // The longest record, "line", uses f[0] to f[7]. Padding to 8 lets a short line be indexed
        // without a check; its lacking columns read as "" or 0. The references below are taken
        // after this, as resizing may move the strings.
        f.resize(std::max<std::size_t>(f.size(), 8));
        const std::string& k = f[0];
        const std::string& v = f[1];
        auto b = [&] { return num(v) != 0; };
        auto i = [&] { return static_cast<std::int32_t>(num(v)); };
        if (k == "online")
            s.online = b();
        else if (k == "fiscal")
            s.fiscal = b();
        else if (k == "ready")
            s.ready = b();
        else if (k == "paper_low")
            s.paper_low = b();
        else if (k == "text_display")
            s.text_display = b();
        else if (k == "display_kind")
            s.display_kind = i();
        else if (k == "display_width")
            s.display_width = i();
        else if (k == "vat_letters")
            s.vat_letters = v;
        else if (k == "printer_type")
            s.printer_type = v;
        else if (k == "unique_number")
            s.unique_number = v;
        else if (k == "payment_forms")
            s.payment_forms = v;
        else if (k == "driver_list")
            s.driver_list_raw = v;
        else if (k == "logged_in")
            s.logged_in = b();
        else if (k == "station")
            s.station = v;
        else if (k == "cashier")
            s.cashier = v;
        else if (k == "receipt_open")
            s.receipt_open = b();
        else if (k == "receipt_text")
            s.receipt_text = v;
        else if (k == "receipt_id")
            s.receipt_id = v;
        else if (k == "receipt_cashier")
            s.receipt_cashier = v;
        else if (k == "deposits_added")
            s.deposits_added = num(v);
        else if (k == "deposits_returned")
            s.deposits_returned = num(v);
        else if (k == "receipts")
            s.receipts = i();
        else if (k == "invoices")
            s.invoices = i();
        else if (k == "daily_reports")
            s.daily_reports = i();
        else if (k == "period_reports")
            s.period_reports = i();
        else if (k == "shift_reports")
            s.shift_reports = i();
        else if (k == "cancelled")
            s.cancelled = i();
        else if (k == "drawer_opened")
            s.drawer_opened = i();
        else if (k == "last_drawer")
            s.last_drawer = i();
        else if (k == "last_total")
            s.last_total = num(v);
        else if (k == "display1")
            s.display[0] = v;
        else if (k == "display2")
            s.display[1] = v;
        else if (k == "display3")
            s.display[2] = v;
        else if (k == "objects_created")
            s.objects_created = num(v);
        else if (k == "objects_released")
            s.objects_released = num(v);
        else if (k == "journal_seq")
            s.journal_seq = num(v);
        else if (k == "report")
            s.reports.push_back({f[1], static_cast<int>(num(f[2]))});
        else if (k == "driver")
            s.drivers.push_back({f[1], f[2], f[3], f[4]});
        else if (k == "line")
            s.lines.push_back({f[1], f[2], f[3], num(f[4]), num(f[5]), num(f[6]), num(f[7])});
        else if (k == "payment")
            s.payments.push_back({static_cast<int>(num(f[1])), f[2], num(f[3]), f[4]});
    }
    return s;
}

// A file that can't be opened reads as empty text, which is how a printer without a journal or a
// faults file gets an empty one.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream o;
    o << in.rdbuf();
    return o.str();
}

// Written beside and renamed over, so a reader never sees half a file.
void write_file(const std::string& path, const std::string& text) {
    // The temporary file sits in the same folder, so the rename stays within one file system and
    // replaces the target in one step. Its name is fixed, so two writers of one path must not
    // overlap; save() and add_fault() write under the lock.
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        // Flushing here brings out a write error, such as a full disk, while the old file is still
        // in place.
        if (!out.flush()) throw std::runtime_error("cannot write " + tmp);
    }
    fs::rename(tmp, path);
}

// A bare file name has no parent path, and there is then no folder to make.
void ensure_folder(const std::string& file) {
    fs::path dir = fs::path(file).parent_path();
    if (!dir.empty()) fs::create_directories(dir);
}

}  // namespace

std::string serialise_state(const State& s) { return serialise(s); }
State deserialise_state(const std::string& text) { return deserialise(text); }

// All the paths hang on the state path unless set on their own: with the state at /tmp/p/state,
// the lock is /tmp/p/state.lock and the journal /tmp/p/state.journal. The lock has no variable of
// its own, so processes that share a state file also share its lock.
Paths Paths::from_environment() {
    Paths p;
    p.state = env("YEB_FISCAL_EMULATOR_STATE");
    if (p.state.empty()) {
        std::string base = env("XDG_DATA_HOME");
        if (base.empty()) base = env("HOME") + "/.local/share";
        p.state = base + "/yeb/fiscal-emulator/state";
    }
    p.lock = p.state + ".lock";
    p.journal = env("YEB_FISCAL_EMULATOR_JOURNAL");
    if (p.journal.empty()) p.journal = p.state + ".journal";
    p.faults_file = env("YEB_FISCAL_EMULATOR_FAULTS_FILE");
    if (p.faults_file.empty()) p.faults_file = p.state + ".faults";
    return p;
}

// Takes the lock first and reads the state after it, and keeps the lock for the object's life, so
// reading, changing and saving form one unit. The lock is a separate file because save() replaces
// the state file: a lock on the replaced file would not stop someone who opens the new one.
Locked::Locked(const Paths& paths) : paths_(paths) {
    ensure_folder(paths_.lock);
    // O_CLOEXEC keeps a program started meanwhile from inheriting the descriptor, which would hold
    // the lock after this object is gone.
    fd_ = ::open(paths_.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) throw std::runtime_error("cannot open " + paths_.lock);
    // Waits without a time limit; a signal only restarts the wait. The lock belongs to this open()
    // call, so it also excludes other threads of the process, and a second Locked made by a thread
    // that still holds one would wait forever.
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd_);
            throw std::runtime_error("cannot lock " + paths_.lock);
        }
    }
    // The destructor does not run when a constructor throws, so the descriptor has to be closed by
    // hand on the way out.
    try {
        // Without a state file the default State stands, and nothing is created until save().
        if (fs::exists(paths_.state)) state_ = deserialise(read_file(paths_.state));
        // Rules from the environment come first and those of the file after them. The order
        // matters because the later of two rules for one name wins.
        faults_ = parse_fault_plan(env("YEB_FISCAL_EMULATOR_FAULTS"));
        for (auto& f : parse_fault_plan(read_file(paths_.faults_file)))
            faults_.push_back(std::move(f));
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

// Does not save: changes to the state that were not followed by save() are lost here.
Locked::~Locked() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the flock
}

void Locked::save() {
    ensure_folder(paths_.state);
    write_file(paths_.state, serialise(state_));
}

// The number is taken from the state, so save() must follow, or the next Locked would give the
// same number again. Appending while the lock is held keeps the lines in the order of their
// numbers.
void Locked::journal(Entry e) {
    e.seq = ++state_.journal_seq;
    ensure_folder(paths_.journal);
    std::ofstream out(paths_.journal, std::ios::binary | std::ios::app);
    out << format_entry(e) << '\n';
}

// Puts back the default state and drops the journal with it, since the numbering starts again too.
// The faults file is left alone.
void reset(const Paths& paths) {
    Locked dev(paths);
    dev.state() = State();
    std::error_code ec;
    fs::remove(paths.journal, ec);
    dev.save();
}

void add_fault(const Paths& paths, std::string_view rule) {
    parse_fault_plan(rule);  // refuse a bad rule before it is stored
    // Held until the end, so that two callers adding a rule at once can't each write back a text
    // that lacks the other's.
    Locked dev(paths);
    ensure_folder(paths.faults_file);
    std::string text = read_file(paths.faults_file);
    // A file edited by hand may lack its last line end; without this the new rule would run on
    // from the last one and the two would be read as one.
    if (!text.empty() && text.back() != '\n') text += '\n';
    write_file(paths.faults_file, text + std::string(rule) + "\n");
}

// Removes only the rules kept in the file; those in the environment variable still apply.
void clear_faults(const Paths& paths) {
    Locked dev(paths);
    std::error_code ec;
    fs::remove(paths.faults_file, ec);
}

// Takes no lock, so it may be called while a Locked is alive. A line that does not parse is
// skipped and the rest is still returned.
std::vector<Entry> read_journal(const Paths& paths) {
    std::vector<Entry> out;
    std::istringstream in(read_file(paths.journal));
    std::string line;
    while (std::getline(in, line))
        if (auto e = parse_entry(line)) out.push_back(std::move(*e));
    return out;
}

// The journal's line format lives here too: it shares the escaping.
std::string format_entry(const Entry& e) {
    // A "*" that ends the answer itself is escaped: a bare one marks a refusal.
    std::string answer = escape(e.answer);
    // Puts a backslash before the last character, so the answer "7*" is written "7\*", and with a
    // fault "7\**". A star further inside needs none, as only the end of the field is looked at.
    if (!answer.empty() && answer.back() == '*') answer.insert(answer.size() - 1, "\\");
    std::string out = std::to_string(e.seq) + "\t" + escape(e.face) + "\t" + escape(e.name) + "\t" + answer +
                      (e.fault ? "*" : "");
    // The tag tells the kind: "n:" a number, "s:" text without a width, "w41:" text in a 41-wide
    // buffer, "w41!:" the same with no terminator found.
    for (const auto& a : e.args) {
        out += '\t';
        if (!a.is_text)
            out += "n:";
        else if (a.width >= 0)
            out += "w" + std::to_string(a.width) + (a.terminated ? ":" : "!:");
        else
            out += "s:";
        out += escape(a.value);
    }
    return out;
}

// Reads what format_entry() writes. Fewer than four fields or one malformed argument refuses the
// whole line, while a line without arguments is complete.
std::optional<Entry> parse_entry(std::string_view line) {
    std::vector<bool> starred;
    auto f = split_fields(line, &starred);
    if (f.size() < 4) return std::nullopt;
    Entry e;
    e.seq = num(f[0]);
    e.face = f[1];
    e.name = f[2];
    e.answer = f[3];
    // The flag comes from the raw text, where an escaped star does not count. When it is set, the
    // mark is the last character of the answer, so there is always one to remove.
    if (starred[3]) {
        e.fault = true;
        e.answer.pop_back();
    }
    for (std::size_t i = 4; i < f.size(); ++i) {
        const std::string& s = f[i];
        // Only the first colon splits, so a value such as "C:\data" keeps its own.
        std::size_t colon = s.find(':');
        if (colon == std::string::npos) return std::nullopt;
        // A new Arg is already text without a width and terminated, which is what "s" means, so
        // that tag sets nothing below.
        Arg a;
        std::string tag = s.substr(0, colon);
        a.value = s.substr(colon + 1);
        if (tag == "n") {
            a.is_text = false;
        } else if (tag == "s") {
        } else if (tag.size() > 1 && tag[0] == 'w') {
            a.terminated = tag.back() != '!';
            // Cuts the "w" and, if present, the "!": "w41!" has 4 characters and leaves 2, "41".
            // For "w!" nothing is left, which the next check refuses.
            const std::string digits = tag.substr(1, tag.size() - (a.terminated ? 1 : 2));
            // Nine digits at most keep the number within an int, as 999999999 is below 2147483647.
            // Allowing digits alone also refuses a sign, as in "w-3".
            if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
                return std::nullopt;
            a.width = static_cast<int>(num(digits));
        } else {
            return std::nullopt;
        }
        e.args.push_back(std::move(a));
    }
    return e;
}

}  // namespace yeb::fiscal_emulator
