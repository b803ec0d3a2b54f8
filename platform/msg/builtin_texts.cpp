// The service's own texts: entries of the common numbers that the catalogue of a
// module does not hold, entry 999, and the standard warnings.
#include <array>

#include "platform/msg/message_service.hpp"

namespace yeb::msg {
namespace {

// One table row. It holds plain literals so that the tables can be constexpr, and make turns it
// into an Entry. Rows are filled by position, and the order differs from Entry's, where the texts
// come before kind and buttons.
struct Text {
    LONG id;
    // def should be a single bit of buttons; otherwise default_button falls back to the lowest bit
    // of the mask.
    BYTE kind, buttons, def;
    const char* text;
    const char* cause;
    const char* remedy;
    const char* details;
};

// Searched by compose only after the manager's own catalogue, so a catalogue entry with the same
// number wins. Row 999 has to stay: compose falls back to it for unknown numbers, with the number
// in %4, and dereferences the result unchecked. Unused texts are written as "" because a left-out
// one would be a null pointer, which a std::string can't be assigned from.
constexpr Text kBuiltin[] = {
    {100, 3, 1, 1, "Nie udało się uruchomić procedury %1.", "", "", ""},
    {116, 3, 1, 1, "Wystąpił błąd wewnętrzny programu.|%1|%2", "", "", ""},
    {935, 3, 1, 1, "Nie udało się rozpocząć transakcji.|Operacja nie została wykonana.", "", "", ""},
    {999, 2, 1, 1, "Definicja komunikatu o numerze %4 nie została znaleziona.",
     "Błąd nie został znaleziony w bazie dostępnych błędów.",
     "Uaktualnij wszystkie biblioteki programu lub zainstaluj nową wersję.",
     "Parametry wywołania:|Numer błędu=%4|@1=%1|@2=%2|@3=%3|@File=%File|@Field=%Field|"
     "@ErrorCode=%ErrorCode|@Error=%Error|@FileErrorCode=%FileErrorCode|@FileError=%FileError|"
     "@Message=%Message"},
    {1002, 3, 1, 1, "Wystąpił błąd w procedurze %1.|%2|%3", "", "", ""},
    {2001, 1, 1, 1, "Dokument %1 jest w trakcie edycji.|Operator: %2|Komputer: %3|Dokument tylko do podglądu.",
     "", "", ""},
    {2003, 3, 1, 1, "Nie udało się zdjąć znacznika edycji.|Obiekt pozostaje oznaczony jako edytowany.", "", "",
     "Błąd: %FileErrorCode %FileError"},
    {5005, 3, 1, 1, "Typ bazy danych zapisany w tabeli systemowej nie jest obsługiwany przez program.",
     "", "", ""},
    {5103, 3, 1, 1, "Nie udało się połączyć z bazą danych.|%1|%2", "", "", "Błąd: %FileError"},
    {5104, 3, 1, 1, "Nie udało się zalogować do bazy danych.|%1|%2", "", "", "Błąd: %FileError"},
    {5105, 3, 1, 1, "Nie udało się otworzyć bazy danych %1.|%2", "", "", "Błąd: %FileError"},
    {5111, 3, 1, 1, "Wykonanie polecenia w bazie danych nie powiodło się.|%1|%2", "", "",
     "Błąd: %FileError"},
    {6000, 1, 1, 1, "%2", "", "", ""},
    {6004, 2, 1, 1, "Nie udało się zapisać karty operatora.|%1", "", "", ""},
    {6005, 2, 1, 1, "Nie udało się odczytać karty operatora.|%1", "", "", ""},
    {6010, 2, 1, 1, "Nie udało się dodać zmiennej konfiguracyjnej stanowiska.|%1", "", "", ""},
    {6022, 2, 1, 1, "Brak uprawnień do procedury %1.", "", "", ""},
    {6059, 2, 1, 1, "Operator %1 nie jest przypisany do żadnego centrum struktury firmy.", "",
     "Przypisz operatora do centrum w strukturze firmy.", ""},
    {6064, 2, 1, 1, "Centrum operatora jest oddziałem pracującym poza siecią.|Praca w tym centrum nie jest możliwa.",
     "", "", ""},
    {6121, 1, 1, 1, "Operator jest przypisany tylko do jednego centrum.|Zmiana centrum nie jest możliwa.",
     "", "", ""},
    {7002, 2, 1, 1, "Nie udało się zapisać zmiennej konfiguracyjnej.|%1", "", "", ""},
    {8124, 2, 1, 1, "Operacja wymaga zamknięcia pozostałych okien programu.|Zamknij otwarte okna i spróbuj ponownie.",
     "", "", ""},
    {30169, 2, 1, 1, "Zmiana operatora nie powiodła się.|Pracę kontynuuje dotychczasowy operator.", "",
     "", ""},
    {30170, 3, 1, 1, "Nie udało się przywrócić poprzedniego operatora.|Program zostanie zamknięty.", "",
     "", ""},
    {30171, 2, 1, 1, "Operator ma ustawioną pracę terminalową.|Nie może pracować na tym stanowisku.", "",
     "", ""},
    {30218, 3, 1, 1, "Sesja programu nie jest już aktywna.|Nastąpi wylogowanie z programu.",
     "Sesja została zamknięta na innym stanowisku lub przez administratora.", "", ""},
};

// Numbered apart from kBuiltin and the catalogue: STANDARDWARNING looks here alone, passing the
// table as %1 and its text argument as %2. Buttons 80 are 16 + 64, Retry and Cancel, with 64 as
// the default, so programming-interface mode answers Cancel. Keep placeholders out of the remedy
// column, as STANDARDWARNING fills only text, cause and details.
constexpr Text kWarnings[] = {
    {14, 2, 1, 1, "Nie udało się dodać rekordu do tabeli %1.", "%2", "", "Błąd: %FileErrorCode %FileError"},
    {16, 2, 80, 64, "Nie udało się zapisać zmian w tabeli %1.|Czy ponowić zapis?", "%2", "",
     "Błąd: %FileErrorCode %FileError"},
    {18, 2, 1, 1, "Nie udało się usunąć rekordu z tabeli %1.", "%2", "", "Błąd: %FileErrorCode %FileError"},
    {25, 2, 80, 64,
     "Dodanie nowego rekordu do tabeli %1 nie powiodło się mimo kilku prób.|Czy spróbować ponownie?",
     "%2", "", "Błąd: %FileErrorCode %FileError"},
    {34, 2, 1, 1, "Nie udało się rozpocząć transakcji %1.", "%2", "", "Błąd: %FileErrorCode %FileError"},
    {35, 2, 1, 1, "Nie udało się odczytać rekordu z tabeli %1.", "%2", "", "Błąd: %FileErrorCode %FileError"},
    {36, 2, 1, 1, "Nie udało się otworzyć widoku %1 lub jego filtr jest niepoprawny.", "%2", "",
     "Błąd: %FileErrorCode %FileError"},
};

// The id 0 is a filler that make overrides. The text quotes %4, which STANDARDWARNING sets to the
// warning's number.
constexpr Text kOtherWarning = {0, 2, 1, 1, "Operacja na tabeli %1 nie powiodła się (ostrzeżenie nr %4).",
                                "%2", "", "Błąd: %FileErrorCode %FileError"};

// The id comes from the caller, since kOtherWarning serves many numbers. Entry members without a
// column in Text, such as flag5 = 1, keep their defaults.
Entry make(const Text& t, LONG id) {
    Entry e;
    e.id = id;
    e.kind = t.kind;
    e.buttons = t.buttons;
    e.default_button = t.def;
    e.text = t.text;
    e.cause = t.cause;
    e.remedy = t.remedy;
    e.details = t.details;
    return e;
}

}  // namespace

// An empty result tells compose to go on to entry 999.
std::optional<Entry> builtin_entry(LONG number) {
    for (const auto& t : kBuiltin)
        if (t.id == number) return make(t, number);
    return std::nullopt;
}

// Answers with an entry for every number, and STANDARDWARNING relies on that by dereferencing
// without a check. For 50, which has no row, it gives kOtherWarning's text under id 50.
std::optional<Entry> standard_warning_entry(LONG number) {
    for (const auto& t : kWarnings)
        if (t.id == number) return make(t, number);
    return make(kOtherWarning, number);
}

}  // namespace yeb::msg
