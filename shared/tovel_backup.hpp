// The maker's cloud-backup component's contract, one header for both sides: automatic
// backup drives the component through it, our simulator (devices/cloud-backup) is a
// component built to it. Header only.
//
// The interface is bound by order, the three IUnknown slots first. While its windows are
// open the component calls back the plain exports of the procedures library:
// TovelWyczyscToken(pointer) clears the stored token, TovelZmienLogin(pointer, text) and
// TovelZmienHarmonogram(pointer, text) store the login and the schedule.
#pragma once

#include <string_view>

namespace yeb::tovel_backup {

inline constexpr std::string_view kProgId = "Yeb.QZTovelBackup";
inline constexpr std::string_view kInterface =
    "|queryInterface|QUERYINTERFACE(*CSTRING),LONG;|addRef|ADDREF(),LONG;|release|RELEASE(),LONG;"
    "|ustawConnectionString|USTAWCONNECTIONSTRING(STRING);|ustawOperatora|USTAWOPERATORA(LONG);"
    "|ustawFirme|USTAWFIRME(STRING,STRING);|uruchomOkienkoInstalacji|URUCHOMOKIENKOINSTALACJI(),LONG;"
    "|APITest|APITEST(),LONG;|loguj|LOGUJ(),STRING;|konfigurujBackup|KONFIGURUJBACKUP(),LONG;"
    "|uruchomListeBackupow|URUCHOMLISTEBACKUPOW();|czyTOVELZainstalowany|CZYTOVELZAINSTALOWANY(),LONG;"
    "|ustawKonto|USTAWKONTO(STRING,STRING,STRING);";

enum Slot {
    kConnection = 3,
    kOperator,
    kCompany,
    kInstallWindow,
    kApiTest,
    kLogIn,
    kConfigure,
    kBackupList,
    kInstalled,
    kAccount,
};

inline constexpr const char* kClearToken = "TovelWyczyscToken";
inline constexpr const char* kChangeLogin = "TovelZmienLogin";
inline constexpr const char* kChangeSchedule = "TovelZmienHarmonogram";

}  // namespace yeb::tovel_backup
