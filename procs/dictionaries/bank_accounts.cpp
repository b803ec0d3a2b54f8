/*
 * Chooses an account number for a register and contractor and formats it for print. The registers
 * sit in a process-wide list behind a mutex and must be set beforehand, as an unknown series gives
 * an empty text. Virtual numbers are requested through SQL, and their algorithm exists twice: as
 * PL/pgSQL text and as C++ that the SQLite variant calls. A change to one has to be made in the
 * other, or the two databases would give different accounts.
 */
#include "procs/dictionaries/bank_accounts.hpp"

#include <algorithm>
#include <mutex>
#include <variant>

#include "platform/db/server_functions.hpp"
#include "platform/db/sql.hpp"
#include "platform/text/fixed.hpp"
#include "procs/exports.hpp"
#include "shared/gid_kinds.hpp"

namespace yeb::dictionaries {

namespace {

std::mutex& registers_mutex() {
    static std::mutex m;
    return m;
}
// Touch this list only while holding registers_mutex().
std::vector<RejestrBankowyEntry>& registers() {
    static std::vector<RejestrBankowyEntry> q;
    return q;
}

// The entry is copied out under the lock, so the caller can go on using it after the list is
// replaced. Trailing blanks are clipped from the stored series only; the caller clips its own.
bool find_register(std::string_view series, RejestrBankowyEntry& out) {
    std::lock_guard l(registers_mutex());
    for (const auto& r : registers())
        if (text::clip(r.Seria) == series) return out = r, true;
    return false;
}

std::string digits_of(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

// The letters of a country code as the two-digit numbers of the account check (A = 10).
bool country_digits(std::string_view country, std::string& out) {
    // Either letter case is accepted: "PL" and "pl" both append "2521". After a false answer the
    // output may already hold one letter's digits and must be dropped.
    if (country.size() != 2) return false;
    for (char c : country) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (c < 'A' || c > 'Z') return false;
        out += std::to_string(c - 'A' + 10);
    }
    return true;
}

// Unlike digits_of, this keeps letters, so a country code in front of a number survives.
std::string without_separators(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != '-' && c != ' ') out += c;
    return out;
}

constexpr std::size_t kBbanDigits = 24;

// Mirrors virtual_account_number step by step: ascii minus 55 turns A into 10, and the remainder
// is carried digit by digit because the full number would not fit an integer.
constexpr const char* kPlpgsql = R"sql(
CREATE OR REPLACE FUNCTION yeb.WirtualnyNumerRachunku(baza text, prefiks text, kontrahent integer,
                                                      kraj text DEFAULT 'PL') RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  b text := regexp_replace(coalesce(baza, '') COLLATE "C", '[^0-9]', '', 'g')
         || regexp_replace(coalesce(prefiks, '') COLLATE "C", '[^0-9]', '', 'g');
  n text := kontrahent::text;
  k text := upper(coalesce(kraj, '')) COLLATE "C";
  bban text;
  s text;
  r int := 0;
BEGIN
  IF b = '' OR kontrahent IS NULL OR kontrahent < 0 OR length(b) + length(n) > 24 THEN RETURN ''; END IF;
  IF k !~ '^[A-Z]{2}$' THEN RETURN ''; END IF;
  bban := b || lpad(n, 24 - length(b), '0');
  s := bban || (ascii(substr(k, 1, 1)) - 55)::text || (ascii(substr(k, 2, 1)) - 55)::text || '00';
  FOR i IN 1..length(s) LOOP
    r := (r * 10 + substr(s, i, 1)::int) % 97;
  END LOOP;
  RETURN lpad((98 - r)::text, 2, '0') || bban;
END $$)sql";

// The flag exists so that its initializer runs at program start and registers the function before
// a query can call it.
const bool g_defined = [] {
    db::ServerFunction f;
    f.name = "WirtualnyNumerRachunku";
    f.arity = -1;  // the fourth argument may be left out
    f.plpgsql = kPlpgsql;
    f.sqlite = [](std::span<const db::Value> a) -> db::Value {
        if (a.size() < 3 || a.size() > 4)
            throw db::ServerError("WirtualnyNumerRachunku: three or four arguments expected");
        // A null contractor gives an empty text, as in the PL/pgSQL form.
        if (std::holds_alternative<std::monostate>(a[2])) return std::string();
        const std::int64_t n = db::value_integer(a[2]);
        return virtual_account_number(db::value_text(a[0]), db::value_text(a[1]), n,
                                      a.size() == 4 ? db::value_text(a[3]) : std::string("PL"));
    };
    db::define_server_function(std::move(f));
    return true;
}();

}  // namespace

