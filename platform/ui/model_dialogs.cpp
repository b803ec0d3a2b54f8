/*
 * Builds message boxes, colour, file and folder pickers and popup menus out of ordinary window
 * controls. Each dialog adds its controls, opens the window and runs an event loop until
 * next_event returns null, with the outcome kept in local variables until then. The file and
 * folder pickers share one browser. A request's colour, file or folder is written only after the
 * user confirms; the custom colours are the exception and change at once. Controls are found by
 * name, so the names in the loops have to match those given when adding them.
 */
#include "platform/ui/model_dialogs.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/text/polish.hpp"
#include "platform/text/utf8.hpp"
#include "platform/ui/window.hpp"

namespace yeb::ui {

namespace fs = std::filesystem;

const char* button_text(unsigned b) {
    switch (b) {
    case button::Ok: return "OK";
    case button::Yes: return "Tak";
    case button::No: return "Nie";
    case button::Abort: return "Przerwij";
    case button::Retry: return "Ponów";
    case button::Ignore: return "Ignoruj";
    case button::Cancel: return "Anuluj";
    }
    return "?";
}

namespace {

const char* icon_text(Icon i) {
    switch (i) {
    case Icon::Information: return "(i)";
    case Icon::Warning: return "(!)";
    case Icon::Stop: return "(X)";
    case Icon::Question: return "(?)";
    case Icon::None: break;
    }
    return "";
}

// A dialog window: it leaves the thread's mailbox alone.
struct DialogWindow : Window {
    explicit DialogWindow(std::string title) : Window(std::move(title)) { set_takes_mail(false); }
};

}  // namespace

// Red sits in the lowest byte, so 0x0000FF prints as "#FF0000".
std::string colour_text(std::int32_t rgb) {
    char buf[16];
    unsigned v = static_cast<unsigned>(rgb);
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
    return buf;
}

// Accepts six hex digits with or without "#", and spaces anywhere. Bytes are swapped back to red
// lowest: "#FF8000" gives 0x0080FF. On failure rgb keeps its value.
bool parse_colour_text(const std::string& text, std::int32_t& rgb) {
    std::string t = text;
    t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
    if (!t.empty() && t[0] == '#') t.erase(0, 1);
    if (t.size() != 6 || t.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    unsigned v = static_cast<unsigned>(std::stoul(t, nullptr, 16));
    rgb = static_cast<std::int32_t>(((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16));
    return true;
}

namespace {

// A message box is at most this many characters wide, so that it fits an 80-column
// terminal with its frame: longer lines are wrapped between words (a word longer than the
// line is split), never cut.
constexpr std::size_t kMessageWidth = 72;

// Fills each output line with whole words as long as they fit, counting characters, not bytes.
// Runs of spaces shrink to one between words.
std::vector<std::string> wrapped(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        std::string cur;
        std::size_t cur_chars = 0;
        std::size_t at = 0;
        auto flush = [&] {
            out.push_back(cur);
            cur.clear();
            cur_chars = 0;
        };
        bool any = false;
        while (at <= line.size()) {
            std::size_t sp = line.find(' ', at);
            std::string word = line.substr(at, sp == std::string::npos ? std::string::npos : sp - at);
            at = sp == std::string::npos ? line.size() + 1 : sp + 1;
            if (word.empty()) continue;
            any = true;
            std::size_t chars = text::char_count(word);
            while (chars > kMessageWidth) {  // a word wider than the box: split it
                if (cur_chars > 0) flush();
                // byte_offset turns 72 characters into a byte position, so a multi-byte letter is
                // not cut in half. A word of 150 characters gives two lines of 72 and leaves 6 to
                // start the next.
                const std::size_t cut = text::byte_offset(word, kMessageWidth);
                out.push_back(word.substr(0, cut));
                word.erase(0, cut);
                chars = text::char_count(word);
            }
            // The 1 is the joining space: after 70 characters a word of 1 still fits (72), a word
            // of 2 does not (73).
            if (cur_chars > 0 && cur_chars + 1 + chars > kMessageWidth) flush();
            if (cur_chars > 0) {
                cur += ' ';
                ++cur_chars;
            }
            cur += word;
            cur_chars += chars;
        }
        // A line with no words is kept as a blank line.
        if (cur_chars > 0 || !any) flush();
    }
    return out;
}

}  // namespace

// The answer travels in control names: the button for bit 4 is "?B4", and the number is read back
// from the accepted control's name.
unsigned ModelDialogs::message_box(const MessageBoxRequest& r) {
    DialogWindow w(r.caption.empty() ? std::string("Komunikat") : r.caption);
    auto lines = wrapped(split_lines(r.text));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string t = lines[i];
        if (i == 0 && r.icon != Icon::None) t = std::string(icon_text(r.icon)) + " " + t;
        w.add(ControlKind::Prompt, "?Line" + std::to_string(i + 1), t);
    }
    unsigned def = default_answer(r);
    // Walks single bits in rising order up to button::Cancel, so the buttons stand in bit order
    // whatever r.buttons combines.
    for (unsigned b = 1; b <= button::Cancel; b <<= 1)
        if (r.buttons & b) {
            Control& c = w.add(ControlKind::Button, "?B" + std::to_string(b), button_text(b));
            if (b == def) c.as_default();
        }
    w.select("?B" + std::to_string(def));
    w.open();
    unsigned answer = 0;
    while (Event* e = w.next_event()) {
        if (e->kind == EventKind::Accepted && e->control.rfind("?B", 0) == 0) {
            answer = static_cast<unsigned>(std::stoul(e->control.substr(2)));
            w.close();
        } else if (e->kind == EventKind::CloseWindow) {
            // Closing is Cancel where there is one, OK for a plain notice; else the
            // question stays open.
            if (r.buttons & button::Cancel) answer = button::Cancel;
            else if (r.buttons == button::Ok) answer = button::Ok;
            else w.refuse();
        }
    }
    // 0 means that the loop ended with no button recorded; the caller then gets the default.
    return answer ? answer : def;
}

bool ModelDialogs::choose_colour(ColourRequest& r) {
    // Without a caller's array the custom colours live in scratch and are lost with the dialog.
    // With one, edits go straight into it and stay even after Cancel.
    std::array<std::int32_t, 16> scratch{};
    auto& custom = r.custom ? *r.custom : scratch;
    // r.colour counts as the starting colour only with RgbInit; otherwise the dialog starts from
    // 0, which is black.
    std::int32_t colour = (r.flags & colour_flag::RgbInit) ? r.colour : 0;
    DialogWindow w(r.title.empty() ? std::string("Kolor") : r.title);
    w.add(ControlKind::Prompt, "?KolorPrompt", "Kolor (#RRGGBB):");
    w.add(ControlKind::Entry, "?Kolor").with_max(7).with_value(colour_text(colour));
    w.add(ControlKind::Panel, "?Podglad").colours.background = colour;
    w.add(ControlKind::Button, "?Definiuj", "Definiuj kolory niestandardowe >>");
    w.add(ControlKind::Group, "?Wlasne", "Kolory niestandardowe:");
    Control& list = w.add(ControlKind::List, "?ListaWlasnych", "", "?Wlasne").with_columns({{"Nr", 1, 3}, {"Kolor", 2, 8}});
    list.height = 4;
    auto fill = [&] {
        std::vector<ListRow> rows;
        for (int i = 0; i < 16; ++i) {
            ListRow row{{std::to_string(i + 1), colour_text(custom[i])}};
            row.colours.background = custom[i];
            rows.push_back(std::move(row));
        }
        w["?ListaWlasnych"].set_rows(std::move(rows));
    };
    fill();
    w.add(ControlKind::Button, "?Dodaj", "Dodaj do kolorów niestandardowych", "?Wlasne");
    w.add(ControlKind::Button, "?OK", "OK").as_default();
    w.add(ControlKind::Button, "?Cancel", "Anuluj");
    // FullOpen shows the custom colours from the start; otherwise they stay hidden until ?Definiuj
    // is pressed, which then hides itself.
    bool full = (r.flags & colour_flag::FullOpen) != 0;
    w["?Wlasne"].hidden = !full;
    w["?Definiuj"].hidden = full;
    w.select("?Kolor");
    w.open();
    bool chosen = false;
    // Reads the entry into colour and the preview. Bad text beeps, returns to the entry and gives
    // false, and callers then change nothing, so OK cannot close the dialog on it.
    auto take_entry = [&]() -> bool {
        std::int32_t v;
        if (!parse_colour_text(w["?Kolor"].value, v)) {
            w.beep();
            w.select("?Kolor");
            return false;
        }
        colour = v;
        w["?Podglad"].colours.background = v;
        return true;
    };
    while (Event* e = w.next_event()) {
        if (e->kind == EventKind::Accepted) {
            if (e->control == "?Kolor") {
                take_entry();
            } else if (e->control == "?Definiuj") {
                w["?Wlasne"].hidden = false;
                w["?Definiuj"].hidden = true;
                w.select("?ListaWlasnych");
            } else if (e->control == "?ListaWlasnych") {
                if (const ListRow* row = w["?ListaWlasnych"].highlighted()) {
                    // Column 1 holds the slot number from 1 to 16: row "3" is custom[2].
                    colour = custom[std::stoi(row->field(1)) - 1];
                    w["?Kolor"].value = colour_text(colour);
                    w["?Podglad"].colours.background = colour;
                }
            } else if (e->control == "?Dodaj") {
                // With no highlighted row (0) the colour goes into slot 1.
                int slot = std::max(1, w["?ListaWlasnych"].selected);
                if (take_entry()) {
                    custom[slot - 1] = colour;
                    fill();
                }
            } else if (e->control == "?OK") {
                if (take_entry()) {
                    chosen = true;
                    w.close();
                }
            } else if (e->control == "?Cancel") {
                w.close();
            }
        }
    }
    if (chosen) r.colour = colour;
    return chosen;
}

namespace {

struct Folder {
    std::vector<std::string> dirs, files;
};

// Lists one folder, sorted by name, with names starting with a dot left out. Errors go into error
// codes: an unreadable folder gives an empty result instead of an exception. patterns limit files
// only, and an empty set lets them all through.
Folder read_folder(const fs::path& dir, const std::vector<std::string>& patterns, bool with_files) {
    Folder f;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        // A separate code, so a failed type check on one entry does not end the walk.
        std::error_code ec2;
        if (it->is_directory(ec2)) {
            f.dirs.push_back(name);
        } else if (with_files) {
            bool ok = patterns.empty();
            for (auto& p : patterns) ok = ok || matches_pattern(name, p);
            if (ok) f.files.push_back(name);
        }
    }
    auto by_name = [](const std::string& a, const std::string& b) { return text::compare_ci(a, b) < 0; };
    std::sort(f.dirs.begin(), f.dirs.end(), by_name);
    std::sort(f.files.begin(), f.files.end(), by_name);
    return f;
}

// One browser for both file dialogs and the folder picker.
bool browse(const std::string& title, fs::path& folder, std::string& file, const std::string& filter, bool files,
            bool save) {
    // Works on the caller's folder directly, so it moves even if the user cancels; file is set
    // only on OK. Both callers pass local copies.
    std::error_code ec;
    if (folder.empty()) folder = fs::current_path(ec);
    folder = fs::absolute(folder, ec);
    auto filters = parse_filter(filter);
    DialogWindow w(title);
    w.add(ControlKind::Prompt, "?FolderPrompt", "Folder:");
    w.add(ControlKind::Prompt, "?Folder");
    Control& list = w.add(ControlKind::List, "?Pozycje").with_columns({{"Nazwa", 1, 40}});
    list.height = 10;
    if (files) {
        w.add(ControlKind::Prompt, "?PlikPrompt", "Nazwa pliku:");
        w.add(ControlKind::Entry, "?Plik").with_max(255).with_value(file);
        if (!filters.empty()) {
            w.add(ControlKind::Prompt, "?FiltrPrompt", "Pliki typu:");
            std::vector<ListRow> rows;
            for (auto& f : filters) rows.push_back({{f.name}});
            Control& d = w.add(ControlKind::DropList, "?Filtr");
            d.set_rows(std::move(rows));
            d.selected = 1;
            d.value = filters[0].name;
        }
    }
    w.add(ControlKind::Button, "?OK", save ? "Zapisz" : (files ? "Otwórz" : "Wybierz")).as_default();
    w.add(ControlKind::Button, "?Cancel", "Anuluj");
    Folder content;
    // Rereads the folder for the current filter. Folders are shown in brackets, "[docs]", and the
    // loop below tells them from files by that.
    auto fill = [&] {
        std::vector<std::string> patterns;
        if (Control* d = w.find("?Filtr"); d && d->selected >= 1) patterns = filters[d->selected - 1].patterns;
        content = read_folder(folder, patterns, files);
        std::vector<ListRow> rows;
        if (folder.has_parent_path() && folder != folder.root_path()) rows.push_back({{".."}});
        for (auto& d : content.dirs) rows.push_back({{"[" + d + "]"}});
        for (auto& f : content.files) rows.push_back({{f}});
        // Cleared first, because the old highlight belongs to the rows of the previous folder.
        w["?Pozycje"].selected = 0;
        w["?Pozycje"].set_rows(std::move(rows));
        w["?Folder"].text = folder.string();
    };
    fill();
    w.select(files ? "?Plik" : "?Pozycje");
    w.open();
    bool chosen = false;
    while (Event* e = w.next_event()) {
        if (e->kind == EventKind::NewSelection && e->control == "?Filtr") {
            fill();
        } else if (e->kind == EventKind::Accepted && e->control == "?Pozycje") {
            const ListRow* row = w["?Pozycje"].highlighted();
            if (!row) continue;
            std::string name = row->field(1);
            if (name == "..") {
                folder = folder.parent_path();
                fill();
            } else if (name.size() > 2 && name.front() == '[' && name.back() == ']') {
                folder /= name.substr(1, name.size() - 2);
                fill();
            } else if (files) {
                // Only the name is filled in; OK joins it with the folder shown at that time.
                w["?Plik"].value = name;
            }
        } else if (e->kind == EventKind::Accepted && e->control == "?OK") {
            if (files) {
                std::string name = w["?Plik"].value;
                if (name.empty()) {
                    w.beep();
                    w.select("?Plik");
                    continue;
                }
                fs::path p(name);
                // A relative name joins the open folder: "a.txt" in /data gives /data/a.txt. An
                // absolute one stands alone.
                file = (p.is_absolute() ? p : folder / p).string();
            } else {
                // The result is the folder that is open, not the highlighted row, so a subfolder
                // has to be entered to be chosen.
                file = folder.string();
            }
            chosen = true;
            w.close();
        } else if (e->kind == EventKind::Accepted && e->control == "?Cancel") {
            w.close();
        }
    }
    return chosen;
}

}  // namespace

