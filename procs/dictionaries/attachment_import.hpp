// Loading a file from disk into the current version of an attachment: the file is found
// or asked for, checked against the attachment's type (size limit, extension), the
// previous content kept as an archived version or overwritten, and the file streamed
// into the database. A kept version may be described in the comment window.
#pragma once

#include <optional>
#include <string>

#include "platform/exports/types.hpp"

namespace yeb::dictionaries {

// A file's bytes are taken from a regular file only (symbolic links followed), and never
// more than this many.
inline constexpr std::uint64_t kImportLimit = 0x7FFFFFFF;

// 1 the import ran to its end (also when the final write failed after its message),
// 0 it stopped earlier.
LONG DANEBINARNEIMPORTPLIKU(LONG id, std::optional<std::string> file, std::optional<SHORT> type,
                            std::optional<LONG> unused1, std::optional<SHORT> unused2,
                            std::optional<SHORT> unused3, std::optional<SHORT> versioning,
                            std::optional<LONG> quiet);

// The window "Edycja Komentarza": the description of the attachment's current version.
void KomentarzEdycja(LONG id);

}  // namespace yeb::dictionaries
