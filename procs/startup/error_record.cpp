/*
 * Turns a message being shown into a stored row with a picture of the screen. The hook keeps the
 * message in a thread-local pointer and calls the exported procedure, which hands its entry to the
 * recording step. That step adds the row first, because the new identity names the screenshot
 * file, and then stores either the file's path or its content in the same row. A failure at any
 * step leaves what was stored before it.
 */
#include "procs/startup/error_record.hpp"

#include <sys/stat.h>
#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <fstream>
#include <string_view>
#include <vector>

#include "platform/com/com.hpp"
#include "platform/db/blob.hpp"
#include "platform/db/error.hpp"
#include "platform/db/session.hpp"
#include "platform/dictionary/system_tables.hpp"
#include "platform/frame/frame.hpp"
#include "platform/log/debug_trace.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/os/folders.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/utf8.hpp"
#include "platform/time/time.hpp"
#include "procs/exports.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::startup {

namespace {

constexpr std::size_t kTextChars = 2000;
constexpr std::size_t kPathChars = 512;
constexpr std::size_t kTempChars = 490;
constexpr std::size_t kFileChars = 1023;
constexpr int kNameTries = 1000;

// Borrowed, not owned: set just while record_shown_message runs, and null when the thread has no
// message to record.
thread_local const msg::Message* t_current = nullptr;

std::string trim_right(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ') --n;
    return std::string(s.substr(0, n));
}

// True for an empty text as well, since the search then finds nothing.
bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// Looks at the name itself, so a link whose target is gone still counts as taken.
bool file_exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

void trace_com_error() {
    const std::string number = std::to_string(com::CCERRNUMBER());
    const std::string description = com::CCERRDESCRIPTION();
    log::DVS({"ZapiszBladZeZrzutem - błąd obiektu dodatków ", number, " ", description});
}

// The row's table, opened for this thread without a message: a record of a message must
// not raise one of its own.
db::Table<dict::KomunikatyRec>* open_table() {
    auto& t = db::thread_table<dict::KomunikatyRec>();
    auto& counter = db::use_counter<dict::KomunikatyRec>();
    if (t.is_open()) {
        // A table already open keeps its count, raised to 1 at least, so a run of messages does
        // not push it up. Recording leaves the table open for the next message.
        if (counter <= 0) counter = 1;
        return &t;
    }
    if (!t.open()) {
        counter = 0;
        log::DVS({"Błąd otwarcia tabeli YEB.Komunikaty. ", db::FERROR()});
        return nullptr;
    }
    counter = counter > 0 ? counter + 1 : 1;
    return &t;
}

// ZapiszBladZeZrzutem.UsunStareZrzuty and the temporary name.
std::string temp_screenshot_name() {
    std::string folder = os::temp_folder();
    if (folder.empty() || text::char_count(folder) > kTempChars) {
        log::DVS({"ZapiszDoPliku - Błąd pobierania katalogu tymczasowego."});
        return {};
    }
    if (folder.back() != '/') folder += '/';
    // Passing today's day number keeps the files changed today and drops older ones.
    detail::remove_old_screenshots(folder, time::TODAY());
    // The name takes the last five digits of the clock: 1234567 gives YEB34567.png. When every try
    // meets an existing file the name stays empty, which the caller takes as no screenshot.
    for (int i = 0; i < kNameTries; ++i) {
        std::string name = folder + "YEB" + std::to_string(time::CLOCK() % 100000) + ".png";
        if (!file_exists(name)) return name;
    }
    return {};
}

// ZapiszBladZeZrzutem.ZrobZrzut: the screenshot file's name, empty when none was taken.
std::string take_screenshot(std::int64_t kom_id, const std::string& folder) {
    // With a folder set, the row's identity makes the name, so row 57 gets 57.png; the temporary
    // folder is used and swept just when none is set.
    std::string name = folder.empty() ? temp_screenshot_name() : trim_right(folder) + std::to_string(kom_id) + ".png";
    if (name.empty()) return {};

    com::Instance addons = com::CCCREATEINSTANCE(kAddOnsProgId, kAddOnsInterface);
    if (!addons) {
        if (com::CCFAILED()) {
            com::CCCATCH(0);
            trace_com_error();
        } else {
            log::DVS({"ZapiszBladZeZrzutem - brak obiektu ", kAddOnsProgId});
        }
        return {};
    }
    com::Variant saved = addons.call("ZapiszZrzutDoPliku", {com::Variant(name), com::Variant(2)});
    if (com::CCFAILED()) {
        com::CCCATCH(0);
        trace_com_error();
        addons.release();
        return {};
    }
    addons.release();
    // The name the object answers with is the one used from here on, not the one it was asked for.
    return text::cut(saved.as_string(), kFileChars);
}

// SaveImageFromFile: the file's content into Kom_Obraz of the row, its size into Kom_Rozmiar.
bool save_image_from_file(db::Table<dict::KomunikatyRec>& t, const std::string& file, std::string* why) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        *why = "nie można otworzyć pliku " + file;
        return false;
    }
    // The size is measured by going to the end; the stream must then go back to the start, or the
    // blob would be read from the end of the file.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size < 0) {
        *why = "nie można odczytać pliku " + file;
        return false;
    }
    const db::Position row = t.position();
    if (!db::write_blob(t.def(), "Kom_Obraz", row, in, static_cast<std::uint64_t>(size))) {
        *why = db::FERROR();
        return false;
    }
    // The row is read again by its saved position, so that the size is put into the row as it
    // stands after the blob was written.
    if (!t.reget(row)) {
        *why = db::FERROR();
        return false;
    }
    t.rec.Kom_Rozmiar = static_cast<std::int32_t>(size);
    if (!t.put()) {
        *why = db::FERROR();
        return false;
    }
    return true;
}

