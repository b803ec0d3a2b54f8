// The legacy driver face: the FP_ entry points over the device. Each export is resolved
// when it is looked up (dlsym), so the fault plan can make it missing.
#include "devices/fiscal-emulator/emulator.hpp"
#include "platform/text/cp1250.hpp"
#include "platform/text/utf8.hpp"
#include "shared/fiscal_driver.hpp"

#include <cstring>
#include <fstream>
#include <sstream>

namespace yeb::fiscal_emulator {
namespace {

// A text of the caller: never read past its width, whether or not a NUL came.
Arg in_text(std::int16_t width, const char* p) {
    Arg a;
    a.width = width;
    std::size_t n = 0;
    // A null pointer or a width of zero or less gives a limit of 0, so no byte is read and the
    // value is empty.
    std::size_t limit = width > 0 && p ? static_cast<std::size_t>(width) : 0;
    while (n < limit && p[n] != '\0') ++n;
    // With width 9, "ST1" stops at n = 3 and counts as terminated. Nine bytes without a NUL give n
    // = 9, so the flag is false and all nine bytes are kept.
    a.terminated = n < limit;
    a.value = text::cp1250_to_utf8(std::string_view(p ? p : "", n));
    return a;
}

Arg number(std::int64_t v) {
    Arg a;
    a.is_text = false;
    a.value = std::to_string(v);
    return a;
}

// Fills a caller's output buffer of `width` bytes: cut to width - 1 bytes, NUL-ended.
void out_text(std::int16_t width, char* p, std::string_view utf8) {
    // At least one byte is needed for the NUL, so without room or a buffer nothing is written at
    // all.
    if (width <= 0 || !p) return;
    std::string bytes;
    // Conversion comes before cutting because windows-1250 has one byte per character, so the cut
    // can never split one. "Zażółć" is 10 bytes in UTF-8 but 6 here, and a width of 5 leaves
    // "Zażó" and the NUL. next_char moves pos forward.
    for (std::size_t pos = 0; pos < utf8.size();) {
        int b = text::cp1250_byte(text::next_char(utf8, pos));
        // A character that windows-1250 lacks becomes '?', which keeps the number of characters
        // unchanged.
        bytes += static_cast<char>(b < 0 ? '?' : b);
    }
    std::size_t n = std::min(bytes.size(), static_cast<std::size_t>(width - 1));
    std::memcpy(p, bytes.data(), n);
    p[n] = '\0';
}

// One call: the fault plan first, then the device (answering kOffline when it is off).
// `op` may add the texts it wrote to the journal's arguments.
template <class Op>
std::uint8_t call(const char* name, std::vector<Arg> args, Op op, bool needs_device = true) {
    // The callers come through a C interface, which exceptions must not cross, so every failure
    // has to end as an answer code.
    try {
        Locked dev(Paths::from_environment());
        Entry e;
        e.face = "fp";
        e.name = name;
        // The arguments move into the entry before op runs, and op gets that same vector, so what
        // it appends lands in the journal line. Callers whose lambdas read their own Arg values
        // have passed copies.
        e.args = std::move(args);
        std::uint8_t answer = kOk;
        auto f = dev.fault(name);
        // Only a refuse rule acts at this point. It comes before the offline check, so a refused
        // call answers the planned code even when the printer is off.
        if (f && f->action == FaultAction::Refuse) {
            // The parser limits refusal codes to 0..255, so the cast to one byte loses nothing.
            answer = static_cast<std::uint8_t>(f->code);
            e.fault = true;
        } else if (needs_device && !dev.state().online) {
            answer = kOffline;
        } else {
            answer = op(dev.state(), e.args);
        }
        e.answer = std::to_string(answer);
        // Refused and offline calls are journalled too, with the answer the caller gets.
        dev.journal(std::move(e));
        dev.save();
        return answer;
    } catch (...) {
        return kOffline;  // the device's files cannot be reached
    }
}

bool entry_missing(const char* name) {
    try {
        // Reads the plan directly instead of through Locked, so a symbol lookup neither waits for
        // the device lock nor loads the state.
        Paths p = Paths::from_environment();
        std::ifstream in(p.faults_file, std::ios::binary);
        std::ostringstream file;
        if (in) file << in.rdbuf();
        const char* inline_plan = std::getenv("YEB_FISCAL_EMULATOR_FAULTS");
        auto plan = parse_fault_plan(inline_plan ? inline_plan : "");
        // File rules go after the inline ones because find_fault takes the last match. An inline
        // "FP_LOGIN missing" followed by "FP_LOGIN refuse 5" in the file leaves the entry point
        // present.
        for (auto& f : parse_fault_plan(file.str())) plan.push_back(std::move(f));
        auto f = find_fault(plan, name);
        return f && f->action == FaultAction::Missing;
    } catch (...) {
        // A plan that cannot be parsed hides nothing: the entry point still resolves.
        return false;
    }
}

std::uint8_t fp_getstatus(std::uint32_t* status) {
    // When the call is refused or the printer is offline the lambda does not run and *status keeps
    // its old value, so callers have to check the answer first. With a null pointer the word is
    // still journalled.
    return call("FP_GETSTATUS", {}, [&](State& s, std::vector<Arg>& out) {
        std::uint32_t w = s.status_word();
        if (status) *status = w;
        out.push_back(number(w));
        return kOk;
    });
}

std::uint8_t fp_login(std::int16_t w1, const char* station, std::int16_t w2, const char* op) {
    // The texts are decoded before the lock is taken. The lambda reads a and b, while the journal
    // entry owns copies.
    Arg a = in_text(w1, station), b = in_text(w2, op);
    return call("FP_LOGIN", {a, b},
                [&](State& s, auto&) { return op::login(s, a.value, b.value); });
}

std::uint8_t fp_openreceipt(std::int16_t w1, const char* t1, std::int16_t w2, const char* t2,
                            std::int16_t w3, const char* t3) {
    Arg a = in_text(w1, t1), b = in_text(w2, t2), c = in_text(w3, t3);
    return call("FP_OPENRECEIPT", {a, b, c}, [&](State& s, auto&) {
        // Joins the texts that are not empty with single spaces: "Nr", "" and "12" give "Nr 12",
        // with no leading or doubled space.
        std::string text = a.value;
        for (const Arg* x : {&b, &c})
            if (!x->value.empty()) text += (text.empty() ? "" : " ") + x->value;
        return op::open_receipt(s, text, "", "");
    });
}

std::uint8_t fp_openreceiptnum(std::int16_t w, const char* text) {
    Arg a = in_text(w, text);
    // The single text goes to the same place as the joined text of FP_OPENRECEIPT, so both entry
    // points open a receipt in the same way.
    return call("FP_OPENRECEIPTNUM", {a},
                [&](State& s, auto&) { return op::open_receipt(s, a.value, "", ""); });
}

std::uint8_t fp_addtoreceipt(std::int16_t w1, const char* name, std::int16_t w2,
                             const char* quantity, std::int16_t w3, const char* unit,
                             std::int16_t w4, const char* price, std::int16_t w5, const char* vat,
                             std::int16_t w6, const char* value) {
    // The order here is the order in which add_line takes its texts, so a new element in the
    // middle would shift every index below. The seventh text exists only on the object face.
    std::vector<Arg> a{in_text(w1, name),  in_text(w2, quantity), in_text(w3, unit),
                       in_text(w4, price), in_text(w5, vat),      in_text(w6, value)};
    return call("FP_ADDTORECEIPT", a, [&](State& s, auto&) {
        return op::add_line(s, a[0].value, a[1].value, a[2].value, a[3].value, a[4].value,
                            a[5].value, "");
    });
}

std::uint8_t fp_addpayment(std::int16_t form, std::int16_t w1, const char* amount, std::int16_t w2,
                           const char* text) {
    Arg a = in_text(w1, amount), b = in_text(w2, text);
    // The journal keeps the form number as it came, but the device gets negative numbers as 0,
    // because -1 is how the driver object says that the form is given as text.
    return call("FP_ADDPAYMENT", {number(form), a, b}, [&](State& s, auto&) {
        return op::add_payment(s, form < 0 ? 0 : form, "", a.value, b.value);
    });
}

std::uint8_t pack(const char* name, bool add, std::int16_t n1, std::int16_t n2, std::int16_t w,
                  const char* amount) {
    Arg a = in_text(w, amount);
    // Both pack entry points share this body. The name serves as fault target and journal name, so
    // it must be the exported one, and add picks the direction.
    return call(name, {number(n1), number(n2), a},
                [&](State& s, auto&) { return op::deposit(s, add, n1, n2, a.value); });
}

std::uint8_t fp_addpack(std::int16_t n1, std::int16_t n2, std::int16_t w, const char* amount) {
    return pack("FP_ADDPACK", true, n1, n2, w, amount);
}

std::uint8_t fp_returnpack(std::int16_t n1, std::int16_t n2, std::int16_t w, const char* amount) {
    return pack("FP_RETURNPACK", false, n1, n2, w, amount);
}

std::uint8_t fp_closereceipt(std::int16_t w, const char* total, std::int16_t w1, const char* t1,
                             std::int16_t w2, const char* t2, std::int16_t w3, const char* t3) {
    std::vector<Arg> a{in_text(w, total), in_text(w1, t1), in_text(w2, t2), in_text(w3, t3)};
    // The three closing texts are only journalled. The device gets the total alone, just as with
    // FP_CLOSERECEIPTEX.
    return call("FP_CLOSERECEIPT", a,
                [&](State& s, auto&) { return op::close_receipt(s, a[0].value); });
}

std::uint8_t fp_closereceiptex(std::int16_t w, const char* total) {
    Arg a = in_text(w, total);
    return call("FP_CLOSERECEIPTEX", {a},
                [&](State& s, auto&) { return op::close_receipt(s, a.value); });
}

std::uint8_t fp_cancelreceipt() {
    return call("FP_CANCELRECEIPT", {}, [](State& s, auto&) { return op::cancel_receipt(s); });
}

std::uint8_t fp_doreport(std::uint8_t report, std::int16_t w1, const char* from, std::int16_t w2,
                         const char* to) {
    Arg a = in_text(w1, from), b = in_text(w2, to);
    return call("FP_DOREPORT", {number(report), a, b},
                [&](State& s, auto&) { return op::run_report(s, report, a.value, b.value); });
}

void fp_reportask(std::uint8_t report, std::int16_t w, char* name, std::uint8_t* type) {
    // A refused or unanswered question leaves an empty name: the end of the list.
    out_text(w, name, "");
    if (type) *type = 0;
    // The answer of call is dropped because the entry point returns void, so the caller learns the
    // outcome only from the two outputs cleared above.
    call("FP_REPORTASK", {number(report)}, [&](State& s, std::vector<Arg>& out) {
        Arg n;
        n.width = w;
        // Report numbers start at 1. With three reports, 3 reads index 2 and 4 is past the end.
        // Testing for 0 first keeps the subtraction from wrapping.
        if (report >= 1 && report <= s.reports.size()) {
            const Report& r = s.reports[report - 1u];
            out_text(w, name, r.name);
            if (type) *type = static_cast<std::uint8_t>(r.type);
            n.value = name ? text::cp1250_to_utf8(name) : "";
            out.push_back(n);
            out.push_back(number(r.type));
            return kOk;
        }
        out.push_back(n);
        return kBadReport;
    });
}

std::uint8_t fp_opendrawer(std::uint8_t drawer) {
    return call("FP_OPENDRAWER", {number(drawer)},
                [&](State& s, auto&) { return op::open_drawer(s, drawer); });
}

std::uint8_t fp_showdisplay(std::int16_t w1, const char* l1, std::int16_t w2, const char* l2,
                            std::int16_t w3, const char* l3) {
    Arg a = in_text(w1, l1), b = in_text(w2, l2), c = in_text(w3, l3);
    return call("FP_SHOWDISPLAY", {a, b, c},
                [&](State& s, auto&) { return op::show_display(s, a.value, b.value, c.value); });
}

void fp_driverinfo(std::int16_t w1, char* name, std::int16_t w2, char* version, std::int16_t w3,
                   char* type) {
    // All three buffers are emptied first, so a refusal or a failure inside call leaves valid
    // empty texts.
    out_text(w1, name, "");
    out_text(w2, version, "");
    out_text(w3, type, "");
    call(
        "FP_DRIVERINFO", {},
        [&](State& s, std::vector<Arg>& out) {
            // Each row ties a buffer and its width to its text, so all three are cut, written and
            // journalled by the same loop.
            struct {
                std::int16_t w;
                char* p;
                std::string v;
            } outs[] = {{w1, name, "Emulator drukarki fiskalnej"},
                        {w2, version, "1.0"},
                        {w3, type, s.printer_type}};
            for (auto& o : outs) {
                out_text(o.w, o.p, o.v);
                Arg a;
                a.width = o.w;
                // Read back from the caller's buffer, so the journal shows what arrived after
                // cutting: a width of 9 turns the name into "Emulator". The guard matches the
                // cases in which out_text writes nothing.
                a.value = o.p && o.w > 0 ? text::cp1250_to_utf8(o.p) : "";
                out.push_back(a);
            }
            return kOk;
        },
        false);
}

}  // namespace
}  // namespace yeb::fiscal_emulator

