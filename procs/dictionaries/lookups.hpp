// Small lookups and checks: a workstation's name by its code, whether a fixed-asset book
// is in use, adding a contractor attribute class or value, the accounting period of a
// date, and the switch of one customer installation. They keep nothing between calls.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/exports/types.hpp"
#include "shared/gid_kinds.hpp"

namespace yeb::dictionaries {

// The company of the customer installation that CZYFIRMATALVO recognises (a setting of
// the build).
inline constexpr LONG kFirmaTalvo = 2207;

// The workstations of the session (G_WSP_QSTANOWISKA).
struct StanowiskoEntry {
    std::string Kod;    // 12
    std::string Nazwa;  // 30
};
void set_workstations(std::vector<StanowiskoEntry> q);

// The accounting periods (OOKRESY), in queue order.
struct OkresEntry {
    LONG Od = 0;  // first day
    LONG Do = 0;  // last day
    LONG Id = 0;
};
void set_periods(std::vector<OkresEntry> q);
std::vector<OkresEntry> copy_periods();

// The contractor attribute classes of the session (g_spr_qKntAtrybuty), in name order.
struct KntAtrybutEntry {
    std::string Nazwa;  // 20
    BYTE Flaga = 0;
    std::string GID;  // the class's 12-byte TGID
    bool operator==(const KntAtrybutEntry&) const = default;
};
void ADDBYCATRYBUT(KntAtrybutEntry e);
std::vector<KntAtrybutEntry> copy_attribute_classes();
void clear_attribute_classes();

// The kind of the attribute rows of KntAtrybuty: they belong to contractor cards.
inline constexpr SHORT kKntAtrybutTyp = shared::gid::kContractorCard;

std::string PODAJSTANAZWA(std::string code);
LONG CZYKSIEGASRTWYKORZYSTANA(CString& book);
void DODAJKNTATRYBUTY();
LONG POBIERZPOCZATEKOO(LONG date);
LONG POBIERZKONIECOO(LONG date);
// The shared routine: mode 1 the first day, 2 the last day.
LONG PobierzOO(LONG date, LONG mode);
BYTE CZYFIRMATALVO();

}  // namespace yeb::dictionaries
