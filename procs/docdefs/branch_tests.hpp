// Branch (offline) membership: whether an item, a warehouse, a series, a centre or a
// document kind belongs to the work of branch databases. They read the database or the
// caches and write nothing; a table read leaves the caller's buffer and position as they
// were.
//
// Expects: YEB.CzyTowarWGrupie(item, group) in the database; the series and warehouse
// caches installed by their loaders (set_branch_caches), else the tables are read.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/exports/types.hpp"

namespace yeb::docdefs {

BYTE CZYTOWAROFFLINE(LONG item, SHORT node_type);
// 1 the order warehouse of a node, 2 (with `also_log`) sent to a node as a warehouse that
// is not internal, 0 otherwise.
BYTE CZYMAGAZYNZAMOWIENOFFLINE(LONG warehouse, BYTE also_log, SHORT node_type);
BYTE CZYODDZIALOFFLINETYP(LONG node, SHORT node_type);
BYTE CZYDOKUMENTOFFLINE(SHORT kind, SHORT sub_kind);
BYTE CZYSERIAOFFLINE(std::string series);
BYTE CZYCENTRUMOFFLINE(LONG centre, std::optional<BYTE> type);
BYTE CZYMAGAZYNOFFLINE(std::string warehouse_gid);

// g_spr_qSerie and QueueMagazyny: the offline flag of a cached series (by name) or
// warehouse (by its 12-byte TGID); nullopt when the cache has no such entry.
struct BranchCaches {
    std::function<std::optional<BYTE>(const std::string& name)> series_offline;
    std::function<std::optional<BYTE>(const std::string& gid)> warehouse_offline;
};
void set_branch_caches(BranchCaches c);

}  // namespace yeb::docdefs
