// The one C entry point of libyeb_fis: its export table.
#include "fiscal/exports.hpp"

extern "C" __attribute__((visibility("default"))) const yeb_export* yeb_fis_exports(
    size_t* count) {
    return yeb::exports::export_table(yeb::fis::kExportLibrary, count);
}
