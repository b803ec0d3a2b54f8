/*
 * Loads a file into the current version of an attachment, on request keeping the old content as an
 * archived version. The file is chosen and checked first, then the questions about versions and
 * type are asked, and until then only the record buffer has changed, so a cancel leaves the
 * database as it was. After that a transaction archives or stamps the old row, the current row is
 * read again and given its new fields, and the content and size are written last. The archived and
 * current rows share an id and differ in DAB_CzasArchiwizacji, which holds kCurrentVersion for the
 * current one.
 */
#include "procs/dictionaries/attachment_import.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <streambuf>
#include <istream>

#include "platform/db/blob.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/db/table.hpp"
#include "platform/dictionary/attachments_tables.hpp"
#include "platform/dictionary/dictionaries_tables.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/error_manager.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "platform/store/settings.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/polish.hpp"
#include "platform/time/time.hpp"
#include "platform/ui/dialogs.hpp"
#include "platform/ui/window_frame.hpp"
#include "procs/dictionaries/attachments.hpp"
#include "procs/exports.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::dictionaries {

namespace {

constexpr const char* kSection = "DaneBinarneImportPliku";
constexpr const char* kFolderKey = "cNazwaPliku";

// A regular file opened for reading, its size known; the descriptor closes with it.
class InputFile : public std::streambuf {
public:
    // Links are resolved by realpath first, because O_NOFOLLOW would refuse a path that ends in
    // one. O_NONBLOCK keeps the open from waiting if the path has become a pipe since the stat.
    static std::optional<InputFile> open(const std::string& path) {
        char* real = ::realpath(path.c_str(), nullptr);
        if (real == nullptr) return std::nullopt;
        const std::string resolved(real);
        std::free(real);
        struct stat st {};
        if (::stat(resolved.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
        const int fd = ::open(resolved.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) return std::nullopt;
        // Checked again on the descriptor, as the path may name something else by now; the size
        // kept is that of the file really opened.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return std::nullopt;
        }
        return InputFile(fd, static_cast<std::uint64_t>(st.st_size));
    }
    // The source gives up its descriptor, so that it is closed once. Buffered bytes are not
    // carried over, so a move is correct only before the first read.
    InputFile(InputFile&& o) noexcept : fd_(o.fd_), size_(o.size_) { o.fd_ = -1; }
    InputFile& operator=(InputFile&&) = delete;
    ~InputFile() override {
        if (fd_ >= 0) ::close(fd_);
    }
    std::uint64_t size() const { return size_; }

protected:
    // A read error looks like the end of the file, so the reader simply gets fewer bytes than
    // size() announced.
    int_type underflow() override {
        const ssize_t n = ::read(fd_, buf_, sizeof buf_);
        if (n <= 0) return traits_type::eof();
        setg(buf_, buf_, buf_ + n);
        return traits_type::to_int_type(buf_[0]);
    }

private:
    InputFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    int fd_ = -1;
    std::uint64_t size_ = 0;
    char buf_[64 * 1024];
};

// Shown unless quiet, hidden on every way out.
class Progress {
public:
    explicit Progress(bool shown) : shown_(shown) {
        if (shown_) msg::SHOWMESSAGE(6000, 1, {}, "Trwa zapisywanie załącznika...");
    }
    ~Progress() { hide(); }
    // Clears the flag, so an explicit hide before a message and the later one in the destructor
    // close the window once.
    void hide() {
        if (shown_) msg::SHOWMESSAGE(6000, 0);
        shown_ = false;
    }

private:
    bool shown_;
};

// The import's questions and its failure message, for a catalogue that lacks them.
void ensure_entry(LONG number, std::uint8_t kind, std::uint8_t buttons, std::uint8_t default_button, const char* text) {
    auto& oge = msg::OGE();
    // An entry the catalogue already has wins over the built-in text and buttons.
    if (oge.find_entry(number)) return;
    msg::Entry e;
    e.id = number;
    e.text = text;
    e.kind = kind;
    e.buttons = buttons;
    e.default_button = default_button;
    oge.add_entry(e);
}

void ensure_entries() {
    ensure_entry(30193, 3, msg::OK, msg::OK, "%1|%2");
    ensure_entry(30514, 4, msg::YES | msg::NO | msg::CANCEL, msg::YES,
                 "Czy zachować dotychczasową zawartość załącznika jako wersję archiwalną?");
    ensure_entry(30510, 4, msg::YES | msg::NO | msg::CANCEL, msg::NO,
                 "Wybrany plik jest innego typu niż wskazany na załączniku. Czy zmienić typ na %1?");
}

std::string application() { return rt::APPLICATIONID.get(); }

// For a proposed file name: "a/b:c" becomes "a_b_c", so an attachment's name cannot add folders to
// the path.
std::string safe_name(std::string s) {
    for (char& c : s)
        if (std::string_view("<>|\"?*/\\:").find(c) != std::string_view::npos) c = '_';
    return s;
}

// Keeps the closing separator, so a name can be appended directly; a path without a folder gives
// an empty string.
std::string folder_of(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Drops only the last extension: "/tmp/a.tar.gz" gives "a.tar".
std::string base_of(const std::string& path) {
    std::string b = path.substr(folder_of(path).size());
    const auto dot = b.rfind('.');
    if (dot != std::string::npos) b.resize(dot);
    return b;
}

// A name without a dot is taken whole, so "README" has the extension "README". The result is at
// most 32 characters.
std::string extension_of(const std::string& path) {
    const std::string name = path.substr(folder_of(path).size());
    const auto dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? name : name.substr(dot + 1);
    return std::string(text::clip(text::cut(ext, 32)));
}

// Whether "*.<ext>" is one of the patterns of the type's file list (whole patterns only:
// "*.DOC" is not "*.DOCX").
bool listed(const std::string& files, const std::string& ext) {
    const std::string want = "*." + text::upper(ext);
    std::string p;
    // Runs one step past the end, so that the last pattern, which has no separator after it, is
    // compared too. In "*.doc; *.pdf" the space before the second pattern is dropped and "pdf"
    // matches.
    for (std::size_t i = 0; i <= files.size(); ++i) {
        if (i == files.size() || files[i] == '|' || files[i] == ';') {
            if (text::upper(std::string(text::clip(p))) == want) return true;
            p.clear();
        } else if (!(p.empty() && files[i] == ' ')) {
            p += files[i];
        }
    }
    return false;
}

// The dialog of the import; the chosen path, or nullopt when cancelled.
std::optional<std::string> ask_file(const std::string& proposed, const TypDanychBinarnych& type) {
    ui::FileRequest r;
    r.title = "Import pliku DO bazy danych";
    std::string patterns = type.PLIKI;
    // The bar also separates the parts of the dialog's filter, so the type's own patterns must be
    // joined by semicolons.
    std::replace(patterns.begin(), patterns.end(), '|', ';');
    r.filter = (patterns.empty() ? std::string() : type.NAZWA + "|" + patterns + "|") + "Wszystkie pliki|*.*";
    r.file = proposed;
    if (!ui::dialogs().choose_file(r)) return std::nullopt;
    // The folder is remembered only after a choice, and becomes the proposal of the next import.
    store::PUTCONFIGW(application(), kSection, kFolderKey, std::nullopt, folder_of(r.file));
    return r.file;
}

db::Position current_row(LONG id) {
    db::Position pos;
    // The values stand in key order: the attachment's id, then its version.
    pos.key = {db::Value(std::int64_t{id}), db::Value(std::int64_t{kCurrentVersion})};
    return pos;
}

// Opens the path itself, so it can run on its own. The content goes first and the size only after
// it succeeded; a failed blob write therefore leaves the stored size as it was.
bool write_file(LONG id, const std::string& path) {
    auto f = InputFile::open(path);
    if (!f || f->size() > kImportLimit) return false;
    std::istream in(&*f);
    if (!db::write_blob(dict::DaneBinarneRec::def(), "DAB_Dane", current_row(id), in, f->size())) return false;
    return db::EXECSQL("UPDATE YEB.DaneBinarne SET DAB_Rozmiar = ? WHERE DAB_ID = ? AND DAB_CzasArchiwizacji = ?",
                       {static_cast<std::int32_t>(f->size()), id, kCurrentVersion}) == 0;
}

void write_failed() { msg::YEBERR(30193, "Błąd przy zapisie załącznika.", db::FILEERROR()); }

std::int32_t rows_with_data(LONG id) {
    std::int32_t n = 0;
    db::EXECSQL_LONG("SELECT COUNT(*) FROM YEB.DaneBinarne WHERE DAB_ID = ? AND DAB_Dane IS NOT NULL", n, {id});
    return n;
}

// The type's policy: 1 keep, -1 ask, anything else overwrite.
num::Decimal policy_of(LONG type) {
    auto* s = db::open_table<dict::SlownikiRec>();
    if (s == nullptr) return num::Decimal();
    // The table's state is put back afterwards, because the caller may be using the same buffer. A
    // missing row or table gives 0, which means overwrite.
    const auto saved = s->save_state();
    s->clear();
    s->rec.SLW_ID = type;
    const num::Decimal p = s->get(0) ? s->rec.SLW_WartoscN3 : num::Decimal();
    s->restore_state(saved);
    return p;
}

// Archives the current version under a key of its own and adds the new current one as a
// copy of it; false when a statement failed.
bool keep_version(db::Table<dict::DaneBinarneRec>& t, LONG id, const std::string& code, LONG operator_no) {
    // The archived key must be above all earlier ones of this attachment: with the newest at 1000
    // and the current row also modified at 1000, the row is archived under 1001.
    std::int32_t newest = 0;
    if (db::EXECSQL_LONG("SELECT MAX(DAB_CzasArchiwizacji) FROM YEB.DaneBinarne WHERE DAB_ID = ? "
                         "AND DAB_CzasArchiwizacji <> ?",
                         newest, {id, kCurrentVersion}) != 0)
        return false;
    std::int32_t modified = 0;
    if (db::EXECSQL_LONG("SELECT DAB_CzasModyfikacji FROM YEB.DaneBinarne WHERE DAB_ID = ? AND DAB_CzasArchiwizacji = ?",
                         modified, {id, kCurrentVersion}) != 0)
        return false;
    // Two versions kept within one second must not share their key.
    const std::int32_t archived = std::max(modified, newest + 1);
    std::int64_t changed = 0;
    if (db::EXECSQL_ROWS("UPDATE YEB.DaneBinarne SET DAB_CzasArchiwizacji = ? WHERE DAB_ID = ? "
                         "AND DAB_CzasArchiwizacji = ? AND DAB_Dane IS NOT NULL",
                         changed, std::vector<db::Param>{archived, id, kCurrentVersion}) != 0)
        return false;
    // The row is read back under its new key, to serve as the template of the new current row.
    t.clear();
    t.rec.DAB_ID = id;
    t.rec.DAB_CzasArchiwizacji = archived;
    // With no row changed there was no content to keep, which counts as success, and the existing
    // current row is reused. A changed row that cannot be read back is a failure, and the caller
    // rolls the change back.
    if (changed == 0 || !t.get(0)) return changed == 0;
    auto& r = t.rec;
    r.DAB_ID = id;  // the new current version is the same attachment
    // Fields not set here are taken over from the archived row; the size starts at 0 until
    // write_file stores the real one.
    r.DAB_Rozmiar = 0;
    r.DAB_Kod = code;
    r.DAB_CzasModyfikacji = time::TIMESTAMP();
    r.DAB_OpeNumer = operator_no;
    r.DAB_CzasArchiwizacji = kCurrentVersion;
    return t.add();
}

}  // namespace

// Answers 0 when the import is refused or cancelled. Once the writing stage is reached it answers
// 1, even if the content could not be written; that failure is told by a message alone. A given
// versioning or type overrides what the attachment's type and the file's extension would decide.
LONG DANEBINARNEIMPORTPLIKU(LONG id, std::optional<std::string> file, std::optional<SHORT> type,
                            std::optional<LONG>, std::optional<SHORT>, std::optional<SHORT>,
                            std::optional<SHORT> versioning, std::optional<LONG> quiet) {
    auto* t = db::open_table<dict::DaneBinarneRec>();
    if (t == nullptr) return 0;
    t->clear();
    t->rec.DAB_ID = id;
    t->rec.DAB_CzasArchiwizacji = kCurrentVersion;
    if (!t->get(0)) return 0;
    ensure_entries();
    // The entry pointers used below point into this local copy, so it has to live as long as they
    // do.
    const auto types = copy_binary_types();
    auto entry_of = [&](LONG tid) -> const TypDanychBinarnych* {
        for (const auto& e : types)
            if (e.ID == tid) return &e;
        return nullptr;
    };
    const TypDanychBinarnych* entry = entry_of(t->rec.DAB_TypId);
    if (entry == nullptr) {
        msg::YEBERR(30193, "Nie ustalony typ załącznika.");
        return 0;
    }
    // Versioning 4 with a given file replaces just the content and size: no questions, no version
    // kept, no check against the type's size limit, and name and type stay.
    if (versioning == 4 && file) {
        if (!write_file(id, std::string(text::clip(*file)))) write_failed();
        return 1;
    }

    std::string path;
    const std::string proposed =
        store::GETCONFIGW(application(), kSection, kFolderKey) + safe_name(std::string(text::clip(t->rec.DAB_Nazwa)));
    if (!file) {
        auto chosen = ask_file(proposed, *entry);
        if (!chosen) return 0;
        path = *chosen;
    } else if (const std::string f(text::clip(*file)); !f.empty() && f.back() == '*') {
        // A trailing star asks for the dialog only if the named file cannot be opened:
        // "/tmp/a.pdf*" is imported at once when it exists, otherwise it is offered as the
        // proposal. A second star is removed as well; a third one leads to the dialog.
        std::string bare = f.substr(0, f.size() - 1);
        if (!bare.empty() && bare.back() == '*') bare.pop_back();
        if (!bare.empty() && bare.back() != '*' && InputFile::open(bare)) {
            path = bare;
        } else {
            auto chosen = ask_file(bare, *entry);
            if (!chosen) return 0;
            path = *chosen;
        }
        // Emptied so that the name is taken from the file further down.
        t->rec.DAB_Nazwa.clear();
    } else {
        path = f;
    }

    auto input = InputFile::open(path);
    if (!input) return 0;
    // The limit counts units of 1024 bytes, rounded up: with a limit of 1, a file of 1024 bytes
    // passes and one of 1025 counts as 2 and is refused. Zero means no limit of the type's own.
    if (entry->MAXSIZE != 0 && (input->size() + 1023) / 1024 > static_cast<std::uint64_t>(entry->MAXSIZE)) {
        msg::YEBERR(30522,
                    "Wielkość pliku przekracza wartość graniczną ustawioną w definicji typu danej binarnej. Nie można "
                    "zaimportować wskazanego pliku.",
                    "Skontaktuj się z administratorem w celu zmiany dopuszczalnej wielkości pliku.");
        return 0;
    }
    if (input->size() > kImportLimit) return 0;

    bool keep = false;
    // A given value settles the matter: 1 and 2 keep the old version, others overwrite. The type's
    // policy is consulted only when it is omitted and there is content to lose.
    if (versioning) {
        keep = *versioning == 1 || *versioning == 2;
    } else if (rows_with_data(id) > 0) {
        const num::Decimal policy = policy_of(t->rec.DAB_TypId);
        if (policy == num::Decimal(1)) {
            keep = true;
        } else if (policy == num::Decimal(-1)) {
            const LONG b = msg::YEBERR(30514);
            if (b == msg::CANCEL) return 0;
            keep = b == msg::YES;
        }
    }
    // Any non-zero value hides the progress message, but only 1 also suppresses the question about
    // the type.
    const bool silent = quiet && *quiet != 0;
    Progress progress(!silent);

    const std::string ext = extension_of(path);
    t->rec.DAB_Rozszerzenie = ext;
    // Zero stands for no change. The extension is looked up among the other types only when the
    // current type's file list does not contain it.
    LONG new_type = type ? *type : (listed(entry->PLIKI, ext) ? 0 : ZNAJDZTYPDLAROZSZERZENIA(ext));
    if (new_type != 0 && new_type != t->rec.DAB_TypId) {
        const TypDanychBinarnych* ne = entry_of(new_type);
        LONG answer = msg::YES;
        if (!(quiet && *quiet == 1)) answer = msg::YEBERR(30510, ne != nullptr ? ne->NAZWA : std::string());
        // Nothing has been written yet, and the progress message is taken down by its destructor.
        if (answer == msg::CANCEL) return 0;
        if (answer == msg::YES) {
            t->rec.DAB_TypId = new_type;
            if (ne != nullptr) entry = ne;
        }
    }
    // Reached with an empty name when the row had none or the starred form cleared it. An existing
    // code is kept.
    if (text::clip(t->rec.DAB_Nazwa).empty()) {
        t->rec.DAB_Nazwa = text::cut(base_of(path), 100);
        if (text::clip(t->rec.DAB_Kod).empty()) t->rec.DAB_Kod = t->rec.DAB_Nazwa;
    }
    if (text::clip(t->rec.DAB_Kod).empty()) t->rec.DAB_Kod = text::cut(base_of(path), 100);

    // keep_version clears and reloads the shared record, so the new values are set aside here and
    // applied afterwards.
    const dict::DaneBinarneRec wanted = t->rec;
    const LONG operator_no = shared::Grupa_konfiguracji::read([](const auto& g) { return g.OperatorGID.GIDNumer; });
    auto& tm = db::transactions();
    // Archiving the old row and adding the new current one belong together: if the second failed
    // alone, the attachment would have no current version.
    if (tm.start("DaneBinarneImportPliku")) {
        const bool done =
            keep ? keep_version(*t, id, wanted.DAB_Kod, operator_no)
                 : db::EXECSQL("UPDATE YEB.DaneBinarne SET DAB_CzasModyfikacji = ? WHERE DAB_ID = ? "
                               "AND DAB_CzasArchiwizacji = ? AND DAB_Dane IS NOT NULL",
                               {time::TIMESTAMP(), id, kCurrentVersion}) == 0;
        if (done) tm.commit();
        else tm.rollback();
    }

    // Read again by key, because after keep_version the current version is a different row from
    // the one read at the start.
    t->clear();
    t->rec.DAB_ID = id;
    t->rec.DAB_CzasArchiwizacji = kCurrentVersion;
    if (t->get(0)) {
        t->rec.DAB_Nazwa = wanted.DAB_Nazwa;
        t->rec.DAB_Kod = wanted.DAB_Kod;
        t->rec.DAB_Rozszerzenie = wanted.DAB_Rozszerzenie;
        t->rec.DAB_TypId = wanted.DAB_TypId;
        // The row's fields are stored before the content, and write_file then finds the row by its
        // key.
        if (t->put()) {
            if (!write_file(id, path)) {
                progress.hide();
                write_failed();
                return 1;
            }
        }
    }
    progress.hide();
    // Separate from the first steps because the condition on DAB_Dane holds only once the content
    // is there; a new row gets past it only now.
    db::EXECSQL("UPDATE YEB.DaneBinarne SET DAB_OpeNumer = ? WHERE DAB_ID = ? AND DAB_CzasArchiwizacji = ? "
                "AND DAB_Dane IS NOT NULL",
                {operator_no, id, kCurrentVersion});
    // Leaves the buffer on the finished current row, with the size just written, for whoever reads
    // it after the call.
    t->clear();
    t->rec.DAB_ID = id;
    t->rec.DAB_CzasArchiwizacji = kCurrentVersion;
    t->get(0);
    // A comment is asked for only if an older version with content really exists beside the new
    // one; keeping may have found nothing to archive.
    if (keep && rows_with_data(id) > 1) KomentarzEdycja(id);
    return 1;
}

void KomentarzEdycja(LONG id) {
    frame::ProcedureFrame pf("KomentarzEdycja");
    if (!pf) return;
    if (db::open_table<dict::DaneBinarneRec>() == nullptr) return;
    rt::GLOBALREQUEST() = 0;
    rt::GLOBALRESPONSE() = 0;
    {
        ui::Window w("Edycja Komentarza", "YEB_PROC$DaneBinarne$KomentarzEdycja");
        ui::WindowFrame frame(w, "KomentarzEdycja");
        if (frame.start()) {
            w.add(ui::ControlKind::Prompt, "?Prompt", "Wprowadź opis(do 500 znaków):");
            w.add(ui::ControlKind::Entry, "?Opis").with_picture("@s500");
            w.add(ui::ControlKind::Button, "?Zatwierdz", "Zatwierdź").as_default();
            w.add(ui::ControlKind::Button, "?Anuluj", "Anuluj");
            if (frame.open()) {
                while (ui::Event* ev = frame.accept()) {
                    if (ev->kind != ui::EventKind::Accepted) continue;
                    if (ui::same_name(ev->control, "?Zatwierdz")) {
                        // The text goes to the current version, although it is asked for after the
                        // old one was archived. It is cut to 500 characters before trailing blanks
                        // are removed.
                        db::EXECSQL("UPDATE YEB.DaneBinarne SET DAB_OpisArchiwizacji = ? WHERE DAB_ID = ? "
                                    "AND DAB_CzasArchiwizacji = ? AND DAB_Dane IS NOT NULL",
                                    {std::string(text::clip(text::cut(w["?Opis"].value, 500))), id, kCurrentVersion});
                        w.close();
                    } else if (ui::same_name(ev->control, "?Anuluj")) {
                        // Closes without touching the database, so an earlier description stays.
                        w["?Opis"].value.clear();
                        w.close();
                    }
                }
            }
        }
        frame.finish();
    }
    // The same answer after either button, so a caller cannot tell from it whether a comment was
    // saved.
    rt::GLOBALRESPONSE() = 2;
}

}  // namespace yeb::dictionaries

YEB_PROC_EXPORT("DANEBINARNEIMPORTPLIKU@FLOSBOSOLOSOSOSOL", yeb::dictionaries::DANEBINARNEIMPORTPLIKU)
