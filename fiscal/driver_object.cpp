// The driver-object back-end: the `DF` family, each wrapping one method of the driver
// object, with the three lifetimes of the object (session, borrowed slot, private).
#include "fiscal/driver_object.hpp"

#include "fiscal/exports.hpp"
#include "fiscal/fiscal.hpp"
#include "fiscal/messages.hpp"
#include "fiscal/state.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/polish.hpp"
#include "shared/configuration_group.hpp"

#include <tuple>

namespace yeb::fis {

namespace object {

// A caller tests the instance, not the code. Only a COM failure is reported to the user here; an
// empty instance without one just answers 101.
Created create() {
    Created c;
    c.instance = com::CCCREATEINSTANCE(kDriverProgId, fiscal_driver::kInterface);
    if (c.instance) return c;
    if (com::CCFAILED()) {
        report_com_failure();
        c.code = 100;
    } else {
        c.code = 101;
    }
    return c;
}

std::optional<com::Variant> call(com::Instance& o, std::string_view method,
                                 std::initializer_list<com::Variant> args) {
    com::Variant v = o.call(method, args);
    // The failure is not part of the returned value, so it is asked for straight after the call.
    // Callers then need only test the optional.
    if (com::CCCATCH(0)) {
        report_com_failure();
        return std::nullopt;
    }
    return v;
}

bool put(com::Instance& o, std::string_view property, com::Variant value) {
    o.put(property, std::move(value));
    if (com::CCFAILED()) {
        report_com_failure();
        return false;
    }
    return true;
}

void release(com::Instance& o) {
    if (o) o.release();
}

}  // namespace object

namespace {

BYTE byte_of(const com::Variant& v) { return static_cast<BYTE>(v.as_integer()); }

// A session-object call: `missing` without a session object, `com_error` after a COM
// failure, else the method's answer.
BYTE session_call(BYTE missing, BYTE com_error, std::string_view method,
                  std::initializer_list<com::Variant> args) {
    // The object is used in place and not released, even after a failure, since the next line,
    // payment or close of the same receipt goes through it.
    com::Instance& o = state().ObiektSesji;
    if (!o) return missing;
    auto v = object::call(o, method, args);
    return v ? byte_of(*v) : com_error;
}

// A private-object call: 100/101 when no object, `com_error` after a COM failure.
BYTE private_call(BYTE com_error, std::string_view method, std::initializer_list<com::Variant> args = {}) {
    // The object lives for this one call. It is released before the answer is looked at, so a
    // failed call does not leave it behind.
    auto c = object::create();
    if (!c.instance) return c.code;
    auto v = object::call(c.instance, method, args);
    object::release(c.instance);
    return v ? byte_of(*v) : com_error;
}

}  // namespace

namespace object {

// The session object when a receipt has one (kept), else an object of the call's own.
// The session's object is never released here: the receipt still needs it.
LONG last_number(std::string_view method) {
    // A failed call on the session's object answers -1 at once; no second object is tried.
    com::Instance& session = state().ObiektSesji;
    if (session) {
        auto v = object::call(session, method);
        return v ? static_cast<LONG>(v->as_integer()) : -1;
    }
    auto c = object::create();
    if (!c.instance) return -1;
    auto v = object::call(c.instance, method);
    object::release(c.instance);
    return v ? static_cast<LONG>(v->as_integer()) : -1;
}

// Unlike last_number, this creates its own object even while a receipt is open, and a failure
// gives an empty text with no code.
std::string unique_number() {
    auto c = object::create();
    if (!c.instance) return {};
    auto v = object::call(c.instance, "ZwrocNrUnikatowyDrukarki");
    object::release(c.instance);
    return v ? text::cut(v->as_string(), 30) : std::string();
}

}  // namespace object

namespace {

// Reads leading digits and stops at the first other character, so "12.7" gives 12 and "abc" gives
// 0. Larger values are held at 2147483647 on each step, which also keeps the multiplication by ten
// from overflowing on a long run of digits.
long long whole_number(std::string_view text) {
    std::string_view t = text::clip(text);
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    long long v = 0;
    bool neg = false;
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) neg = t[i++] == '-';
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
        v = v * 10 + (t[i] - '0');
        if (v > 0x7fffffffLL) v = 0x7fffffffLL;
    }
    return neg ? -v : v;
}

}  // namespace

// Starts a receipt on the session's object, which must already be there: nothing is created here,
// and without it the answer is 101.
BYTE DFNOWYPARAGON(const std::string& text, std::optional<std::string> id) {
    auto lock = lock_state();
    std::string kept_text = text::cut(text, 59);
    std::string kept_id = text::pad(id.value_or(std::string()), 21);
    com::Instance& o = state().ObiektSesji;
    if (!o) return 101;
    // The three settings are taken out in one read, so the driver is called after the read has
    // ended and all three come from the same moment.
    auto group = shared::Grupa_konfiguracji::read([](const shared::Grupa_konfiguracji& g) {
        return std::tuple(g.OperatorNaDrukarce.str(), g.TekstNaParagonie, g.IdentyfikatorNaParagonie);
    });
    // A refused operator does not stop the receipt.
    object::put(o, "Operator", std::get<0>(group));
    if (std::get<1>(group) == 0) kept_text.clear();
    // A switched-off identifier is still sent as 21 blanks, the same width as a real one, whereas
    // a switched-off text is sent empty.
    if (std::get<2>(group) == 0) kept_id = std::string(21, ' ');
    auto v = object::call(o, "NowyParagon", {kept_text, kept_id});
    return v ? byte_of(*v) : 102;
}

