// Closing the calling thread's tables and dropping its connection, so that the next use
// opens them again on a connection made from the current connection texts. Other threads'
// tables and connections stay as they are (a worker that borrows the main connection sees it
// made again on its next use).
#pragma once

namespace yeb::startup {

// The log-in phase's tables.
void LOGOWANIE_ODLACZODBAZY();
// The tables a program using the programming interface works with.
void API_ODLACZODBAZY();
// Every table of the data dictionary.
void ZamknijWszystkiePliki();

}  // namespace yeb::startup
