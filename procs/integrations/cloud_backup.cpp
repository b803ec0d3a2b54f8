/*
 * Drives a cloud backup component through sign-in, configuration and its backup list.
 * TovelKopiaAutomatyczna checks the operator's card, creates the component and hands it the
 * operator, company, connection string and account; flow then moves it from step to step by what
 * its methods answer. The login, token and schedule live in configuration variables, the token
 * enciphered, and the three small setters at the end overwrite them one at a time.
 * TovelBackupComponent::invoke covers the opposite direction, turning numbered slots into calls of
 * the component's methods.
 */
#include "procs/integrations/cloud_backup.hpp"

#include <tuple>

#include "platform/db/session.hpp"
#include "platform/db/table.hpp"
#include "platform/dictionary/configuration_tables.hpp"
#include "platform/dictionary/operators_tables.hpp"
#include "platform/msg/error_manager.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/msg/own_texts.hpp"
#include "platform/rt/error_state.hpp"
#include "platform/rt/thread.hpp"
#include "platform/rt/threads_table.hpp"
#include "platform/text/fixed.hpp"
#include "procs/config/config_variables.hpp"
#include "procs/exports.hpp"
#include "procs/startup/connection_strings.hpp"
#include "procs/startup/stored_logins.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::integrations {

// Arguments are taken by position, so the caller supplies as many as the chosen method reads.
// Methods without a result answer with an empty variant, and slots not listed here go to the base
// object.
com::Variant TovelBackupComponent::invoke(std::size_t slot, std::span<com::Variant> a) {
    using namespace tovel_backup;
    switch (slot) {
    case 0: return LONG{0};
    case kConnection: ustawConnectionString(a[0].as_string()); return {};
    case kOperator: ustawOperatora(static_cast<LONG>(a[0].as_integer())); return {};
    case kCompany: ustawFirme(a[0].as_string(), a[1].as_string()); return {};
    case kInstallWindow: return uruchomOkienkoInstalacji();
    case kApiTest: return APITest();
    case kLogIn: return loguj();
    case kConfigure: return konfigurujBackup();
    case kBackupList: uruchomListeBackupow(); return {};
    case kInstalled: return czyTOVELZainstalowany();
    case kAccount: ustawKonto(a[0].as_string(), a[1].as_string(), a[2].as_string()); return {};
    default: return com::Object::invoke(slot, a);
    }
}

namespace {

constexpr LONG kNoComponent = 22005;
const msg::OwnText kTexts[] = {
    {kNoComponent, 3, "Nie można uruchomić komponentu automatycznej kopii zapasowej w chmurze."}};

struct Account {
    std::string login, token, schedule;  // the token as stored: enciphered
};

// Reads the configuration anew on each call, which the AfterList step relies on, and cuts the
// value to the given width.
std::string variable(SHORT number, const char* description, std::size_t width) {
    return text::cut(config::Pobierz_Zmienna_Konfig("", number, 0, "", description), width);
}

std::string login_var() { return variable(kVarLogin, "Login do TOVEL", 256); }
std::string token_var() { return variable(kVarToken, "Token do TOVEL", kTokenMax); }
std::string schedule_var() { return variable(kVarSchedule, "Domyślny harmonogram backupu baz danych", 256); }

Account read_account() { return {login_var(), token_var(), schedule_var()}; }

// A token stored under another password does not decipher: the component then gets no
// token and asks for the account's log-in again, rather than being sent garbage.
std::string deciphered(const std::string& stored) {
    // With nothing stored there is nothing to decipher, and the component gets an empty token.
    if (stored.empty()) return {};
    startup::AESTovelClass cipher;
    return cipher.ODSZYFRUJ(text::cut(stored, 1023));
}

// The token is deciphered only for this call; Account itself keeps the stored form.
void hand_account(com::Instance& o, const Account& a) {
    o.call("USTAWKONTO", {a.login, deciphered(a.token), a.schedule});
}

LONG long_call(com::Instance& o, std::string_view name) { return static_cast<LONG>(o.call(name).as_integer()); }

// Stores the new token enciphered; false when it could not be stored whole.
void store_token(const std::string& token) {
    startup::AESTovelClass cipher;
    const std::string stored = cipher.SZYFRUJ(token);
    // A ciphertext that is empty or over the limit is not written, so the variable keeps its
    // earlier value. The caller gets no result and goes on to its next step.
    if (stored.empty() || stored.size() > kStoredTokenMax) {
        msg::OGE().THROW(1002, "Token konta kopii zapasowej w chmurze nie mieści się w zmiennej konfiguracji; "
                               "nie został zapisany");
        return;
    }
    config::NAGRAJZMIENNA(kVarToken, Untyped(stored), std::nullopt);
}

enum class Step { Start, Check, Configure, AfterList, Stop };

// With the component installed and a schedule set, the path is Start, Check, AfterList, Stop.
// Without a schedule, Configure comes between Check and AfterList. A 0 from the installation
// window, the API test or the configuration ends the flow, and so does an empty token.
void flow(com::Instance& o, Account& a) {
    for (Step s = Step::Start; s != Step::Stop;) {
        switch (s) {
        case Step::Start:
            if (long_call(o, "CZYTOVELZAINSTALOWANY") != 0) {
                s = Step::Check;
            } else if (long_call(o, "URUCHOMOKIENKOINSTALACJI") == 0) {
                s = Step::Stop;
            } else {
                a = read_account();  // the installation window may have stored an account
                // The component was given the earlier account before the flow began, so it has to
                // receive the one just read.
                hand_account(o, a);
                s = Step::Check;
            }
            break;
        case Step::Check: {
            if (long_call(o, "APITEST") == 0) {
                s = Step::Stop;
                break;
            }
            // An empty token means there is no log-in to go on with; the flow stops before
            // store_token, and the stored token stays as it was.
            const std::string token = text::cut(o.call("LOGUJ").as_string(), kTokenMax);
            if (token.empty()) {
                s = Step::Stop;
                break;
            }
            store_token(token);
            // Judged by the schedule in `a`, read before the log-in, not by the variable's present
            // value.
            if (a.schedule.empty()) {
                s = Step::Configure;
            } else {
                o.call("URUCHOMLISTEBACKUPOW");
                s = Step::AfterList;
            }
            break;
        }
        case Step::Configure:
            if (long_call(o, "KONFIGURUJBACKUP") == 0) {
                s = Step::Stop;
            } else {
                o.call("URUCHOMLISTEBACKUPOW");
                s = Step::AfterList;
            }
            break;
        case Step::AfterList:
            // Both variables are read again, since they may have changed while the list was open.
            // Only when both are empty does the flow start over; a schedule or a token still
            // present ends it.
            s = schedule_var().empty() && token_var().empty() ? Step::Start : Step::Stop;
            break;
        case Step::Stop: break;
        }
    }
}

}  // namespace

