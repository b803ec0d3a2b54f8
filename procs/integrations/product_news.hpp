// The product-news panel: the maker's marketplace offers (tab 0) and important product
// information (tab 1) for operators who consented, with the consent and the last look
// of each tab kept on the operator's card; and the two checks that ask the maker's
// product-information component, without the panel, whether it knows of newer items.
//
// The component (shared/product_information.hpp) is a class of our COM stand-in. Without
// it the checks answer 0 and the panel shows the offline display.
#pragma once

#include <string>
#include <string_view>

#include "platform/com/com.hpp"
#include "platform/exports/types.hpp"
#include "shared/product_information.hpp"

namespace yeb::integrations {

inline constexpr std::string_view kInfoProgId = product_information::kProgId;
inline constexpr std::string_view kInfoClsid = product_information::kClsid;
inline constexpr std::string_view kInfoIid = product_information::kIid;
inline constexpr std::string_view kInfoInterface = product_information::kInterface;

// An interface as a holder asks for it: its IID and the description it is bound by.
struct InterfaceId {
    std::string_view iid;
    std::string_view description;
};

// Execution contexts of a creation (only in-process servers exist here).
inline constexpr LONG kContextInprocServer = 1, kContextInprocHandler = 2, kContextLocalServer = 4;

// ComInterfaceClass: holds one interface of an object, made by Init or attached from
// outside (a pre-instantiated object is not released by the holder).
class ComInterfaceClass {
public:
    ComInterfaceClass() = default;
    virtual ~ComInterfaceClass();
    ComInterfaceClass(const ComInterfaceClass&) = delete;
    ComInterfaceClass& operator=(const ComInterfaceClass&) = delete;

    // Releases the interface unless it was attached as pre-instantiated.
    virtual void Kill();
    // 1 when an interface is held already; else 0 on success, or the failing HRESULT
    // with nothing held.
    virtual com::HRESULT Init(std::string_view clsid, const InterfaceId& iid, LONG context);
    // The held object bound to another interface, into `out`; 0 or the failing HRESULT.
    virtual com::HRESULT QueryInterface(const InterfaceId& iid, com::Instance& out);
    virtual LONG AddRef();
    // 0 when nothing is held; else the references left to the object by others. The
    // holder's own reference is gone afterwards.
    virtual LONG Release();
    // 1 (nothing done) for no object or when one is held already; else 0.
    virtual LONG Attach(com::Instance object, BYTE pre_instantiated);

    bool holds() const { return static_cast<bool>(IUnk); }

protected:
    com::Instance IUnk;
    BYTE fPreInstantiated = 0;
};

// IInfoProduktowe: the client of the product-information component.
class IInfoProduktowe : public ComInterfaceClass {
public:
    // Creates the component; a failure is written to the debug trace.
    com::HRESULT Init();
    // Non-zero when the component knows of items newer than `since` (0 without the
    // component or when `skip` is set).
    BYTE SprawdzNoweInfoOmnibaz(LONG since, bool skip = false);
    BYTE SprawdzNoweWazneInfo(LONG since, bool skip = false);

private:
    BYTE ask(std::string_view method, LONG since, bool skip);
    com::Instance IInfoProduktowe_;
};

// The checks of the exports: against the last look of the tab as the calling thread's
// operator-card buffer holds it.
BYTE SprawdzNoweInfoOmnibazCOM();
BYTE SprawdzNoweWazneInfoCOM();

// The panel window, on the calling thread.
void OknoInfoProduktowe();

// Where the pages live (scheme and host): installation setting product_info_server.
std::string product_info_server();

}  // namespace yeb::integrations
