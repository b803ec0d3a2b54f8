/*
 * Logs an operator in or out for a calling program that has no windows of its own. LOGOWANIE_MES
 * installs the Polish runtime texts, switches window use off, logs out whoever is in and runs the
 * login driver. After that, after_login loads the card, the lists and the settings and starts the
 * session. The flag QZAPIACTIVE spans the whole logged-in time: it is set before the login and
 * goes back when nobody got in or at logout.
 */
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>

#include "platform/db/session.hpp"
#include "platform/dictionary/company_tables.hpp"
#include "platform/dictionary/operators_tables.hpp"
#include "platform/ext/init_loaders.hpp"
#include "platform/frame/frame.hpp"
#include "platform/os/crypto.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/runtime_texts.hpp"
#include "platform/text/fixed.hpp"
#include "procs/config/config_variables.hpp"
#include "procs/dictionaries/conversions.hpp"
#include "procs/exports.hpp"
#include "procs/login/login_window.hpp"
#include "procs/login/neighbours.hpp"
#include "procs/login/operators.hpp"
#include "procs/startup/disconnect.hpp"
#include "procs/startup/login_driver.hpp"
#include "procs/startup/session_row.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::login {

namespace {

using Group = shared::Grupa_konfiguracji;

// Guards g_production_loader, which is set from outside and read during a login.
std::mutex g_mu;
std::function<void()> g_production_loader;

// Keeps empty pieces: "a,,b" gives three entries, and an empty text gives one empty entry, never
// an empty list.
std::vector<std::string> split(std::string_view s) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = s.find(',', from);
        out.emplace_back(s.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
        if (comma == std::string_view::npos) return out;
        from = comma + 1;
    }
}

// The bytes are appended in sorting order, with the letters last, so moving a statement or an
// entry changes how texts sort.
std::vector<unsigned char> polish_collation() {
    std::vector<unsigned char> v = {0xA0, 0x20, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26,
                                    0x28, 0x29, 0x2A, 0x2C, 0x2E, 0x2F, 0x3A, 0x3B, 0x3F, 0x40, 0x5B, 0x5C, 0x5D,
                                    0x5E, 0x5F, 0x60, 0x7B, 0x7C, 0x7D, 0x7E, 0xA6, 0xA8, 0xB4, 0xB8, 0xA1, 0xA2,
                                    0xFF, 0xB2, 0xBD, 0x91, 0x92, 0x82, 0x93, 0x94, 0x84, 0x8B, 0x9B, 0x2B, 0x3C,
                                    0x3D, 0x3E, 0xB1, 0xAB, 0xBB, 0xD7, 0xF7, 0xA4, 0xA7, 0xA9, 0xAC, 0xAE, 0xB0,
                                    0xB5, 0xB6, 0xB7, 0x86, 0x87, 0x95, 0x85, 0x89};
    for (unsigned char c = 0x30; c <= 0x39; ++c) v.push_back(c);
    for (unsigned char c = 0x01; c <= 0x08; ++c) v.push_back(c);
    for (unsigned char c = 0x0E; c <= 0x1F; ++c) v.push_back(c);
    for (unsigned char c : {0x7F, 0x80, 0x81, 0x83, 0x88, 0x90, 0x98, 0x27, 0x2D, 0xAD, 0x96, 0x97}) v.push_back(c);
    // The letters, each upper case before its lower case, in windows-1250.
    const unsigned char letters[] = {
        'A', 'a', 0xC1, 0xE1, 0xC2, 0xE2, 0xC4, 0xE4, 0xC3, 0xE3, 0xA5, 0xB9, 'B', 'b', 'C', 'c', 0xC8, 0xE8,
        0xC7, 0xE7, 0xC6, 0xE6, 'D', 'd', 0xCF, 0xEF, 0xD0, 0xF0, 'E', 'e', 0xC9, 0xE9, 0xCB, 0xEB, 0xCC, 0xEC,
        0xCA, 0xEA, 'F', 'f', 'G', 'g', 'H', 'h', 'I', 'i', 0xCD, 0xED, 0xCE, 0xEE, 'J', 'j', 'K', 'k', 'L', 'l',
        0xC5, 0xE5, 0xBC, 0xBE, 0xA3, 0xB3, 'M', 'm', 'N', 'n', 0xD2, 0xF2, 0xD1, 0xF1, 'O', 'o', 0xD4, 0xF4,
        0xD6, 0xF6, 0xD5, 0xF5, 0xD3, 0xF3, 'P', 'p', 'Q', 'q', 'R', 'r', 0xC0, 0xE0, 0xD8, 0xF8, 'S', 's',
        0x8A, 0x9A, 0xAA, 0xBA, 0xDF, 0x8C, 0x9C, 'T', 't', 0x8D, 0x9D, 0xDE, 0xFE, 0x99, 'U', 'u', 0xDA, 0xFA,
        0xDC, 0xFC, 0xD9, 0xF9, 0xDB, 0xFB, 'V', 'v', 'W', 'w', 'X', 'x', 'Y', 'y', 0xDD, 0xFD, 'Z', 'z',
        0x8E, 0x9E, 0x8F, 0x9F, 0xAF, 0xBF};
    v.insert(v.end(), std::begin(letters), std::end(letters));
    return v;
}

