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
// Every table the calling thread has.
void ZamknijWszystkiePliki();
// The close-all without the disconnect: closes every table the thread has; how many.
std::size_t close_all_table_count();

}  // namespace yeb::startup
