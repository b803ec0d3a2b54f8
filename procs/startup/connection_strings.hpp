// Connection strings: from the chosen database's source text (PolaczenieBazy.Zrodlo,
// "NET:database,server,mode") every connection text the library and the other modules read
// (the DSN copies, Connect_DSN2/3, the thread's CONNECT_DSN1_THR, GlobalADOConnectString,
// KonfiguracjaADOConnectString), built in the form the other modules expect, and the
// engine connection that our database layer opens from them.
//
// Texts keep their widths (500 for the DSNs, 255 for the ADO strings); a text that had to be
// cut is never opened: opening it fails as too long. Values are escaped (see
// connection_strings_text.hpp). When the stored logins cannot be read the texts are emptied
// and every connection from them fails. Nothing here logs or shows a connection text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/db/connection.hpp"
#include "platform/exports/types.hpp"

namespace yeb::startup {

inline constexpr std::string_view kDriverPrefix =
    "DRIVER={SQL Server Native Client 11.0};Provider=SQLNCLI11;";
inline constexpr std::string_view kApplicationNameMarker = ";Application Name = ";
inline constexpr std::string_view kApplicationName = "Velmora ERP QZ";
inline constexpr std::size_t kDsnWidth = 500;
inline constexpr std::size_t kAdoWidth = 255;

// A connection text as stored, and whether it is whole (nothing was cut from it).
struct ConnectionText {
    std::string text;
    bool whole = true;
};

// The process-wide texts and the calling thread's owner text.
ConnectionText Connect_DSN2();
ConnectionText Connect_DSN3();
ConnectionText CONNECT_DSN1_THR();
ConnectionText GlobalADOConnectString();
ConnectionText KonfiguracjaADOConnectString();
// Written by the thread connection on the main thread (and by tests).
void set_global_ado_connect_string(ConnectionText t);
void set_connect_dsn1_thr(ConnectionText t);

// Builds every text from Zrodlo (omitted arguments: the stored logins for a SQL login) and
// connects the calling thread's tables from its new owner text; when that cannot be done the
// thread is left without a connection (ERRORCODE/FILEERROR say why; no message is shown).
void SETCONNECTIONSTR(std::optional<std::string> login, std::optional<std::string> password);
LONG POBIERZSERWERBAZANT_MSSQL(std::string& server, std::string& database, BYTE& trusted,
                               LONG* port);

// ";Application Name = Velmora ERP QZ:<thread>:<G_KALVORSPID>:<SesjaId>:<OperatorIdent>:<operator>"
std::string application_name_suffix(LONG thread);
// Appends the suffix, cutting the text at `width` (whole stays true only when nothing was cut).
ConnectionText with_suffix(std::string_view text, LONG thread, std::size_t width);

// The engine connection a connection text stands for. False (with a reason that holds no
// credential) for a cut text, a text that cannot be read, or one without server or database.
struct EngineConnection {
    std::string source;  // sqlite:PATH or postgresql://...
    db::OpenOptions options;
};
bool engine_connection(const ConnectionText& t, EngineConnection& out, std::string* why);

// The calling thread's table connection from its owner text CONNECT_DSN1_THR (the main
// connection when the thread is, or becomes, the main one), with the application role (a
// failure of the role shows message 1219 and leaves no connection). False: ERRORCODE and
// FILEERROR say why.
bool open_file_driver_connection(bool main_thread);

}  // namespace yeb::startup