// The Polish texts and rules of the runtime, for a program that runs no host of its own.
rt::RuntimeTexts polish_runtime() {
    rt::RuntimeTexts t;
    // Upper case stands before the comma and lower case after it, in the same order; a letter
    // added to one half needs its partner at the same place in the other.
    t.case_pairs = "ÁÂÄĂĄČÇĆĎĐÉËĚĘÍÎĹĽŁŇŃÔÖŐÓŔŘŠŞŚŤŢÚÜŮŰÝŽŹŻ,áâäăąčçćďđéëěęíîĺľłňńôöőóŕřšşśťţúüůűýžźż";
    t.months = split("Styczeń,Luty,Marzec,Kwiecień,Maj,Czerwiec,Lipiec,Sierpień,Wrzesień,Październik,Listopad,Grudzień");
    t.short_months = split("Sty,Lut,Mar,Kwi,Maj,Cze,Lip,Sie,Wrz,Paź,Lis,Gru");
    t.day_marks = split("AM,PM");
    // The ampersand marks the letter that works as the keyboard shortcut.
    t.buttons = split("OK,&Tak,&Nie,Przerwij,&Ponów,&Ignoruj,Anuluj,Pomo&c");
    t.collation = polish_collation();
    // Keyed by error number, and each text repeats its number in brackets, so both have to be
    // changed together.
    t.error_texts = {
        {2, "Plik nie został znaleziony (02)"},
        {3, "Ścieżka nie została znaleziona(03)"},
        {4, "Zbyt dużo otwartych plików(04)"},
        {5, "Błąd dostępu (05)"},
        {7, "Uszkodzona pamięć (07)"},
        {8, "Brak pamięci (08)"},
        {15, "Błędny napęd (15)"},
        {30, "Nie znaleziono elementu (30)"},
        {32, "Plik jest już zablokowany (32)"},
        {33, "Nie znaleziono rekordu (33)"},
        {35, "Nie znaleziono rekordu (35)"},
        {36, "Błędny nagłówek pliku (36)"},
        {37, "Plik nie został otwarty (37)"},
        {38, "Błędny plik indeksowy (38)"},
        {40, "Błąd unikalności indeksu (40)"},
        {43, "Rekord jest już zablokowany (43)"},
        {45, "Błędna nazwa pliku (45)"},
        {46, "Indeksy muszą być odbudowane (46)"},
        {47, "Błędna struktura pliku (47)"},
        {48, "Nie udało sie założyć transakcji (48)"},
        {52, "Plik jest już otwarty (52)"},
        {54, "Brak prawa tworzenia pliku (54)"},
        {55, "Plik musi być współdzielony (55)"},
        {57, "Błędny plik Memo (57)"},
        {63, "Wymagany wyłączny dostęp (63)"},
        {64, "Naruszenie zasad współdzielenia pliku (64)"},
        {65, "Nie udało się wycofać transakcji (65)"},
        {73, "Brak pliku Memo (73)"},
        {75, "Błędny opis pola (75)"},
        {76, "Błędne pola w indeksie (76)"},
        {77, "Brak dostępu do indeksu (77)"},
        {78, "Błędna liczba parametrów (78)"},
        {80, "Funkcja nie zaimplementowana (80)"},
        {89, "Rekord został zmieniony na innym stanowisku (89)"},
        {90, "Błąd obsługi bazy (90)"},
        {91, "Transakcja nie jest aktywna (91)"},
        {92, "Aktywna jest odbudowa kluczy (BUILD) (92)"},
        {93, "Odbudowa kluczy (BUILD) została przerwana (93)"},
        {800, "Błędny parametr funkcji EVALUATE (800)"},
        {801, "Zmienna nie udostępniona poleceniem BIND (801)"},
    };
    t.properties = {{31940, 5002}, {31289, 238}};
    return t;
}

// Reads the leading decimal number: "7" gives 7, and a text without one gives 0 and no error.
LONG integer_of(const std::string& v) { return static_cast<LONG>(std::strtol(v.c_str(), nullptr, 10)); }

std::string config_value(SHORT number, const char* fallback, const char* description) {
    return config::Pobierz_Zmienna_Konfig(std::string(12, ' '), number, 0, fallback, description);
}