void TovelKopiaAutomatyczna() {
    if (db::open_table<dict::KonfigRec>() == nullptr) return;
    Account a = read_account();
    auto* cards = db::open_table<dict::OpeKartyRec>();
    if (cards == nullptr) return;
    com::Instance o;
    // Cleans up on each way out from here on, exceptions included. Declared after `o`, it is
    // destroyed first, while `o` is still alive. The two returns above happen before it exists, so
    // they release nothing and leave the thread's record in place.
    struct Finish {
        com::Instance& o;
        ~Finish() {
            // Tested because the return for a missing operator card comes before the component is
            // created.
            if (o) o.release();
            rt::OGLOBALTHREADS().DELETERECORD("TovelKopiaAutomatyczna", rt::thread_number());
        }
    } finish{o};

    // The values are copied out inside the read, so nothing below refers to the shared group.
    const auto [operator_number, firma, company] = shared::Grupa_konfiguracji::read([](const auto& g) {
        return std::tuple{g.OperatorGID.GIDNumer, g.FirmaId, std::string(text::clip(g.PolaczenieBazy.NazwaBazy.str()))};
    });
    // Cleared first, so that the lookup depends on the operator number set next and not on what
    // the record held before. An operator without a card gets message 1009, and no component is
    // created.
    cards->clear();
    cards->rec.Ope_GIDNumer = operator_number;
    if (!cards->get(0)) {
        const auto& e = rt::error_state();
        msg::YEBERR(1009, "OpeKarty",
                    "Błąd: " + std::string(text::clip(e.error_text)) + " " + std::string(text::clip(e.file_error)));
        return;
    }
    o = com::CCCREATEINSTANCE(kTovelProgId, kTovelMethodList);
    if (com::CCCATCH(0) || !o) {
        // The message is raised by number alone, so its text has to be registered first.
        msg::ensure_own_text(kTexts, kNoComponent);
        msg::YEBERR(kNoComponent);
        return;
    }
    // All four hand-overs come before flow, which starts questioning the component at once. The
    // company goes as text: its number and its name, cut to 50 characters.
    o.call("USTAWOPERATORA", {operator_number});
    o.call("USTAWFIRME", {std::to_string(firma), text::cut(company, 50)});
    o.call("USTAWCONNECTIONSTRING", {startup::GlobalADOConnectString().text});
    hand_account(o, a);
    flow(o, a);
}

// Empties the token and leaves the login and schedule. If a schedule remains, the AfterList step
// still stops instead of starting over. The number passed first is ignored here and in the two
// setters below.
void TovelWyczyscToken(LONG) { config::NAGRAJZMIENNA(kVarToken, Untyped(std::string()), std::nullopt); }
void TovelZmienLogin(LONG, std::string login) { config::NAGRAJZMIENNA(kVarLogin, Untyped(std::move(login)), std::nullopt); }
void TovelZmienHarmonogram(LONG, std::string schedule) {
    config::NAGRAJZMIENNA(kVarSchedule, Untyped(std::move(schedule)), std::nullopt);
}

}  // namespace yeb::integrations

YEB_PROC_EXPORT("TOVELKOPIAAUTOMATYCZNA@F", yeb::integrations::TovelKopiaAutomatyczna)
YEB_PROC_EXPORT_PLAIN("TovelWyczyscToken", "L", yeb::integrations::TovelWyczyscToken)
YEB_PROC_EXPORT_PLAIN("TovelZmienLogin", "LSB", yeb::integrations::TovelZmienLogin)
YEB_PROC_EXPORT_PLAIN("TovelZmienHarmonogram", "LSB", yeb::integrations::TovelZmienHarmonogram)