BYTE DFDODAJPOZYCJE(const std::string& name, const std::string& quantity, const std::string& unit,
                    const std::string& price, const std::string& vat, const std::string& value,
                    std::optional<std::string> discount) {
    auto lock = lock_state();
    bool allowed = shared::Grupa_konfiguracji::read(
        [](const shared::Grupa_konfiguracji& g) { return g.RabatyNaDrukarce != 0; });
    // A discount that the settings forbid does not refuse the line: it is replaced by "0", exactly
    // as if none had been given. The method therefore gets seven arguments in every case, the last
    // padded to 30.
    std::string sent = discount && allowed ? std::string(text::clip(*discount)) : std::string("0");
    return session_call(111, 112, "DodajPozycjeParagonu",
                        {name, quantity, unit, price, vat, value, text::pad(sent, 30)});
}

// A COM failure here gets a code of its own (144), so that it is never taken as accepted.
BYTE DFDODAJPLATNOSC(const std::string& printer_form, const std::string& amount, const std::string& form) {
    auto lock = lock_state();
    return session_call(143, 144, "DodajPlatnosc", {printer_form, amount, form});
}

BYTE DFZAMKNIJPARAGON(const std::string& total) {
    auto lock = lock_state();
    return session_call(121, 122, "ZamknijParagon", {total});
}

BYTE DFZWROCKAUCJE(const std::string& number1, const std::string& number2, const std::string& amount) {
    auto lock = lock_state();
    return session_call(131, 142, "ZwrocKaucje", {whole_number(number1), whole_number(number2), amount});
}

BYTE DFDODAJKAUCJE(const std::string& number1, const std::string& number2, const std::string& amount) {
    auto lock = lock_state();
    // The two numbers go to the object as integers and the amount stays text, so a number that
    // does not start with digits arrives as 0.
    return session_call(141, 142, "DodajKaucje", {whole_number(number1), whole_number(number2), amount});
}

void DFANULUJPARAGON() {
    auto lock = lock_state();
    // This is a reference to the session slot itself. With no receipt object there, a new one is
    // placed in the slot for the cancellation, and either way the release below acts on the slot,
    // whether or not the printer accepted the cancellation.
    com::Instance& o = state().ObiektSesji;
    if (!o) o = object::create().instance;
    if (!o) return;
    object::call(o, "AnulujParagon");
    object::release(o);
}

LONG DFPOBIERZNUMEROSTATNIEGOPARAGONU() {
    auto lock = lock_state();
    // Asks the back-end in force and not the driver object directly, so the answer follows the way
    // of driving the printer that the user set up.
    return backend().last_number("PobierzNumerOstatniegoParagonu");
}

LONG DFPOBIERZNUMEROSTATNIEJFAKTURY() {
    auto lock = lock_state();
    return backend().last_number("PobierzNumerOstatniejFaktury");
}

LONG DFPOBIERZNUMEROSTATNIEGORAPORTUDOBOWEGO() {
    auto lock = lock_state();
    return backend().last_number("PobierzNumerOstatniegoRaportuDoboweg");
}

BYTE DFZALOGUJ(CString& station, CString& op) {
    auto lock = lock_state();
    auto c = object::create();
    if (!c.instance) return c.code;
    BYTE answer = 0;
    // The station, the operator and the login go in this order on one object, and the first
    // failure skips the rest, so 102, 103 and 104 tell which step broke. Here a refused operator
    // stops the work, unlike in DFNOWYPARAGON.
    if (!object::put(c.instance, "Stanowisko", std::string(station))) {
        answer = 102;
    } else if (!object::put(c.instance, "Operator", std::string(op))) {
        answer = 103;
    } else {
        auto v = object::call(c.instance, "ZalogujKasjera");
        answer = v ? byte_of(*v) : 104;
    }
    object::release(c.instance);
    return answer;
}

BYTE DFSPRAWDZDRUKARKE() {
    auto lock = lock_state();
    return private_call(102, "TestReady");
}

BYTE DFWYKONAJRAPORTDOBOWY() {
    auto lock = lock_state();
    return private_call(102, "WykonajRaportDobowy");
}

BYTE DFWYKONAJRAPORTOKRESOWY(const std::string& from, const std::string& to) {
    auto lock = lock_state();
    return private_call(102, "WykonajRaportOkresowy", {from, to});
}

void DFOTWORZSZUFLADE() {
    auto lock = lock_state();
    // The answer is dropped, so the 0 given for a COM failure reaches nobody; the user still hears
    // of the failure from the call itself.
    private_call(0, "OtworzSzuflade");
}

