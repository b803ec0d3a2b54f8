// The printer's reports: the list the initialisation built (ListaRaportow), read by the
// caller; one report run by its position, a period report with the dates given or asked
// for in the report-period window.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exports/types.hpp"

namespace yeb::fis {

// The caller's queue: each entry begins with the report's number and name.
struct DF_REPORT_QUEUE {
    static constexpr std::string_view yeb_export_name = "DF_REPORT_QUEUE";
    struct Entry {
        BYTE NR = 0;
        std::string NAZWA;  // STRING(30)
    };
    std::vector<Entry> rows;
};

void DF_POBIERZ_RAPORTY(DF_REPORT_QUEUE& queue);
void DF_WYKONAJ_RAPORT(BYTE number, std::optional<LONG> from, std::optional<LONG> to);

// The report-period window: 0 when the user confirmed (both texts written, "d06"),
// 1 otherwise (the texts untouched).
BYTE GetDates(CString& from, CString& to);

}  // namespace yeb::fis
