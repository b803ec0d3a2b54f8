// The single-sign-on component's contract, one header for both sides: the login subsystem
// calls the component through it, our cloud sign-on device (devices/sso-cloud) is a
// component built to it. Header only.
//
// The component is an in-process object: the "Mem" methods take addresses of the
// caller's buffers (ADDRESS, all 64 bits), a password as a NUL-ended UTF-16 string.
// Answers are texts; an empty answer is a refusal whose reason GetLastErrorMessage gives.
// The JSON answer of a log-in is an object with the members "SessionParameters" (an
// object naming the cloud session) and "AutologonToken" (the next one-use token).
#pragma once

#include <string_view>

namespace yeb::sso_component {

inline constexpr std::string_view kProgId = "Velmora.SSO.Client.SSOClient";

inline constexpr std::string_view kInterface =
    "|queryInterface|QUERYINTERFACE(*CSTRING),LONG;"
    "|addRef|ADDREF(),LONG;"
    "|release|RELEASE(),LONG;"
    "|GetVersion|GETVERSION(),STRING;"
    "|AddRawAppCertificateMem|ADDRAWAPPCERTIFICATEMEM(ADDRESS,LONG,ADDRESS),LONG;"
    "|AuthenticateJSONMem|AUTHENTICATEJSONMEM(STRING,ADDRESS),STRING;"
    "|GetLastErrorMessage|GETLASTERRORMESSAGE(),STRING;"
    "|PreAuthenticateFromToken|PREAUTHENTICATEFROMTOKEN(STRING,STRING),STRING;"
    "|AuthenticateFromTokenJSON|AUTHENTICATEFROMTOKENJSON(STRING,STRING),STRING;"
    "|GetRedirectionUrlJSON|GETREDIRECTIONURLJSON(STRING,STRING),STRING;"
    "|KillSessionJSON|KILLSESSIONJSON(STRING),LONG;";

inline constexpr std::string_view kTokenMember = "AutologonToken";
inline constexpr std::string_view kSessionMember = "SessionParameters";
// The member of the session parameters that names the session.
inline constexpr std::string_view kSessionIdMember = "SessionId";
// The query parameter a redirection address carries the session in.
inline constexpr std::string_view kRedirectionParameter = "sso_session";

}  // namespace yeb::sso_component
