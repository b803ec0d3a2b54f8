/*
 * Judges whether a password meets the configured authentication level and publishes the logged-in
 * operator's card to the configuration group. Init() loads the level and the day limit into the
 * group, SprawdzHaslo() reads them and leaves the reason for a refusal in bNumerBledu, and
 * PokazBladHasla() turns that reason into a message. The card is taken from the thread's OpeKarty
 * record buffer, so it must be read before the password is judged or the operator's data are set.
 */
#include <cstdlib>

#include "platform/db/session.hpp"
#include "platform/dictionary/operators_tables.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/num/decimal.hpp"
#include "platform/text/fixed.hpp"
#include "platform/time/time.hpp"
#include "procs/login/login.hpp"
#include "procs/login/neighbours.hpp"
#include "procs/login/operators.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::login {

namespace {

dict::OpeKartyRec& card() { return db::thread_table<dict::OpeKartyRec>().rec; }

// Text that does not start with a number gives 0, which for the level means no requirements.
LONG integer_of(const std::string& v) { return static_cast<LONG>(std::strtol(v.c_str(), nullptr, 10)); }

}  // namespace

void LogowanieOperatoraClass::Init() {
    oSilaHasla = std::make_unique<ext::SILAHASLACLASS>();
    auto& n = neighbours();
    const LONG level = integer_of(n.config_variable(
        2142, "0", "Poziom uwierzytelniania: 0-Nie wymagaj, 1-Poziom podstawowy, 2-Poziom wysoki"));
    const LONG days = integer_of(n.config_variable(2143, "0", "Po ilu dniach wymuszać zmianę hasła"));
    shared::Grupa_konfiguracji::update([&](shared::Grupa_konfiguracji& g) {
        g.PoziomUwierzytelniania = static_cast<BYTE>(level);
        g.DniDoZmianyHasla = days;
    });
}

void LogowanieOperatoraClass::Kill() { oSilaHasla.reset(); }

// Answers 1 for accepted and 0 for refused. The first reason found wins, in the order empty, old
// kind, too weak, expired. Levels other than 1 and 2 accept everything, even an empty password,
// and an accepted password leaves bNumerBledu as it was, so that field has meaning only after a 0.
BYTE LogowanieOperatoraClass::SprawdzHaslo(std::string password) {
    const BYTE level = shared::Grupa_konfiguracji::read(
        [](const shared::Grupa_konfiguracji& g) { return g.PoziomUwierzytelniania; });
    if (level != 1 && level != 2) return 1;
    if (text::clip(password).empty()) {
        bNumerBledu = kPasswordEmpty;
        return 0;
    }
    if (CzyHasloStaregoTypu()) {
        bNumerBledu = kPasswordOldFormat;
        return 0;
    }
    // Before Init() or after Kill() there is no oSilaHasla, and a default-built checker stands in
    // for it. Its answer 1 means too weak.
    const ext::SILAHASLACLASS fallback;
    if ((oSilaHasla ? *oSilaHasla : fallback).SPRAWDZSILEHASLA(password) == 1) {
        bNumerBledu = kPasswordTooWeak;
        return 0;
    }
    // Expiry counts at level 2 only; level 1 stops at the strength check.
    if (level == 2 && CzyHasloWygaslo()) {
        bNumerBledu = kPasswordExpired;
        return 0;
    }
    return 1;
}

void LogowanieOperatoraClass::PokazBladHasla() const {
    switch (bNumerBledu) {
    case kPasswordEmpty:
        msg::YEBERR(31000, "Brak hasła operatora. Nie są spełnione wymogi uwierzytelniania. Sprawdź szczegóły i wprowadź hasło.");
        break;
    case kPasswordTooWeak:
        msg::YEBERR(31000, "Wprowadzone hasło nie spełnia wymogów uwierzytelniania. Sprawdź szczegóły i zmień hasło.");
        break;
    case kPasswordOldFormat:
        msg::YEBERR(31000,
                    "Wprowadzono nowy mechanizm szyfrowania haseł. Hasła zaszyfrowane wg starej metody muszą "
                    "zostać usunięte. Sprawdź szczegóły i zmień hasło.");
        break;
    case kPasswordExpired:
        msg::YEBERR(30414, "Twoje hasło straciło ważność. Zmień hasło.", "", "",
                    "Wymagana jest okresowa zmiana hasła operatora.");
        break;
    default:
        break;
    }
}