// The exports: resolvers answer no address for an entry point the fault plan makes missing.
#define YEB_FP_ENTRY(NAME, IMPL)                                                                   \
    extern "C" {                                                                                   \
    static NAME##_t* resolve_##NAME() {                                                            \
        return yeb::fiscal_emulator::entry_missing(#NAME) ? nullptr : &yeb::fiscal_emulator::IMPL; \
    }                                                                                              \
    __attribute__((visibility("default"))) NAME##_t NAME __attribute__((ifunc("resolve_" #NAME))); \
    }

// Each line needs a matching _t type in fp_driver.h, and the implementation must have exactly that
// signature or the resolver does not compile. The exported name is also the fault target, so it
// has to equal the name the implementation passes to call. A pointer already looked up is not
// affected by later changes to the plan.
YEB_FP_ENTRY(FP_GETSTATUS, fp_getstatus)
YEB_FP_ENTRY(FP_LOGIN, fp_login)
YEB_FP_ENTRY(FP_OPENRECEIPT, fp_openreceipt)
YEB_FP_ENTRY(FP_OPENRECEIPTNUM, fp_openreceiptnum)
YEB_FP_ENTRY(FP_ADDTORECEIPT, fp_addtoreceipt)
YEB_FP_ENTRY(FP_ADDPAYMENT, fp_addpayment)
YEB_FP_ENTRY(FP_ADDPACK, fp_addpack)
YEB_FP_ENTRY(FP_RETURNPACK, fp_returnpack)
YEB_FP_ENTRY(FP_CLOSERECEIPT, fp_closereceipt)
YEB_FP_ENTRY(FP_CLOSERECEIPTEX, fp_closereceiptex)
YEB_FP_ENTRY(FP_CANCELRECEIPT, fp_cancelreceipt)
YEB_FP_ENTRY(FP_DOREPORT, fp_doreport)
YEB_FP_ENTRY(FP_REPORTASK, fp_reportask)
YEB_FP_ENTRY(FP_OPENDRAWER, fp_opendrawer)
YEB_FP_ENTRY(FP_SHOWDISPLAY, fp_showdisplay)
YEB_FP_ENTRY(FP_DRIVERINFO, fp_driverinfo)