void set_bank_registers(std::vector<RejestrBankowyEntry> q) {
    std::lock_guard l(registers_mutex());
    registers() = std::move(q);
}

// Expects digits only in bban. The remainder stays below 97, so the sum cannot overflow however
// long the text is. For bban "1" and PL the text is "1252100", the remainder 24 and the answer
// "74"; results under 10 get a leading zero.
std::string account_check_digits(std::string_view bban, std::string_view country) {
    std::string s(bban);
    if (!country_digits(country, s)) return {};
    s += "00";
    int r = 0;
    for (char c : s) r = (r * 10 + (c - '0')) % 97;
    const int check = 98 - r;
    return (check < 10 ? "0" : "") + std::to_string(check);
}

std::string virtual_account_number(std::string_view base, std::string_view prefix, std::int64_t contractor,
                                   std::string_view country) {
    const std::string b = digits_of(base) + digits_of(prefix);
    const std::string n = std::to_string(contractor);
    // The length test also protects the subtraction below, which is unsigned. Base "1020", prefix
    // "55" and contractor 123 leave room for 15 zeros between "102055" and "123".
    if (b.empty() || contractor < 0 || b.size() + n.size() > kBbanDigits) return {};
    const std::string bban = b + std::string(kBbanDigits - b.size() - n.size(), '0') + n;
    const std::string check = account_check_digits(bban, country);
    return check.empty() ? std::string() : check + bban;
}

std::string group_account_digits(std::string_view number) {
    std::string bare = without_separators(number);
    // Padding to 26 characters keeps every substr start inside the text, which would otherwise
    // throw; an empty number comes out as 32 blanks.
    bare.resize(std::max<std::size_t>(bare.size(), 26), ' ');
    std::string out = bare.substr(0, 2);
    for (std::size_t g = 0; g < 6; ++g) out += " " + bare.substr(2 + g * 4, 4);
    return out;
}

std::string NumerRachunku(std::string series, LONG contractor, BYTE own, CString* digits) {
    // Cleared before any return, so digits holds something only when a virtual number was made and
    // grouped.
    if (digits != nullptr) digits->clear();
    RejestrBankowyEntry reg;
    if (!find_register(text::clip(series), reg)) return {};
    // own = 1 forces the register's own account even when it is set to print the contractor's.
    if (reg.RachunekKontrahenta == 0 || own == 1) {
        if (reg.Grupuj == 0) return reg.NrRachunku;
        return group_account_digits(reg.NrRachunku);
    }
    std::string number;
    // Several registers may share a series; the one with the lowest Kar_GIDNumer decides. When the
    // contractor has no account there, number stays empty and the virtual one is made.
    db::EXECSQL_STRING(
        "SELECT KRj_NrRachunku FROM YEB.KntRejestr WHERE KRj_CzasArchiwizacji = 0 AND KRj_ObiNumer = ? "
        "AND KRj_ObiTyp = ? AND KRj_NrRachunku <> '' AND KRj_TypRejestru = 1 AND KRj_KarNumer = "
        "(SELECT MIN(Kar_GIDNumer) FROM YEB.Rejestry WHERE Kar_IdentKontr = 1 AND Kar_Seria = ?) "
        "ORDER BY KRj_Id",
        number, {contractor, static_cast<std::int32_t>(shared::gid::kContractorCard), std::string(text::clip(series))});
    bool is_virtual = false;
    if (number.empty()) {
        // The long text is the base and the short text the prefix; with the country left out, PL
        // applies.
        db::EXECSQL_STRING("SELECT YEB.WirtualnyNumerRachunku(?, ?, ?)", number,
                           {std::string(text::clip(reg.TekstDlugi)), reg.TekstKrotki, contractor});
        is_virtual = true;
    }
    if (reg.Grupuj == 0) return number;
    const std::string grouped = group_account_digits(number);
    if (is_virtual && digits != nullptr) {
        *digits = CString(std::string(text::clip(without_separators(number))));
    }
    return grouped;
}

}  // namespace yeb::dictionaries

YEB_PROC_EXPORT_PLAIN("NumerRachunku", "SBLUCPSC", yeb::dictionaries::NumerRachunku)