std::string DFZWROCNRUNIKATOWYDRUKARKI() {
    auto lock = lock_state();
    return backend().unique_number();
}

BYTE DFPOBIERZKOLEJKESTEROWNIKOW(G_QTSTEROWNIKIDF& queue, BYTE with_terminals) {
    auto lock = lock_state();
    // Cleared before anything can fail, so a caller that gets an error code finds no rows left
    // from an earlier call.
    queue.rows.clear();
    auto c = object::create();
    if (!c.instance) return c.code;
    // After a COM failure the text received (empty) is used all the same.
    auto v = object::call(c.instance, "ZwrocObslugiwaneSterowniki");
    object::release(c.instance);
    std::string list = v ? text::cut(v->as_string(), 9999) : std::string();
    if (text::clip(list).empty()) return 0;
    std::size_t start = 0;
    // Walks the pieces between semicolons. For "A~B;C~D" the first piece ends at 3 and the next
    // starts at 4; the last ends at the length, 7, and sets the start to 8, which stops the loop.
    // A closing semicolon yields one empty piece, skipped below.
    while (start <= list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        std::string piece = text::cut(std::string_view(list).substr(start, end - start), 99);
        start = end + 1;
        std::size_t tilde = piece.find('~');
        if (piece.empty() || tilde == std::string::npos) continue;
        G_QTSTEROWNIKIDF::Entry e;
        // Only the first tilde divides the piece, so "A~B~C" gives "A" and the display name "B~C".
        e.Sterownik = text::string_value(piece.substr(0, tilde), 100);
        e.NazwaWyswietlana = text::string_value(piece.substr(tilde + 1), 100);
        // The test looks at the driver's own name, not the displayed one, and in upper case, so
        // "Terminal" is left out too.
        if (with_terminals == 0 && text::upper(e.Sterownik).find("TERMINAL") != std::string::npos) continue;
        queue.rows.push_back(std::move(e));
    }
    return 0;
}

}  // namespace yeb::fis

// The part after the @ follows the parameters: nothing after the F for none, SB for each text, O
// before an optional one. Keep it in step with the function when a signature changes.
YEB_FIS_EXPORT("DFNOWYPARAGON@FSBOSB", yeb::fis::DFNOWYPARAGON)
YEB_FIS_EXPORT("DFDODAJPOZYCJE@FSBSBSBSBSBSBOSB", yeb::fis::DFDODAJPOZYCJE)
YEB_FIS_EXPORT("DFDODAJPLATNOSC@FSBSBSB", yeb::fis::DFDODAJPLATNOSC)
YEB_FIS_EXPORT("DFZAMKNIJPARAGON@FSB", yeb::fis::DFZAMKNIJPARAGON)
YEB_FIS_EXPORT("DFZWROCKAUCJE@FSBSBSB", yeb::fis::DFZWROCKAUCJE)
YEB_FIS_EXPORT("DFDODAJKAUCJE@FSBSBSB", yeb::fis::DFDODAJKAUCJE)
YEB_FIS_EXPORT("DFANULUJPARAGON@F", yeb::fis::DFANULUJPARAGON)
YEB_FIS_EXPORT("DFPOBIERZNUMEROSTATNIEGOPARAGONU@F", yeb::fis::DFPOBIERZNUMEROSTATNIEGOPARAGONU)
YEB_FIS_EXPORT("DFPOBIERZNUMEROSTATNIEJFAKTURY@F", yeb::fis::DFPOBIERZNUMEROSTATNIEJFAKTURY)
YEB_FIS_EXPORT("DFPOBIERZNUMEROSTATNIEGORAPORTUDOBOWEGO@F",
               yeb::fis::DFPOBIERZNUMEROSTATNIEGORAPORTUDOBOWEGO)
YEB_FIS_EXPORT("DFZALOGUJ@FRSCRSC", yeb::fis::DFZALOGUJ)
YEB_FIS_EXPORT("DFSPRAWDZDRUKARKE@F", yeb::fis::DFSPRAWDZDRUKARKE)
YEB_FIS_EXPORT("DFWYKONAJRAPORTDOBOWY@F", yeb::fis::DFWYKONAJRAPORTDOBOWY)
YEB_FIS_EXPORT("DFWYKONAJRAPORTOKRESOWY@FSBSB", yeb::fis::DFWYKONAJRAPORTOKRESOWY)
YEB_FIS_EXPORT("DFOTWORZSZUFLADE@F", yeb::fis::DFOTWORZSZUFLADE)
YEB_FIS_EXPORT("DFZWROCNRUNIKATOWYDRUKARKI@F", yeb::fis::DFZWROCNRUNIKATOWYDRUKARKI)
YEB_FIS_EXPORT("DFPOBIERZKOLEJKESTEROWNIKOW@F16G_QTSTEROWNIKIDFUC",
               yeb::fis::DFPOBIERZKOLEJKESTEROWNIKOW)
