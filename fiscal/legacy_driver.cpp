/*
 * Turns C++ arguments into calls of the driver library and brings back its one-byte answer. An FP_
 * function lays its texts out in FixedText buffers and passes widths and addresses to invoke,
 * which loads the library from the path in the shared state, binds the entry point by name and
 * calls it. FP_REPORTASK goes through the same steps by hand, because its result comes back
 * through a buffer. A failure to load or bind is reported on the way and ends as an empty Answer
 * or false, so it cannot be mistaken for a code of the driver.
 */
#include "fiscal/legacy_driver.hpp"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "fiscal/messages.hpp"
#include "fiscal/state.hpp"
#include "platform/text/cp1250.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/utf8.hpp"
#include "shared/fiscal_driver.hpp"

namespace yeb::fis::legacy {

using namespace fiscal_driver;  // the entry points' prototypes and widths

namespace {

// One text at its fixed width, never longer than the driver was told.
class FixedText {
public:
    // With width 5 the buffer has 6 bytes and takes 4 characters: "żółty" becomes "żółt", four
    // bytes in windows-1250 though seven in UTF-8. A width of 0 or less leaves a single NUL byte.
    FixedText(std::string_view utf8, SHORT width)
        : width_(width), buf_(static_cast<std::size_t>(width > 0 ? width : 0) + 1, '\0') {
        std::size_t room = width > 1 ? static_cast<std::size_t>(width - 1) : 0;
        std::size_t n = 0;
        for (std::size_t pos = 0; pos < utf8.size() && n < room; ++n) {
            int b = text::cp1250_byte(text::next_char(utf8, pos));
            // A character that windows-1250 lacks still takes one place, as a question mark, so
            // the text keeps its length.
            buf_[n] = static_cast<char>(b < 0 ? '?' : b);
        }
    }
    SHORT width() const { return width_; }
    const char* data() const { return buf_.data(); }

private:
    SHORT width_;
    std::vector<char> buf_;
};

std::string driver_path() { return text::cut(text::clip(state().SciezkaSterownika), 259); }

// The library for one call, or the call not reached (reported).
std::optional<os::Library> open_for_call(const std::string& path) {
    auto lib = load(path);
    if (!lib) deliver(1021, nullptr, path);
    return lib;
}

template <class F, class... A>
Answer invoke(const char* name, A... args) {
    std::string path = driver_path();
    // lib has to outlive the call at the end, since fn points into the loaded library. Addresses
    // among the arguments belong to the caller's buffers, which live until this returns.
    auto lib = open_for_call(path);
    if (!lib) return std::nullopt;
    std::string entry = text::cut(name, 128);
    F* fn = lib->bind<F>(entry.c_str());
    if (fn == nullptr) {
        deliver(1022, nullptr, entry, path);
        return std::nullopt;
    }
    return fn(args...);
}

}  // namespace

std::optional<os::Library> load(std::string_view path) { return os::Library::open_trusted(path); }

std::optional<os::Library> hold_for_session() { return load(driver_path()); }

Answer FP_GETSTATUS(ULONG& status) {
    // On a call that is not reached status keeps the caller's value, so it has to be set
    // beforehand, as LegacyBackend::initialise does.
    return invoke<FP_GETSTATUS_t>("FP_GETSTATUS", &status);
}

Answer FP_LOGIN(std::string_view station, std::string_view op) {
    FixedText s(station, kWStation), o(op, kWOperator);
    return invoke<FP_LOGIN_t>("FP_LOGIN", s.width(), s.data(), o.width(), o.data());
}

Answer FP_OPENRECEIPT(std::string_view t1, std::string_view t2, std::string_view t3) {
    FixedText a(t1, kWOpen), b(t2, kWOpen), c(t3, kWOpen);
    return invoke<FP_OPENRECEIPT_t>("FP_OPENRECEIPT", a.width(), a.data(), b.width(), b.data(),
                                    c.width(), c.data());
}

Answer FP_OPENRECEIPTNUM(std::string_view text) {
    FixedText t(text, kWOpenNum);
    return invoke<FP_OPENRECEIPTNUM_t>("FP_OPENRECEIPTNUM", t.width(), t.data());
}

Answer FP_ADDTORECEIPT(std::string_view name, std::string_view quantity, std::string_view unit,
                       std::string_view price, std::string_view vat, std::string_view value) {
    FixedText n(name, kWName), q(quantity, kWQuantity), u(unit, kWUnit), p(price, kWPrice),
        v(vat, kWVat), w(value, kWValue);
    return invoke<FP_ADDTORECEIPT_t>("FP_ADDTORECEIPT", n.width(), n.data(), q.width(), q.data(),
                                     u.width(), u.data(), p.width(), p.data(), v.width(), v.data(),
                                     w.width(), w.data());
}

Answer FP_ADDPAYMENT(SHORT form, std::string_view amount, std::string_view text) {
    FixedText a(amount, kWPayment), t(text, kWPaymentText);
    return invoke<FP_ADDPAYMENT_t>("FP_ADDPAYMENT", form, a.width(), a.data(), t.width(), t.data());
}

Answer FP_ADDPACK(SHORT number1, SHORT number2, std::string_view amount) {
    // Only the amount needs a buffer; the two numbers go by value.
    FixedText a(amount, kWPack);
    return invoke<FP_ADDPACK_t>("FP_ADDPACK", number1, number2, a.width(), a.data());
}

Answer FP_RETURNPACK(SHORT number1, SHORT number2, std::string_view amount) {
    FixedText a(amount, kWPack);
    return invoke<FP_RETURNPACK_t>("FP_RETURNPACK", number1, number2, a.width(), a.data());
}

Answer FP_CLOSERECEIPT(std::string_view total, std::string_view t1, std::string_view t2,
                       std::string_view t3) {
    FixedText t(total, kWTotal), a(t1, kWCloseText), b(t2, kWCloseText), c(t3, kWCloseText);
    return invoke<FP_CLOSERECEIPT_t>("FP_CLOSERECEIPT", t.width(), t.data(), a.width(), a.data(),
                                     b.width(), b.data(), c.width(), c.data());
}

Answer FP_CLOSERECEIPTEX(std::string_view total) {
    FixedText t(total, kWTotal);
    return invoke<FP_CLOSERECEIPTEX_t>("FP_CLOSERECEIPTEX", t.width(), t.data());
}

Answer FP_CANCELRECEIPT() {
    return invoke<FP_CANCELRECEIPT_t>("FP_CANCELRECEIPT");
}

Answer FP_DOREPORT(BYTE report, std::string_view from, std::string_view to) {
    // A daily report comes with empty dates; they still go out at full width, as zeroed buffers.
    FixedText f(from, kWDate), t(to, kWDate);
    return invoke<FP_DOREPORT_t>("FP_DOREPORT", report, f.width(), f.data(), t.width(), t.data());
}

bool FP_REPORTASK(BYTE report, std::string& name, BYTE& type) {
    // Cleared before anything can fail, so the caller does not see the name and type of a previous
    // report.
    name.clear();
    type = 0;
    std::string path = driver_path();
    auto lib = open_for_call(path);
    if (!lib) return false;
    auto* fn = lib->bind<FP_REPORTASK_t>("FP_REPORTASK");
    if (fn == nullptr) {
        deliver(1022, nullptr, "FP_REPORTASK", path);
        return false;
    }
    // One byte more than the driver is told, and the search below stops at the told width, so a
    // name that fills the whole field without a NUL is still read within the buffer.
    std::vector<char> out(static_cast<std::size_t>(kWReportName) + 1, '\0');
    BYTE t = 0;
    // No answer code is looked at here; an empty name is what ends the loop in
    // build_legacy_reports.
    fn(report, kWReportName, out.data(), &t);
    std::size_t n = 0;
    while (n < static_cast<std::size_t>(kWReportName) && out[n] != '\0') ++n;
    name = text::cut(text::cp1250_to_utf8(std::string_view(out.data(), n)), 30);
    type = t;
    return true;
}

Answer FP_OPENDRAWER(BYTE drawer) {
    return invoke<FP_OPENDRAWER_t>("FP_OPENDRAWER", drawer);
}

Answer FP_SHOWDISPLAY(std::string_view l1, std::string_view l2, std::string_view l3) {
    FixedText a(l1, kWDisplay), b(l2, kWDisplay), c(l3, kWDisplay);
    return invoke<FP_SHOWDISPLAY_t>("FP_SHOWDISPLAY", a.width(), a.data(), b.width(), b.data(),
                                    c.width(), c.data());
}

}  // namespace yeb::fis::legacy
