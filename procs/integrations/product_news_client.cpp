/*
 * Holds and calls the product-information component, and offers two exported checks for newer
 * items. Each check takes the last look from the calling thread's operator-card buffer, creates a
 * client for that single question and lets it go afterwards. ComInterfaceClass turns errors of
 * creation and binding into HRESULTs; IInfoProduktowe adds the typed questions on top. A component
 * that cannot be created is traced and leads to the answer 0.
 */
#include <cerrno>

#include "platform/db/session.hpp"
#include "platform/dictionary/operators_tables.hpp"
#include "platform/log/debug_trace.hpp"
#include "procs/dictionaries/hex.hpp"
#include "procs/exports.hpp"
#include "procs/integrations/product_news.hpp"

namespace yeb::integrations {

// The qualified call fixes which Kill() runs: in a destructor the derived part is already gone,
// including the second reference in IInfoProduktowe_.
ComInterfaceClass::~ComInterfaceClass() { ComInterfaceClass::Kill(); }

void ComInterfaceClass::Kill() {
    if (fPreInstantiated == 0) Release();
}

com::HRESULT ComInterfaceClass::Init(std::string_view clsid, const InterfaceId& iid, LONG context) {
    if (IUnk) return 1;
    // Every class of ours is an in-process server.
    if ((context & kContextInprocServer) == 0) return com::kClassNotRegistered;
    // The object is bound by the interface description; the IID text plays no part in the
    // creation.
    com::Instance made = com::CCCREATEINSTANCE(clsid, iid.description);
    // Some failures carry no error number. They become kFail, because a 0 here would read as
    // success.
    if (com::CCCATCH(0)) return com::CCERRNUMBER() != 0 ? com::CCERRNUMBER() : com::kFail;
    if (!made) return com::kNoInterface;  // the class gave no object
    IUnk = std::move(made);
    fPreInstantiated = 0;
    return 0;
}

com::HRESULT ComInterfaceClass::QueryInterface(const InterfaceId& iid, com::Instance& out) {
    if (!IUnk) return com::kPointer;
    com::Instance other = IUnk.query(iid.description);
    // `out` is assigned only after this test, so a failed query leaves the caller's instance as it
    // was.
    if (com::CCCATCH(0) || !other) return com::CCERRNUMBER() != 0 ? com::CCERRNUMBER() : com::kNoInterface;
    out = std::move(other);
    return 0;
}

LONG ComInterfaceClass::AddRef() {
    if (!IUnk) return 0;
    return static_cast<LONG>(IUnk.call("ADDREF").as_integer());
}

LONG ComInterfaceClass::Release() {
    if (!IUnk) return 0;
    // Counted before release(), while there is still an object to ask; the 1 taken off is the
    // holder's own reference.
    const LONG others = static_cast<LONG>(IUnk.object().use_count()) - 1;
    IUnk.release();
    return others;
}

LONG ComInterfaceClass::Attach(com::Instance object, BYTE pre_instantiated) {
    if (!object || IUnk) return 1;
    IUnk = std::move(object);
    fPreInstantiated = pre_instantiated == 1 ? 1 : 0;
    return 0;
}

com::HRESULT IInfoProduktowe::Init() {
    const com::HRESULT hr =
        ComInterfaceClass::Init(kInfoClsid, InterfaceId{kInfoIid, kInfoInterface},
                                kContextInprocServer | kContextInprocHandler | kContextLocalServer);
    if (IUnk) {
        // Tested on IUnk and not on hr: a repeated Init() returns 1 although the interface is
        // held, and that is no failure to trace.
        IInfoProduktowe_ = IUnk;
    } else {
        const int last_error = errno;
        log::DVS({"IInfoProduktowe.Init Błąd:", dictionaries::QZHEX(hr), " ", std::to_string(last_error)});
    }
    return hr;
}

BYTE IInfoProduktowe::ask(std::string_view method, LONG since, bool skip) {
    if (skip || !IInfoProduktowe_) return 0;
    // The second argument carries the answer back. It is preset to 0, so a method that does not
    // touch it reports nothing new.
    com::Variant args[2] = {since, BYTE{0}};
    IInfoProduktowe_.call(method, args);  // the call's own answer is not looked at
    return static_cast<BYTE>(args[1].as_integer());
}

BYTE IInfoProduktowe::SprawdzNoweInfoOmnibaz(LONG since, bool skip) {
    return ask("SPRAWDZNOWEINFOOMNIBAZ", since, skip);
}

BYTE IInfoProduktowe::SprawdzNoweWazneInfo(LONG since, bool skip) { return ask("SPRAWDZNOWEWAZNEINFO", since, skip); }

namespace {

template <class Ask>
BYTE check(const char* name, LONG since, Ask ask) {
    log::DV(name);
    IInfoProduktowe client;
    // The result may be ignored: after a failed Init() the client holds nothing and ask() returns
    // 0.
    client.Init();
    return ask(client, since);
}

const dict::OpeKartyRec& card_buffer() { return db::thread_table<dict::OpeKartyRec>().rec; }

}  // namespace

BYTE SprawdzNoweInfoOmnibazCOM() {
    return check("SprawdzNoweInfoOmnibazCOM", card_buffer().Ope_InfoOmnibazOgladanie,
                 [](IInfoProduktowe& c, LONG since) { return c.SprawdzNoweInfoOmnibaz(since); });
}

BYTE SprawdzNoweWazneInfoCOM() {
    return check("SprawdzNoweWazneInfoCOM", card_buffer().Ope_InfoWazneOgladanie,
                 [](IInfoProduktowe& c, LONG since) { return c.SprawdzNoweWazneInfo(since); });
}

}  // namespace yeb::integrations

YEB_PROC_EXPORT("SPRAWDZNOWEINFOOMNIBAZCOM@F", yeb::integrations::SprawdzNoweInfoOmnibazCOM)
YEB_PROC_EXPORT("SPRAWDZNOWEWAZNEINFOCOM@F", yeb::integrations::SprawdzNoweWazneInfoCOM)
