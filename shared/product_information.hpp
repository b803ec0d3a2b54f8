// The maker's product-information component's contract, one header for both sides: the
// product-news panel and its checks call the component through it, our simulator
// (devices/product-news) is a component built to it. Header only.
//
// The class answers by ProgID (the panel's control) and by CLSID (the checks' client);
// its interface is bound by order, the three IUnknown slots first, then the four of the
// dispatch interface. The two checks fill their BYTE with non-zero when the component
// knows of items newer than the time stamp (seconds since 1990-01-01); each method
// answers an HRESULT.
#pragma once

#include <string_view>

namespace yeb::product_information {

inline constexpr std::string_view kProgId = "Yeb.QZInformacjeOmnibaz";
inline constexpr std::string_view kClsid = "{DAF7FD7F-A0F1-4BEE-9CD5-0CF851861402}";
inline constexpr std::string_view kIid = "{93D32759-B7FC-342E-8062-1F7494529262}";

inline constexpr std::string_view kInterface =
    "|queryInterface|QUERYINTERFACE(*CSTRING),LONG;|addRef|ADDREF(),LONG;|release|RELEASE(),LONG;"
    "|GetTypeInfoCount|GETTYPEINFOCOUNT(*LONG),LONG;|GetTypeInfo|GETTYPEINFO(LONG,LONG,*LONG),LONG;"
    "|GetIDsOfNames|GETIDSOFNAMES(LONG,LONG,LONG,LONG,*LONG),LONG;"
    "|Invoke|INVOKE(LONG,LONG,LONG,SHORT,LONG,LONG,LONG,LONG),LONG;"
    "|GetIsNetworkAvailable|GETISNETWORKAVAILABLE(*BYTE),LONG;"
    "|SprawdzNoweInfoOmnibaz|SPRAWDZNOWEINFOOMNIBAZ(LONG,*BYTE),LONG;"
    "|SprawdzNoweWazneInfo|SPRAWDZNOWEWAZNEINFO(LONG,*BYTE),LONG;";

// Slots of kInterface.
inline constexpr int kSlotNetwork = 7, kSlotNewOffers = 8, kSlotNewImportant = 9;

}  // namespace yeb::product_information
