// Operation history: the exported class HistoriaUruchomieniaClass (time an operation,
// fill the fields, write one HistoriaUruchomien row) and its short form for one object,
// ZAPISZHISTORIEOPERACJI. Expects the thread's connection, Grupa_konfiguracji (operator,
// history switch) and, for procedure names, the system-procedure queue below.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exports/types.hpp"
#include "shared/tgid.hpp"

namespace yeb::dictionaries {

class HistoriaUruchomieniaClass {
public:
    static constexpr std::string_view yeb_export_name = "HISTORIAURUCHOMIENIACLASS";

    LONG CZAS_START = 0;  // runtime clock when timing started; 0 = not timing
    LONG CZAS_OPERACJI = 0;
    BYTE ELEMENT = 0;     // 10 = an operation on an object
    LONG ZRODLOID = 0;
    LONG WYDRUKID = 0;
    LONG FORMATID = 0;
    std::string WYDRUK;   // 256
    std::string NAZWA;    // 256
    shared::TGID GID;
    LONG AKCJA = 0;
    LONG PROCEDURAID = 0;
    std::string FILTR;    // 512
    std::string OBIEKT;   // 51

    BYTE CZASSTART();     // 1 when already timing
    BYTE CZASSTOP();      // 1 when not timing
    BYTE ZAPISZURUCHOMIENIE() const;  // 0 written, 1 failed
};

// Short form for an operation on one object (`gid`: the 12 bytes of its TGID).
BYTE ZAPISZHISTORIEOPERACJI(LONG action, std::string gid);

// Kinds whose operations the short form records.
bool history_kind_recorded(SHORT gid_type);

// G_WSP_QSYSPROCEDURY: the system procedures (id, name), filled by the session.
struct SysProcedura {
    LONG Id = 0;
    std::string Nazwa;  // 100
};
void set_system_procedures(std::vector<SysProcedura> q);

// The object's document number for the object text (FormatujNumerDok); until it is
// installed the object text stays empty.
using ObjectNumberFormatter = std::function<std::string(const shared::TGID&)>;
void set_object_number_formatter(ObjectNumberFormatter f);

}  // namespace yeb::dictionaries
