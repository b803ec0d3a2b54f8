// Document kinds: which kind numbers are which family of documents, the number kind of a
// kind, the order kind of a source kind and the approval state of a header. All pure but
// ZAMTYPDOK (the object-kind queue) and CZYZATWIERDZONY (the thread's header buffers when
// its arguments are omitted). No frame, no database, no message.
//
// Expects: the object-kind queue filled by its loader (set_object_kind); the module that
// owns the trade and warehouse header tables installs the header-buffer reader.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/exports/types.hpp"

namespace yeb::docdefs {

BYTE CZYMAGAZYNOWY(SHORT kind);
BYTE CZYIMPORTOWY(SHORT kind);
BYTE CZYSAD(SHORT kind);
BYTE CZYREKLAMACJE(SHORT kind);
BYTE CZYINTRASTAT(SHORT kind);
BYTE CZYTRANSPORTOWY(SHORT kind);
BYTE CZYOFERTA(SHORT kind);
BYTE CZYZAPYTANIE(SHORT kind);
BYTE CZYLEASING(SHORT kind);
BYTE CZYSEKRETARIAT(SHORT kind);
BYTE CZYZAMOWIENIE(SHORT kind);
BYTE CZYZLECENIESR(SHORT kind);
BYTE CZYZLECENIEZSR(SHORT kind);
BYTE CZYZLECENIEPROD(SHORT kind);
BYTE CZYZLECENIE(SHORT kind);
BYTE CZYREZERWACJA(SHORT kind);
BYTE CZYDOKUMENTZKOREKTA(SHORT kind);
BYTE CZYHANDLOWY(SHORT kind);
BYTE CzyDokumentSrt(SHORT kind);

// Both are 12-byte TGIDs.
BYTE CZYKOREKTA(std::string gid, std::optional<std::string> gidPorownawczy);
// 1..36, 0 for a kind without a number kind.
SHORT KONWERTUJTYPDOKUMENTU(SHORT kind);
// The order kind of a source kind (0 when it has none).
SHORT order_kind_of(SHORT kind);
// Name of that order kind in the object-kind queue, or "---".
std::string ZAMTYPDOK(SHORT kind);
// 0, 1 or 2.
BYTE CZYZATWIERDZONY(std::optional<SHORT> kind, std::optional<BYTE> stan);

// g_q_Obiekty: object kinds with their names.
void set_object_kind(SHORT kind, std::string name);
std::optional<std::string> object_kind_name(SHORT kind);
void clear_object_kinds();

// What CZYZATWIERDZONY reads from the calling thread's header buffers.
struct HeaderBufferReader {
    std::function<SHORT()> trade_kind;      // TraNag kind
    std::function<BYTE()> trade_state;      // TraNag state byte
    std::function<BYTE()> warehouse_state;  // MagNag state byte
};
void set_header_buffer_reader(HeaderBufferReader r);

}  // namespace yeb::docdefs
