/*
 * Makes sure that the database has an administrator. The public procedure first looks for one,
 * then tries to promote an existing ADMIN card, and when there is neither it lets
 * create_administrator insert the workstation card, the operator card, the structure row and the
 * application row in one transaction. These steps share the thread's table buffers: later rows
 * take the numbers that earlier inserts left in them. The insert helpers decide between another
 * try and giving up, and a false from them ends in a rollback.
 */
#include <array>

#include "platform/db/dialect.hpp"
#include "platform/db/session.hpp"
#include "platform/dictionary/attachments_tables.hpp"
#include "platform/dictionary/company_tables.hpp"
#include "platform/dictionary/operators_tables.hpp"
#include "platform/ext/legacy_password.hpp"
#include "platform/frame/frame.hpp"
#include "platform/log/system_log.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/os/bytes.hpp"
#include "platform/os/crypto.hpp"
#include "platform/store/registry.hpp"
#include "platform/store/secret.hpp"
#include "platform/time/time.hpp"
#include "procs/login/login.hpp"
#include "procs/login/neighbours.hpp"
#include "shared/configuration_group.hpp"
#include "shared/gid_kinds.hpp"

namespace yeb::login {

namespace {

constexpr const char* kProcedure = "sprawdz_czy_sa_administratorzy";

// A letter of the alphabet from the system's random source, without modulo bias.
char random_letter(bool upper) {
    for (;;) {
        std::array<std::uint8_t, 1> b{};
        os::random_bytes(b);
        // 234 is 9 * 26, so bytes 234 to 255 are drawn again; keeping them would favour the first
        // 22 letters. A byte of 27 gives 27 % 26 = 1, which is 'B' or 'b'.
        if (b[0] < 234) return static_cast<char>((upper ? 'A' : 'a') + b[0] % 26);
    }
}

bool random_bit() {
    std::array<std::uint8_t, 1> b{};
    os::random_bytes(b);
    return (b[0] & 1) != 0;
}

// Accepts exactly 64 hexadecimal digits and returns them in upper case; an empty text, another
// length or a foreign character gives nullopt.
std::optional<std::string> valid_digest(std::string d) {
    if (d.size() != 64) return std::nullopt;
    for (char& ch : d) {
        if (ch >= 'a' && ch <= 'f') ch = static_cast<char>(ch - 'a' + 'A');
        if (!((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F'))) return std::nullopt;
    }
    return d;
}

bool deadlock() { return db::FILEERRORCODE() == db::kDeadlock; }

// The cards: a deadlock fails at once; any other error asks (standard warning 25).
template <class R>
bool insert_card(db::Table<R>& t, const char* table) {
    for (;;) {
        if (t.add_identity()) {
            // A success after Retry must not leave the earlier failure in the error state.
            msg::clear_error_state();
            return true;
        }
        msg::error_state().file = table;  // the failed insert's error is already there
        // Without an active transaction a repeated insert would stand outside the caller's
        // rollback, so the user is not asked.
        if (deadlock() || !db::transactions().active()) return false;
        if (msg::STANDARDWARNING(25, table) != msg::RETRY) return false;
    }
}

// Rows numbered by the caller: three tries (a deadlock counts as the third), then
// standard warning 25; Retry starts a new count.
template <class F>
bool insert_counted(F&& try_once) {
    for (;;) {
        for (int tries = 0; tries < 3;) {
            const int r = try_once();  // 1 done, 0 failed, -1 failed for good
            if (r == 1) return true;
            if (r < 0 || !db::transactions().active()) return false;
            tries = deadlock() ? 3 : tries + 1;
        }
        if (msg::STANDARDWARNING(25) != msg::RETRY) return false;
    }
}

// Needs an active transaction: a required step that fails returns false and leaves the undoing to
// the caller's rollback.
bool create_administrator(const std::string& digest) {
    const LONG firma = shared::Grupa_konfiguracji::read([](const shared::Grupa_konfiguracji& g) { return g.FirmaId; });
    auto& sta = db::thread_table<dict::StaKartyRec>();
    auto& ope = db::thread_table<dict::OpeKartyRec>();

    sta.clear();
    sta.rec.Sta_Nazwa = "_Administrator";
    // Looks for the workstation by name, so a card that is already there is reused for the
    // operator. The configuration and the profile link are added just for a new card.
    if (!sta.get(1)) {
        // Not found is the one outcome that allows an insert; after another read error the card
        // might exist and would be doubled.
        if (db::ERRORCODE() != db::kErrNotFound && db::ERRORCODE() != db::kErrNoRecord) return false;
        sta.clear();
        sta.rec.Sta_GIDTyp = shared::gid::kWorkstationCard;
        sta.rec.Sta_GIDFirma = firma;
        sta.rec.Sta_Nazwa = "_Administrator";
        sta.rec.Sta_TS = time::TIMESTAMP();
        if (!insert_card(sta, "StaKarty")) return false;
        // The number in this GID comes from the insert above, so it cannot be built earlier.
        const shared::TGID sgid{sta.rec.Sta_GIDTyp, sta.rec.Sta_GIDFirma, sta.rec.Sta_GIDNumer, sta.rec.Sta_GIDLp};
        neighbours().add_config_to_workstation(sgid);

        // The point-of-sale profile; without one no link is made.
        db::Lease c;
        // Stays 0 when there is no connection, the statement fails or no row matches, and the link
        // step is then skipped.
        std::int64_t dab = 0;
        if (c) {
            db::Statement* st = c->prepare(
                "SELECT DAB_ID FROM YEB.DaneBinarne JOIN YEB.Slowniki ON SLW_ID = DAB_TypId WHERE DAB_Nazwa = ? "
                "AND DAB_TypId = (SELECT SLW_ID FROM YEB.Slowniki WHERE SLW_Kategoria = ? AND SLW_WartoscS = ? "
                "ORDER BY SLW_ID LIMIT 1)");
            if (st) {
                db::Param p[] = {"QZ_POS_2019", "Typy załączników", "Profile POS"};
                if (st->execute(p) && st->next_row()) dab = st->get_int(0);
                st->reset();
            }
        }
        if (dab != 0) {
            auto& dao = db::thread_table<dict::DaneObiektyRec>();
            dao.clear();
            dao.rec.DAO_DABId = static_cast<std::int32_t>(dab);
            dao.rec.DAO_ObiTyp = shared::gid::kWorkstationCard;
            dao.rec.DAO_ObiNumer = sta.rec.Sta_GIDNumer;
            dao.rec.DAO_ObiLp = sta.rec.Sta_GIDLp;
            if (!dao.get(0)) {
                // The fields are set again so that the insert does not depend on what the failed
                // lookup left in the buffer.
                dao.rec.DAO_DABId = static_cast<std::int32_t>(dab);
                dao.rec.DAO_ObiTyp = shared::gid::kWorkstationCard;
                dao.rec.DAO_ObiNumer = sta.rec.Sta_GIDNumer;
                dao.rec.DAO_ObiLp = sta.rec.Sta_GIDLp;
                dao.rec.DAO_Przelacznik1 = dao.rec.DAO_Przelacznik2 = dao.rec.DAO_Przelacznik3 =
                    dao.rec.DAO_Przelacznik4 = 1;
                dao.add();  // a failed link is not reported; the bootstrap goes on
                // A failed link is tolerated while the transaction lives; once it is gone, the
                // inserts below would run outside it.
                if (!db::transactions().active()) return false;
            }
        }
    }

    ope.clear();
    // Refers to the thread's buffer, not to a copy: after insert_card the lambdas below read the
    // new Ope_GIDNumer through it, so the buffer must stay untouched until they are done.
    auto& o = ope.rec;
    o.Ope_GIDTyp = shared::gid::kOperatorCard;
    o.Ope_GIDFirma = firma;
    o.Ope_StaTyp = sta.rec.Sta_GIDTyp;
    o.Ope_StaFirma = sta.rec.Sta_GIDFirma;
    o.Ope_StaNumer = sta.rec.Sta_GIDNumer;
    o.Ope_StaLp = sta.rec.Sta_GIDLp;
    o.Ope_Ident = "ADMIN";
    o.Ope_Nazwisko = "Administrator systemu";
    o.Ope_Administrator = 1;
    o.Ope_Zablokowane = 0;
    // One upper and one lower case letter, for example "Kd". Zakoduj_haslo below takes the same
    // key, so it must be set before that call.
    o.Ope_Klucz = {random_letter(true), random_letter(false)};
    std::string db_password;
    for (int i = 0; i < 8; ++i) db_password += random_letter(random_bit());
    try {
        o.Ope_HasloBazy = os::to_hex(store::protect(os::as_bytes(db_password)), true);
    } catch (const std::exception& e) {
        // Without the protection key nothing of the database password is kept.
        o.Ope_HasloBazy.clear();
        log::system_log(log::kWarning, std::string(kProcedure) + ": " + e.what());
    }
    // Stored as it comes, because valid_digest has already checked it and put it in upper case.
    o.Ope_Haslo = digest;
    o.Ope_DataHasla = time::TODAY();
    o.Ope_UstLong = 128;
    o.Ope_UstDec15 = 0;
    o.Ope_UstDec5a = 100;
    o.Ope_UstDec5b = 100;
    o.Ope_UstByte4 = 1;
    o.Ope_UstByte7 = 0;
    {
        std::string encoded = ext::Zakoduj_haslo(12, db_password, 3, o.Ope_Klucz);
        AddSQLUser("ADMIN", encoded, "");
        os::wipe(encoded);
    }
    os::wipe(db_password);
    if (!insert_card(ope, "OpeKarty")) return false;

    auto& frs = db::thread_table<dict::FrmStrukturaRec>();
    // The row gets MAX(FrS_Id) + 1: a highest id of 41 gives 42, and an empty table, where MAX is
    // null, gives 1. The maximum is read again on each try, so an id taken by another session
    // meanwhile is not offered twice.
    const bool frs_ok = insert_counted([&]() -> int {
        db::Lease c;
        if (!c) return -1;
        // The lock comes before the read, so that no other session can take the same number in
        // between. An empty lock text means that the dialect has none to run; a failed lock uses
        // up one try.
        if (const std::string lock = c->dialect().lock_table("YEB.FrmStruktura"); !lock.empty() && !c->exec(lock))
            return 0;
        db::Statement* st = c->prepare("SELECT MAX(FrS_Id) FROM YEB.FrmStruktura");
        if (!st) return -1;
        std::int64_t max = 0;
        const bool read = st->execute({}) && st->next_row();
        if (read && !st->is_null(0)) max = st->get_int(0);
        st->reset();
        if (!read) return -1;
        frs.clear();
        frs.rec.FrS_Id = static_cast<std::int32_t>(max + 1);
        frs.rec.FrS_GIDTyp = o.Ope_GIDTyp;
        frs.rec.FrS_GIDFirma = o.Ope_GIDFirma;
        frs.rec.FrS_GIDNumer = o.Ope_GIDNumer;
        frs.rec.FrS_GIDLp = o.Ope_GIDLp;
        // These four fields are the parent GID that centre_from in centre_context.cpp follows
        // upwards, so they decide which centre the operator is found under.
        frs.rec.FrS_GrOTyp = -4272;
        frs.rec.FrS_GrOFirma = firma;
        frs.rec.FrS_GrONumer = 1;
        frs.rec.FrS_GrOLp = 0;
        frs.rec.FrS_Typ = -1;
        frs.rec.FrS_Kod = o.Ope_Ident;
        frs.rec.FrS_Nazwa = o.Ope_Nazwisko;
        return frs.add() ? 1 : 0;
    });
    if (!frs_ok) return false;

    auto& kap = db::thread_table<dict::KntAplikacjeRec>();
    // The number comes from add_identity here, yet insert_counted is still used for its repeated
    // tries. Its result is the result of the whole creation.
    return insert_counted([&]() -> int {
        kap.clear();
        kap.rec.KAp_KntTyp = shared::gid::kContractorGroup;
        kap.rec.KAp_KntFirma = 0;
        kap.rec.KAp_KntNumer = o.Ope_GIDNumer;
        kap.rec.KAp_OpeNumer = o.Ope_GIDNumer;
        kap.rec.KAp_AplTyp = shared::gid::kWarehouse;
        kap.rec.KAp_AplFirma = firma;
        return kap.add_identity() ? 1 : 0;
    });
}

}  // namespace

// True means that an administrator was found, promoted or created; false covers refusals and
// failures alike.
bool sprawdz_czy_sa_administratorzy(const std::optional<std::string>& first_password_digest) {
    frame::ProcedureFrame f(kProcedure);
    if (!f) return false;
    if (!db::open_tables<dict::DaneObiektyRec, dict::FrmStrukturaRec, dict::KntAplikacjeRec, dict::OpeKartyRec,
                         dict::PrcKartyRec, dict::StaKartyRec>())
        return false;

    auto& ope = db::thread_table<dict::OpeKartyRec>();
    // The view moves through the thread's shared operator buffer, so its content is kept and put
    // back once first() has settled the answer.
    const dict::OpeKartyRec saved = ope.save_buffer();
    {
        db::View<dict::OpeKartyRec> v(ope);
        // The operator with this Ident does not count: a database where it is the sole
        // administrator still goes on to ADMIN.
        if (!v.set_filter("Ope_Administrator = 1 AND Ope_Ident <> ?", {std::string("ZEVEvedo")}) || !v.open())
            return false;
        const bool any = v.first();
        // Tells an empty result from a failed read. After a failure it is unknown whether an
        // administrator exists, so none is created.
        const bool failed = !any && db::ERRORCODE() != db::kErrNone && db::ERRORCODE() != db::kErrNoRecord;
        if (any || failed) {
            ope.restore_buffer(saved);
            return any;
        }
    }

    ope.clear();
    ope.rec.Ope_Ident = "ADMIN";
    if (ope.get(1)) {
        // An existing ADMIN card just receives the flag; its password and its lock stay as they
        // are, and no digest is needed.
        ope.rec.Ope_Administrator = 1;
        return ope.put();
    }
    if (db::ERRORCODE() != db::kErrNotFound && db::ERRORCODE() != db::kErrNoRecord) return false;

    std::optional<std::string> digest;
    // A digest from the caller rules out the registry, even when it is malformed; creation is then
    // refused.
    if (first_password_digest) digest = valid_digest(*first_password_digest);
    else
        digest = valid_digest(store::GETFROMREGISTRY(kInstallKey, kFirstAdminDigestValue, store::HKEY_LOCAL_MACHINE));
    // Checked before the transaction starts, so a refusal has nothing to undo.
    if (!digest) {
        const char* why =
            "Instalacja nie podaje pierwszego hasła administratora: operator ADMIN nie zostanie utworzony z pustym "
            "hasłem.";
        log::system_log(log::kError, std::string(kProcedure) + ": " + why);
        msg::YEBERR(1002, kProcedure, why, "");
        return false;
    }

    auto& tm = db::transactions();
    if (!tm.start(kProcedure)) {
        msg::STANDARDWARNING(34, "OpeKarty");
        return false;
    }
    // One transaction: a half-done bootstrap must not leave an administrator without a centre.
    if (!create_administrator(*digest)) {
        tm.rollback();
        return false;
    }
    return tm.commit();
}

void sprawdz_czy_sa_administratorzy() { sprawdz_czy_sa_administratorzy(std::nullopt); }

}  // namespace yeb::login
