#include "procs/startup/administrator_records.hpp"

#include <string>

#include "platform/log/system_log.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/text/fixed.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::startup {
namespace {

std::string operator_at_work() {
    return shared::Grupa_konfiguracji::read(
        [](const shared::Grupa_konfiguracji& g) { return std::string(text::clip(g.OperatorIdent.str())); });
}

const bool g_installed = [] {
    log::set_operator_source(&operator_at_work);
    msg::record_for_administrator(kStaleSessionMessage);
    return true;
}();

}  // namespace

void record_refused_login(std::string_view ident, std::string_view database, LONG code) {
    if (code == 0) return;
    const char* why = "nie wpuszczono w oknie logowania albo logowanie przerwano";
    switch (code) {
        case -4: why = "konto zablokowane lub bez prawa logowania"; break;
        case -5: why = "błędne hasło lub hasło niezgodne z wymogami"; break;
        case -6: why = "brak identyfikatora operatora w trybie wsadowym"; break;
        case -10: why = "nie zapisano zmienionego hasła"; break;
        default: break;
    }
    const std::string who(text::clip(ident)), where(text::clip(database));
    log::administrator_record("odmowa logowania operatora " + (who.empty() ? std::string("?") : who) + " do bazy " +
                              (where.empty() ? std::string("?") : where) + ": " + why + " (" +
                              std::to_string(code) + ")");
}

}  // namespace yeb::startup
