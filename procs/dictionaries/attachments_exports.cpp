// Exports of the attachment store and the operation history.
#include "procs/exports.hpp"
#include "procs/dictionaries/attachments.hpp"
#include "procs/dictionaries/history.hpp"

// Registers five procedures under their exported names, each tied to the function that runs it.
// The signature text beside a name has to agree with that function's parameters, so both change
// together.
YEB_PROC_EXPORT("DANEBINARNEWSTAW@FSLLSOSBOLOSBPSCOLOSOUCOUCOSBOLOL", yeb::dictionaries::DANEBINARNEWSTAW)
YEB_PROC_EXPORT_PLAIN("DANEBINARNEWSTAWC", "SLLSBSBSB", yeb::dictionaries::DANEBINARNEWSTAWC)
YEB_PROC_EXPORT("ZNAJDZTYPDLAROZSZERZENIA@FSB", yeb::dictionaries::ZNAJDZTYPDLAROZSZERZENIA)
YEB_PROC_EXPORT("CZYSTANDARDOWYZALACZNIK@FS", yeb::dictionaries::CZYSTANDARDOWYZALACZNIK)
YEB_PROC_EXPORT("ZAPISZHISTORIEOPERACJI@FLSB", yeb::dictionaries::ZAPISZHISTORIEOPERACJI)
