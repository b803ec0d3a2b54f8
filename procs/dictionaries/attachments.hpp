// Attachment store: files attached to objects, kept in DaneBinarne as versions of one
// DAB_ID (DAB_CzasArchiwizacji 2000000000 = the current version) and linked to their
// objects by DaneObiekty. Adding an attachment (DANEBINARNEWSTAW, DANEBINARNEWSTAWC) and
// the lookups of the binary-data types. Expects the thread's connection and
// Grupa_konfiguracji (session, operator, company); the type dictionary is filled by the
// session (set_binary_types).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/exports/types.hpp"

namespace yeb::dictionaries {

inline constexpr LONG kCurrentVersion = 2000000000;

// One entry of the binary-data types (g_bin_qTypyDanych).
struct TypDanychBinarnych {
    std::string NAZWA;   // 80
    LONG ID = 0;         // = DAB_TypId
    std::string URUCHOM;
    std::string PLIKI;   // "*.ext|*.ext2", as for a file dialog
    SHORT PAKOWAC = 0;   // storage kind for the blob writer
    BYTE WYSWIETLAC = 0;
    LONG PREDEFINIOWANY = 0;
    BYTE MODYFIKOWANIENAZEWNATRZ = 0;
    LONG ARCHIWIZOWAC = 0;
    LONG MAXSIZE = 0;    // kB, 0 = none
    LONG GRUPADOMYSLNA = 0;
};
void set_binary_types(std::vector<TypDanychBinarnych> q);
std::vector<TypDanychBinarnych> copy_binary_types();

// The new DAB_ID, 0 when nothing was stored.
LONG DANEBINARNEWSTAW(SHORT kind, LONG number, LONG line, SHORT subposition, std::optional<std::string> name,
                      std::optional<LONG> type, std::optional<std::string> extension, CString* data,
                      std::optional<LONG> length, std::optional<SHORT> storage, std::optional<BYTE> archival,
                      std::optional<BYTE> system, std::optional<std::string> code, std::optional<LONG> procedure,
                      std::optional<LONG> quenta);
// For automation callers: line 0, standard attachment, DAB_Quenta 0.
LONG DANEBINARNEWSTAWC(SHORT kind, LONG number, LONG type, std::string name, std::string extension,
                       std::string data);

LONG ZNAJDZTYPDLAROZSZERZENIA(std::string extension);
BYTE CZYSTANDARDOWYZALACZNIK(SHORT subposition);

}  // namespace yeb::dictionaries
