/*
 * Supplies what the dialogs share and decides which service answers them. dialogs() looks at
 * programming-interface mode first, then at a service set by set_dialog_service, then at the
 * installed backend, so an override has no effect in that mode. File filters are split at bars by
 * split_lines, paired by parse_filter and tested by matches_pattern. The font list comes from
 * fontconfig, loaded at run time on first use; when it cannot be loaded the list is empty.
 */
#include "platform/ui/dialogs.hpp"

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <type_traits>

#include "platform/text/polish.hpp"
#include "platform/ui/backend.hpp"
#include "platform/ui/runtime_link.hpp"

namespace yeb::ui {

unsigned default_answer(const MessageBoxRequest& r) {
    if (r.default_button && (r.buttons & r.default_button)) return r.default_button;
    // Each button is one bit, so doubling b walks from Ok to Cancel: mask 6 (Yes and No) answers
    // 2, Yes.
    for (unsigned b = 1; b <= button::Cancel; b <<= 1)
        if (r.buttons & b) return b;
    // Reached only when the mask holds none of the known buttons.
    return button::Ok;
}

// Empty parts are kept, so "a||b" gives "a", "" and "b", and an empty text gives one empty line.
// parse_filter pairs parts by position and would slip out of step if empty ones were dropped.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        auto bar = text.find('|', start);
        out.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return out;
}

std::vector<FileFilter> parse_filter(const std::string& filter) {
    std::vector<FileFilter> out;
    auto parts = split_lines(filter);
    // Even parts are names, odd ones their patterns; a last name without patterns is ignored.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        FileFilter f{parts[i], {}};
        std::size_t start = 0;
        const std::string& p = parts[i + 1];
        for (;;) {
            auto semi = p.find(';', start);
            std::string one = p.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
            // A doubled or trailing ";" leaves an empty piece, which is not a pattern.
            if (!one.empty()) f.patterns.push_back(one);
            if (semi == std::string::npos) break;
            start = semi + 1;
        }
        out.push_back(std::move(f));
    }
    return out;
}

// Matches the rest of n from i against the rest of p from j. Both must be used up together, so a
// pattern without a star does not accept a mere beginning of the name.
static bool match_from(const std::string& n, std::size_t i, const std::string& p, std::size_t j) {
    while (j < p.size()) {
        if (p[j] == '*') {
            // The star tries each length, from nothing up to the whole rest (k == n.size()), which
            // lets a closing star match an empty rest. For "abc.ini" and "a*.ini", k = 1 and 2
            // fail on the dot and k = 3 succeeds.
            for (std::size_t k = i; k <= n.size(); ++k)
                if (match_from(n, k, p, j + 1)) return true;
            return false;
        }
        if (i >= n.size()) return false;
        if (p[j] != '?') {
            char a = n[i], b = p[j];
            // Only A to Z are folded; bytes of other letters must be equal.
            if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
            if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
            if (a != b) return false;
        }
        ++i;
        ++j;
    }
    return i == n.size();
}

bool matches_pattern(const std::string& name, const std::string& pattern) {
    // "*.*" takes names without a dot too, as the Windows dialogs did.
    if (pattern == "*.*" || pattern == "*") return true;
    return match_from(name, 0, pattern, 0);
}

// fontconfig, loaded when the font list is first asked for: most starts never show it, and
// the library with its own dependencies would otherwise load with every module.
struct FontLibrary {
    // decltype does not evaluate its operand, so the types follow the fontconfig header without
    // linking to the library.
    decltype(&FcInitLoadConfigAndFonts) init_load_config_and_fonts = nullptr;
    decltype(&FcPatternCreate) pattern_create = nullptr;
    decltype(&FcCharSetCreate) char_set_create = nullptr;
    decltype(&FcCharSetAddChar) char_set_add_char = nullptr;
    decltype(&FcPatternAddCharSet) pattern_add_char_set = nullptr;
    decltype(&FcObjectSetCreate) object_set_create = nullptr;
    decltype(&FcObjectSetAdd) object_set_add = nullptr;
    decltype(&FcFontList) font_list = nullptr;
    decltype(&FcPatternGetString) pattern_get_string = nullptr;
    decltype(&FcFontSetDestroy) font_set_destroy = nullptr;
    decltype(&FcObjectSetDestroy) object_set_destroy = nullptr;
    decltype(&FcCharSetDestroy) char_set_destroy = nullptr;
    decltype(&FcPatternDestroy) pattern_destroy = nullptr;
    decltype(&FcConfigDestroy) config_destroy = nullptr;
};

