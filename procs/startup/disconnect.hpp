// Closing the calling thread's tables and dropping its connection, so that the next use
// opens them again on a connection made from the current connection texts. Other threads'
// tables and connections stay as they are (a worker that borrows the main connection sees it
// made again on its next use).
#pragma once

#include <cstddef>

namespace yeb::startup {

// The log-in phase's tables.
void LOGOWANIE_ODLACZODBAZY();
// The tables a program using the programming interface works with.
void API_ODLACZODBAZY();
// Every table of the data dictionary.
void ZamknijWszystkiePliki();
// How many tables the close-all knows (it closes them without disconnecting): every table
// of the dictionary must be among them.
std::size_t close_all_table_count();

}  // namespace yeb::startup
