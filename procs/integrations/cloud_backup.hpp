// Automatic cloud backup: the maker's backup component, driven through its automation
// interface, keeps the company database backed up. The account's login, its enciphered
// token and the schedule live in configuration variables -146, -147 and -148, which the
// component changes through the three callbacks while its windows are open.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/com/com.hpp"
#include "platform/exports/types.hpp"
#include "shared/tovel_backup.hpp"

namespace yeb::integrations {

inline constexpr std::string_view kTovelProgId = tovel_backup::kProgId;
inline constexpr std::string_view kTovelMethodList = tovel_backup::kInterface;

inline constexpr SHORT kVarLogin = -146, kVarToken = -147, kVarSchedule = -148;
// A configuration variable holds 512 characters: an enciphered token longer than that is
// refused rather than stored cut.
inline constexpr std::size_t kStoredTokenMax = 512;
inline constexpr std::size_t kTokenMax = 1024;

// What a backup component registered under kTovelProgId answers, method by method. A
// component derives from this and registers its factory with com::register_class; a
// method raising com::Error is a failed call.
class TovelBackupComponent : public com::Object {
public:
    virtual void ustawConnectionString(const std::string& connection) = 0;
    virtual void ustawOperatora(LONG operator_number) = 0;
    virtual void ustawFirme(const std::string& first, const std::string& company) = 0;
    virtual LONG uruchomOkienkoInstalacji() = 0;
    virtual LONG APITest() = 0;
    virtual std::string loguj() = 0;
    virtual LONG konfigurujBackup() = 0;
    virtual void uruchomListeBackupow() = 0;
    virtual LONG czyTOVELZainstalowany() = 0;
    virtual void ustawKonto(const std::string& login, const std::string& token, const std::string& schedule) = 0;

    std::string_view interface_description() const override { return kTovelMethodList; }
    com::Variant invoke(std::size_t slot, std::span<com::Variant> args) override;
};

void TovelKopiaAutomatyczna();
void TovelWyczyscToken(LONG unused);
void TovelZmienLogin(LONG unused, std::string login);
void TovelZmienHarmonogram(LONG unused, std::string schedule);

}  // namespace yeb::integrations