const FontLibrary* font_library() {
    // The initialiser runs once, even with several threads calling, and a failure is remembered
    // too: a missing library is not tried again.
    static const FontLibrary* lib = []() -> const FontLibrary* {
        // The handle is not closed after success, because the stored pointers lead into the
        // library.
        void* h = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
        if (h == nullptr) return nullptr;
        auto* l = new FontLibrary;
        bool all = true;
        const auto get = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(h, name));
            all = all && fn != nullptr;
        };
        get(l->init_load_config_and_fonts, "FcInitLoadConfigAndFonts");
        get(l->pattern_create, "FcPatternCreate");
        get(l->char_set_create, "FcCharSetCreate");
        get(l->char_set_add_char, "FcCharSetAddChar");
        get(l->pattern_add_char_set, "FcPatternAddCharSet");
        get(l->object_set_create, "FcObjectSetCreate");
        get(l->object_set_add, "FcObjectSetAdd");
        get(l->font_list, "FcFontList");
        get(l->pattern_get_string, "FcPatternGetString");
        get(l->font_set_destroy, "FcFontSetDestroy");
        get(l->object_set_destroy, "FcObjectSetDestroy");
        get(l->char_set_destroy, "FcCharSetDestroy");
        get(l->pattern_destroy, "FcPatternDestroy");
        get(l->config_destroy, "FcConfigDestroy");
        // All or nothing: callers test the returned pointer once and may then use each member
        // without a check.
        if (!all) {
            delete l;
            return nullptr;
        }
        return l;
    }();
    return lib;
}

// Calls run one at a time under the mutex. Each builds the list afresh, so fonts installed
// meanwhile can appear.
std::vector<std::string> system_fonts_central_european() {
    static std::mutex m;
    std::lock_guard lock(m);
    std::vector<std::string> out;
    const FontLibrary* fc = font_library();
    if (fc == nullptr) return out;
    // A configuration of our own, freed again, so that nothing is left behind.
    FcConfig* config = fc->init_load_config_and_fonts();
    if (!config) return out;
    FcPattern* pat = fc->pattern_create();
    // Central European text: the font must cover the Polish letters.
    FcCharSet* cs = fc->char_set_create();
    for (FcChar32 c : {0x0104u, 0x0105u, 0x0106u, 0x0107u, 0x0118u, 0x0119u, 0x0141u, 0x0142u, 0x0143u,
                       0x0144u, 0x00D3u, 0x00F3u, 0x015Au, 0x015Bu, 0x0179u, 0x017Au, 0x017Bu, 0x017Cu})
        fc->char_set_add_char(cs, c);
    // The pattern holds its own reference to the set, so cs still has to be destroyed below.
    fc->pattern_add_char_set(pat, FC_CHARSET, cs);
    FcObjectSet* os = fc->object_set_create();
    fc->object_set_add(os, FC_FAMILY);
    FcFontSet* fs = fc->font_list(config, pat, os);
    // Collects each family name once, however many fonts of the family are listed.
    std::set<std::string> names;
    if (fs) {
        for (int i = 0; i < fs->nfont; ++i) {
            FcChar8* family = nullptr;
            if (fc->pattern_get_string(fs->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family) {
                // The family text belongs to the font set, so it is copied before the set is
                // destroyed.
                std::string n(reinterpret_cast<const char*>(family));
                if (!n.empty() && n[0] != '@') names.insert(n);
            }
        }
        fc->font_set_destroy(fs);
    }
    fc->object_set_destroy(os);
    fc->char_set_destroy(cs);
    fc->pattern_destroy(pat);
    fc->config_destroy(config);
    out.assign(names.begin(), names.end());
    // The set is in byte order, which puts "Z" before "a"; this puts the names in the order of
    // compare_ci.
    std::sort(out.begin(), out.end(),
              [](const std::string& a, const std::string& b) { return text::compare_ci(a, b) < 0; });
    return out;
}

std::vector<std::string> DialogService::font_list() { return system_fonts_central_european(); }

namespace {
// Guards override_service, which may be replaced from another thread.
std::mutex service_mutex;
std::shared_ptr<DialogService> override_service;
}  // namespace

DialogService& dialogs() {
    static SilentDialogs silent;
    if (api_mode()) return silent;
    {
        std::lock_guard lock(service_mutex);
        if (override_service) return *override_service;
    }
    // The backend lives for the process once installed; the hidden one always.
    static thread_local std::shared_ptr<Backend> keep;
    // The thread's own reference keeps the backend alive behind the returned service until this
    // thread's next call gets here, even if set_backend installs another one meanwhile.
    keep = installed_backend();
    return keep->dialogs();
}

void set_dialog_service(std::shared_ptr<DialogService> s) {
    std::lock_guard lock(service_mutex);
    override_service = std::move(s);
}

}  // namespace yeb::ui