bool ModelDialogs::choose_file(FileRequest& r) {
    fs::path folder = r.folder;
    std::string file = r.file;
    fs::path start(file);
    // A path inside r.file overrides r.folder: "/data/out.txt" opens /data with "out.txt" in the
    // entry.
    if (start.has_parent_path()) {
        folder = start.parent_path();
        file = start.filename().string();
    }
    if (!browse(r.title.empty() ? std::string(r.save ? "Zapisz plik" : "Otwórz plik") : r.title, folder, file, r.filter,
                true, r.save))
        return false;
    r.file = file;
    return true;
}

bool ModelDialogs::choose_folder(FolderRequest& r) {
    fs::path folder = r.folder;
    std::string chosen;
    if (!browse(r.title.empty() ? std::string("Wybierz folder") : r.title, folder, chosen, "", false, false)) return false;
    r.folder = chosen;
    return true;
}

// Returns the 1-based position in items, with separators counted, or 0 if the menu closes without
// a choice. Separators and "~" items are drawn grey and stay in the list so that the row number
// matches the position.
int ModelDialogs::popup_menu(const std::vector<std::string>& items) {
    DialogWindow w("Menu");
    Control& list = w.add(ControlKind::List, "?Menu").with_columns({{"", 1, 40}});
    std::vector<ListRow> rows;
    for (auto& i : items) {
        ListRow row{{i == "-" ? std::string("────────") : (!i.empty() && i[0] == '~' ? i.substr(1) : i)}};
        if (i == "-" || (!i.empty() && i[0] == '~')) row.colours.text = 0x808080;
        rows.push_back(std::move(row));
    }
    list.set_rows(std::move(rows));
    list.height = static_cast<int>(items.size());
    w.open();
    int chosen = 0;
    while (Event* e = w.next_event()) {
        if (e->kind == EventKind::Accepted && e->control == "?Menu") {
            int n = w["?Menu"].selected;
            // Accepting a separator or a disabled item only beeps and the menu stays open. n is
            // tested first, as 0 would index before the start of items.
            if (n >= 1 && items[n - 1] != "-" && (items[n - 1].empty() || items[n - 1][0] != '~')) {
                chosen = n;
                w.close();
            } else {
                w.beep();
            }
        }
    }
    return chosen;
}

}  // namespace yeb::ui
