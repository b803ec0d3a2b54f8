// Temporary groups (GrupyTemp) and goods attribute values (TwrAtrybuty): rows numbered by
// the database's highest number plus one, added with three tries and then the retry
// question of standard warning 25.
#pragma once

#include <string>
#include <vector>

#include "platform/exports/types.hpp"

namespace yeb::dictionaries {

inline constexpr SHORT kGrupaTempTyp = 240;
inline constexpr SHORT kTwrAtrybutTyp = 16;

// ADDGRUPYTEMP answers the new group's number, or this when the user declined the retry
// after the failed tries (0 when no number could be proposed).
inline constexpr LONG kGrupaTempOdrzucona = -1;

// The name of a group made on `day` for `layer`: "ddddd|lllll".
std::string temp_group_name(LONG day, SHORT layer);

LONG ADDGRUPYTEMP(SHORT layer);
void DELETEGRUPYTEMP(LONG day);
void QTADODAJ();

// The goods attributes of the session (QueueTwrAtrybuty), in the order added.
struct TwrAtrybutEntry {
    std::string Nazwa;  // 20
    BYTE Flaga = 0;
    std::string GID;  // 12-byte TGID
    bool operator==(const TwrAtrybutEntry&) const = default;
};
void DODAJPOQTA_ATRYBUT(TwrAtrybutEntry e);
std::vector<TwrAtrybutEntry> copy_goods_attributes();
void clear_goods_attributes();

}  // namespace yeb::dictionaries
