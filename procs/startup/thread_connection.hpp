// The thread's database connection (the ADO role and the table driver share one physical
// connection per thread), the application role, and the server process ids.
//
// The main thread (LQZMAINTHREAD, or thread 1 while it is unknown) owns the main connection;
// a worker thread borrows it until CREATEOGLOBALADOCONNECTION gives the worker its own, and
// never closes it. Every connection made here gets read-uncommitted isolation and the
// application role (the installation setting application_role; PostgreSQL only).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/exports/types.hpp"
#include "procs/startup/connection_strings.hpp"

namespace yeb::startup {

// 0 = the thread has its own connection (made now or before), 1 = it could not be made
// (message 1219 shown, the thread left without one; a later call tries again).
BYTE CREATEOGLOBALADOCONNECTION();
// Closes the thread's SYSTEMYEB and sets the application role on its connection again;
// a failure is reported (message 1219).
void WYWOLAJAPPROLE();
// The server process ids of the thread's table and ADO connections (one connection here).
void POBIERZSPID(SHORT& fileSpid, SHORT& adoSpid);
// The close rule of a session's end: a worker leaves the main thread's connection alone.
void ZamknijPolaczenieWatku();

// True while the calling thread has the connection CREATEOGLOBALADOCONNECTION made.
bool has_own_connection();
// Makes it again from the current main ADO string (the texts were rebuilt): 0 done.
BYTE reopen_thread_connection();
// The thread's connection was closed elsewhere: a later CREATEOGLOBALADOCONNECTION makes one.
void forget_thread_connection();

// The connection string the calling thread's connection was opened with.
ConnectionText GlobalADOConnectStringThr();
// Non-zero while the main thread's connection exists.
std::uint64_t LQZOGLOBALADOINST();
bool is_main_thread();

// The role's name ("" = none) and setting it on the calling thread's connection; true
// when there is nothing to set or it was set.
std::string application_role();
bool set_application_role(std::string* why = nullptr);
// Puts this installation's application role (and, for the thread's query connection,
// read-uncommitted isolation) into the open options, for the reconnects the database
// layer makes by itself.
void carry_session_settings(db::OpenOptions& opt, bool read_uncommitted);

}  // namespace yeb::startup