// The log-in mode's steps after the login driver; 1 when a table or the card is missing.
LONG after_login(const std::string& ident, LONG& session) {
    if (!db::open_tables<dict::OpeKartyRec, dict::FrmStrukturaRec>()) return 1;
    auto& cards = db::thread_table<dict::OpeKartyRec>();
    cards.clear();
    // Cut to the 8 characters of an ident, since the card is looked up by it through key 1.
    cards.rec.Ope_Ident = text::cut(text::clip(ident), 8);
    if (!cards.get(1)) return 1;
    // A copy, so the values below do not depend on the thread's buffer, which later table work may
    // fill with another record.
    const dict::OpeKartyRec c = cards.rec;
    dictionaries::OperatorEntry e;
    e.Ident = std::string(text::clip(c.Ope_Ident));
    e.Nazwa = text::cut(c.Ope_Nazwisko, 30);
    e.GID = shared::TGID{c.Ope_GIDTyp, c.Ope_GIDFirma, c.Ope_GIDNumer, c.Ope_GIDLp}.to_string();
    e.Numer = c.Ope_GIDNumer;
    // The operator list is set to this one entry, the person who has just logged in.
    dictionaries::set_operators({e});

    ext::WCZYTAJCENTRA();
    ext::LISTAMAGAZYNOW();
    std::function<void()> production;
    {
        std::lock_guard l(g_mu);
        // Copied under the lock and called after it is released. A loader that sets a new loader
        // would otherwise block on the mutex it already holds, and other threads would wait for
        // the whole load.
        production = g_production_loader;
    }
    // The loader is optional, and calling an empty std::function would throw.
    if (production) production();

    // All three settings are fetched before the update, so the callback has nothing to do but
    // assign.
    const std::string scheme = config_value(992, "1/3/5", "Format numeracji dokumentów");
    const LONG retries = integer_of(config_value(218, "7", "Ile razy próbować dodawać pozycję po deadlocku"));
    const LONG discounts = integer_of(config_value(2117, "0", "Sposób wersjonowania rabatów"));
    Group::update([&](Group& g) {
        g.SchematNumeracji = scheme;
        g.ProbyPoZakleszczeniu = retries;
        g.WersjonowanieRabatow = static_cast<BYTE>(discounts);
    });

    // The result is kept while the steps after it run in any case: the session id is handed out,
    // the files are closed and the application role is set even when the session start reports an
    // error.
    const LONG result = startup::INICJUJSESJE(0);
    session = Group::read([](const Group& g) { return g.SesjaId; });
    startup::ZamknijWszystkiePliki();
    neighbours().set_app_role();
    return result;
}

}  // namespace

// Replaces the loader set before; an empty function switches the step off. It has to be set before
// the login, because after_login looks at it once per login.
void set_production_documents_loader(std::function<void()> load) {
    std::lock_guard l(g_mu);
    g_production_loader = std::move(load);
}

// Mode 1 logs in and any other value logs out. For a login 0 means success, and any other code is
// passed on from the step that failed. The session argument is written in after_login, so after an
// earlier failure it keeps the caller's value.
LONG LOGOWANIE_MES(BYTE mode, CString& database, CString& op, CString& password, LONG& session) {
    if (mode != 1) {
        frame::ProcedureFrame f("Logowanie_MES");
        if (!f) return 0;
        const LONG r = WylogujOperatora(1);
        // Windows are allowed again whatever the logout returned.
        rt::QZAPIACTIVE = 0;
        return r;
    }
    frame::ProcedureFrame f("Logowanie_MES");
    // A refused frame logged nobody in: that is no success.
    if (!f) return 1;
    rt::set_runtime_texts(polish_runtime());
    // No window of the library may open from here on: the caller cannot answer one.
    const BYTE api_before = rt::QZAPIACTIVE.load();
    rt::QZAPIACTIVE = 1;
    // A second log-in is no pass by ident alone: whoever is in is logged out first, so the
    // login checks the password of the one named now.
    if (Group::read([](const Group& g) { return g.OperatorGID.GIDNumer != 0; })) {
        // A failed logout ends the call with its code, and no login is tried.
        const LONG out = WylogujOperatora(1);
        if (out != 0) return out;
    }
    // The driver is given pointers, so these copies have to live until it returns.
    std::string db_text = arg_text(database), op_text = arg_text(op), pw_text = arg_text(password);
    startup::LoginBuffers b;
    b.baza = &db_text;
    b.op = &op_text;
    b.haslo = &pw_text;
    LONG code = startup::Obsluga_logowania(b, 0, 1, 1);
    // Wiped straight after the driver, before the code is looked at, so a failed login leaves no
    // plain copy in this string either.
    os::wipe(pw_text);
    if (code == 0) code = after_login(arg_text(op), session);
    // The flag goes back only if no operator is in. When the driver succeeded and a later step
    // failed, someone may be logged in already, and then windows stay off until the logout.
    if (code != 0 && Group::read([](const Group& g) { return g.OperatorGID.GIDNumer == 0; }))
        rt::QZAPIACTIVE = api_before;
    return code;
}

}  // namespace yeb::login

YEB_PROC_EXPORT("LOGOWANIE_MES@FUCRSCRSCRSCRL", yeb::login::LOGOWANIE_MES)