// ZapiszBladZeZrzutem.ZapiszKomunikat.
void record(const msg::Entry& e) {
    auto* t = open_table();
    if (t == nullptr) return;

    // Without this, values from the previously recorded message could stay in the fields not set
    // below.
    t->clear();
    t->rec.Kom_Rodzaj = e.kind;
    t->rec.Kom_Numer = e.id;
    t->rec.Kom_Tresc = text::cut(e.text, kTextChars);
    t->rec.Kom_TrescDodatkowa = text::cut(detail::further_text(e), kTextChars);
    // The row must exist before the screenshot is taken, since Kom_Id goes into the file name. If
    // adding fails, no screenshot is made.
    if (!t->add_identity()) {
        msg::GLOBALERRORS().SETERRORS();
        log::DVS({"Błąd dodawania do tabeli YEB.Komunikaty. ", db::FERROR()});
        return;
    }

    const std::string folder = shared::Grupa_konfiguracji::read([](const auto& g) { return g.KatalogZrzutow; });
    const std::string file = take_screenshot(t->rec.Kom_Id, folder);
    if (file.empty()) return;

    if (!folder.empty()) {
        // ZapiszBladZeZrzutem.ZapiszSciezke
        t->rec.Kom_Sciezka = text::cut(file, kPathChars);
        if (!t->put()) log::DVS({"Błąd aktualizacji sciezki do pliku w tabeli YEB.Komunikaty. ", db::FERROR()});
        return;
    }
    std::string why;
    // The temporary file stays on disk after its content is in the row; the sweep for a later
    // temporary screenshot removes it once its day has passed.
    if (!save_image_from_file(*t, file, &why)) log::DVS({"[SaveImageFromFile] Błąd przy zapisie zrzutu - ", why});
}

}  // namespace

namespace detail {

// Blank parts are left out and trailing spaces go before each line break: cause "A", no remedy and
// details "C" give "Przyczyna: A", a line break and "Zaawansowane: C".
std::string further_text(const msg::Entry& e) {
    std::string out;
    if (!blank(e.cause)) out = "Przyczyna: " + e.cause;
    if (!blank(e.remedy)) out = trim_right(out) + "\r\nRemedium: " + e.remedy;
    if (!blank(e.details)) out = trim_right(out) + "\r\nZaawansowane: " + e.details;
    return out;
}

void remove_old_screenshots(const std::string& folder, LONG date) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> names;
    while (dirent* d = ::readdir(dir)) {
        std::string_view n = d->d_name;
        if (n.size() >= 3 && (n[0] == 'Y' || n[0] == 'y') && (n[1] == 'E' || n[1] == 'e') &&
            (n[2] == 'B' || n[2] == 'b'))
            names.emplace_back(n);
    }
    ::closedir(dir);
    // Names are gathered and the folder closed before the first removal, so the listing is not
    // changed while it is being read.
    for (const auto& n : names) {
        const std::string path = os::join_path(folder, n);
        struct stat st {};
        // Never through a link, never a folder.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // ClearAttributeReadOnly: the owner may write it again.
        if ((st.st_mode & S_IWUSR) == 0) ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR);
        // DELFILES: the file goes when it was last changed before `date`.
        std::tm tm{};
        const std::time_t mtime = st.st_mtime;
        if (::localtime_r(&mtime, &tm) == nullptr) continue;
        // Compares whole local days, strictly: with today as the limit, a file changed yesterday
        // at 23:59 goes and one changed today at 00:00 stays.
        if (time::day_number(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) < date) ::unlink(path.c_str());
    }
}

}  // namespace detail

// The message comes from the thread's current one, not from the argument, so a call outside the
// hook records nothing.
void ZapiszBladZeZrzutem(msg::ErrorManagerClass&) {
    frame::ProcedureFrame f("ZapiszBladZeZrzutem");
    if (!f) return;
    if (t_current != nullptr) record(t_current->entry);
    f.close();
}

// The earlier pointer is put back on return and on an exception alike. A message shown while
// another is being recorded therefore leaves the outer one current again, and no pointer outlives
// the call.
void record_shown_message(const msg::Message& m) {
    const msg::Message* before = t_current;
    t_current = &m;
    try {
        ZapiszBladZeZrzutem(msg::GLOBALERRORS());
    } catch (...) {
        t_current = before;
        throw;
    }
    t_current = before;
}

void install_error_record_hook() { msg::set_shown_hook(&record_shown_message); }

}  // namespace yeb::startup

YEB_PROC_EXPORT("ZAPISZBLADZEZRZUTEM@F17ERRORMANAGERCLASS", yeb::startup::ZapiszBladZeZrzutem)
