// The one C entry point of libyeb_proc: its export table.
#include "procs/exports.hpp"

extern "C" __attribute__((visibility("default"))) const yeb_export* yeb_proc_exports(
    size_t* count) {
    return yeb::exports::export_table(yeb::proc::kExportLibrary, count);
}
