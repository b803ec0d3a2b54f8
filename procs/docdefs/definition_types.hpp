// The groups and queues the definition procedures share with their callers: a definition's
// settings block, the warehouse list and the series list.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exports/types.hpp"
#include "procs/docdefs/definition_caches.hpp"
#include "shared/tgid.hpp"

namespace yeb::docdefs {

// A definition's settings in the layout of the thread's configuration block.
struct GrupaDefinicjiDokumentow {
    static constexpr std::string_view yeb_export_name = "GRUPADEFINICJIDOKUMENTOW";
    SettingsBlock bytes{};
};

// The warehouse list: one entry per warehouse (kind 208).
struct MozliweMagazynyQueue {
    static constexpr std::string_view yeb_export_name = "MOZLIWEMAGAZYNYQUEUE";
    struct Entry {
        std::string SKOD;    // 13
        std::string SNAZWA;  // 30
        std::string SKRAJ;   // 2
        BYTE LODDZIAL = 0;
        shared::TGID GGID;
        std::string SMAGPRODKOD;  // 13
        LONG LMAGPRODID = 0;
        SHORT LZABLOKOWANY = 0;
    };
    std::vector<Entry> entries;
    Entry buffer;  // the record buffer: the entry a lookup found

    // 1-based position of the warehouse, 0 when not held.
    std::size_t find(const shared::TGID& g) const {
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].GGID == g) return i + 1;
        return 0;
    }
    bool holds(const shared::TGID& g) const { return find(g) != 0; }
};

// The series list.
struct T_G_SPR_QSERIE {
    static constexpr std::string_view yeb_export_name = "T_G_SPR_QSERIE";
    using Entry = SeriesEntry;
    std::vector<Entry> entries;

    bool holds(const shared::TGID& g) const {
        for (const auto& e : entries)
            if (e.GGID == g) return true;
        return false;
    }
};

}  // namespace yeb::docdefs
