// Rights and edit blocking of a document: whether the definition at a node lets the
// operator edit, issue, convert or hand over a document. One staged check runs up to four
// numbered checks (the definition's right, the series, the operator's centre, the
// warehouses or linked documents), may explain a refusal in message 6062 and may trace
// every step into a system log. They read the caches and the document tables only.
#pragma once

#include <optional>
#include <string>

#include "platform/exports/types.hpp"
#include "platform/log/system_log.hpp"

namespace yeb::docdefs {

// The company whose documents carry a state flag in bit 128 of their state.
inline constexpr LONG kFirmaFlagiStanu = 1112;

// The error manager's system log: the one a traced check writes into while it runs. Its
// own log (written to the system log file too) unless another is installed.
log::SystemLog& error_manager_system_log();
void install_error_manager_system_log(log::SystemLog* l);  // null: its own again

// 0 allowed, 1 refused.
LONG DokBlokadaEdycji(std::string gid, LONG typDokumentu, LONG frsId, LONG frsIdW, LONG frsIdPrawa,
                      SHORT operacja, std::optional<LONG> poziom, std::optional<LONG> stanDokumentu,
                      std::optional<BYTE> filtrTypuTowaru, std::optional<BYTE> flagaStanu);
// 1 allowed, 0 refused.
LONG DokPrawoDoEdycji(std::string gid, LONG typDokumentu, LONG frsId, LONG frsIdW, LONG frsIdPrawa,
                      std::optional<LONG> poziom, std::optional<LONG> pokazKomunikaty,
                      std::optional<LONG> stanDokumentu, std::optional<BYTE> filtrTypuTowaru);
LONG DokPrawoDoWystawienia(std::string gid, LONG typDokumentu, LONG frsId, LONG frsIdW, LONG frsIdPrawa,
                           std::optional<LONG> poziom, std::optional<LONG> pokazKomunikaty,
                           std::optional<LONG> unused);
LONG DokPrawoDoZmianyWlasciciela(std::string gid, LONG typDokumentu, LONG frsId, LONG frsIdW,
                                 LONG frsIdPrawa, std::optional<LONG> poziom,
                                 std::optional<LONG> pokazKomunikaty, std::optional<LONG> unused);
LONG DokPrawoDoKonwersji(std::string gid, LONG typDokumentu, LONG frsId, LONG frsIdW, LONG frsIdPrawa,
                         std::optional<LONG> poziom, std::optional<LONG> pokazKomunikaty,
                         std::optional<LONG> unused);
LONG DokPrawoDoPodgladu(LONG prawo, LONG pokazKomunikaty);

}  // namespace yeb::docdefs