BYTE LogowanieOperatoraClass::CzyHasloStaregoTypu() const { return card().Ope_DataHasla == 0 ? 1 : 0; }

// The password is out of date on the day its date plus the limit is reached: set on day 80000 with
// a limit of 30, it still holds on 80029 and has expired on 80030. The sum is made in long long so
// that a large limit cannot overflow, and Ope_BezZmianyHasla exempts the card.
BYTE LogowanieOperatoraClass::CzyHasloWygaslo() const {
    const LONG days = shared::Grupa_konfiguracji::read([](const shared::Grupa_konfiguracji& g) { return g.DniDoZmianyHasla; });
    const auto& c = card();
    const long long expires = static_cast<long long>(c.Ope_DataHasla) + days;
    return (expires <= time::TODAY() && c.Ope_BezZmianyHasla == 0) ? 1 : 0;
}

void copy_card_into_group(const dict::OpeKartyRec& c) {
    shared::Grupa_konfiguracji::update([&](shared::Grupa_konfiguracji& g) {
        g.OperatorGID = shared::TGID{c.Ope_GIDTyp, c.Ope_GIDFirma, c.Ope_GIDNumer, c.Ope_GIDLp};
        g.StanowiskoGID = shared::TGID{c.Ope_StaTyp, c.Ope_StaFirma, c.Ope_StaNumer, c.Ope_StaLp};
        g.OperatorAdministrator = c.Ope_Administrator;
        g.OperatorIdent = c.Ope_Ident;
        auto& u = g.Ustawienia;
        u.Long1 = c.Ope_UstLong;
        u.Bytes1 = {c.Ope_UstByte1, c.Ope_UstByte2, c.Ope_UstByte3};
        u.Decimal15 = c.Ope_UstDec15.round(2);
        u.Decimal5a = c.Ope_UstDec5a.round(2);
        u.Bytes2 = {c.Ope_UstByte4, c.Ope_UstByte5};
        u.Byte3 = c.Ope_UstByte6;
        u.Decimal5b = c.Ope_UstDec5b.round(2);
        u.Byte4 = c.Ope_UstByte7;
        g.SSOLogin = c.Ope_SSOLogin;
        g.SSOToken = c.Ope_SSOToken;
        // ZakonczSesje takes nonempty parameters for an open cloud session, so those of the
        // previous operator must not remain.
        g.SSOParametrySesji.clear();
    });
    // Rights answered for whoever was in the context before are not this operator's.
    clear_rights_cache();
}

void LogowanieOperatoraClass::UstawDaneOperatora() {
    copy_card_into_group(card());
    ZapiszPierwszeLogowanie();
}

// Ope_Zablokowane has three states: above 0 is blocked, 0 is open and -1 is waiting for the first
// log-in. This turns -1 into 0 and leaves the other two alone.
void LogowanieOperatoraClass::ZapiszPierwszeLogowanie() {
    auto& t = db::thread_table<dict::OpeKartyRec>();
    if (t.rec.Ope_Zablokowane != -1) return;
    t.rec.Ope_Zablokowane = 0;
    if (!t.put()) {
        // The mark goes back so that the buffer agrees with the unsaved row. The failure is only
        // reported here, while ZalogujOperatora ends with a code for it.
        t.rec.Ope_Zablokowane = -1;
        msg::YEBERR(1002, "Logowanie_UstalUsera", "Błąd aktualizacji karty operatora przy pierwszym logowaniu.",
                    db::FILEERROR());
    }
}

}  // namespace yeb::login
