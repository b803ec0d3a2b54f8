// The global dictionary and document queues: filled on three loader threads when a
// session starts, freed at the system close after every loader that has started ends.
// Each group loads and is freed under its own critical section; the close takes the
// sections one at a time (dictionaries, dimensions, documents), never nested.
#pragma once

#include "platform/exports/types.hpp"

namespace yeb::startup {

// Thread procedures.
void ZaladujKolejkiDokumentow();
void ZaladujKolejkiSlownikowe();
// The allowed dimensions by name from their library; message 1020 when it fails.
void URUCHOMWCZYTANIEDOZWOLONYCHWYMIAROW();

// Starts the three loaders: documents, dictionaries, allowed dimensions.
void start_global_queue_loaders();
// The close has begun: a loader that has not yet entered its section skips its load.
void stop_pending_loads();
// Frees every queue; waits for running loaders first.
void ZwolnijKolejkiGlobalne();

}  // namespace yeb::startup
