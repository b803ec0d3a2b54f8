// Exports of the attachment store and the operation history.
#include "platform/exports/registry.hpp"
#include "procs/dictionaries/attachments.hpp"
#include "procs/dictionaries/history.hpp"

YEB_EXPORT("YEB_PROC", "DANEBINARNEWSTAW@FSLLSOSBOLOSBPSCOLOSOUCOUCOSBOLOL", yeb::dictionaries::DANEBINARNEWSTAW)
YEB_EXPORT_PLAIN("YEB_PROC", "DANEBINARNEWSTAWC", "SLLSBSBSB", yeb::dictionaries::DANEBINARNEWSTAWC)
YEB_EXPORT("YEB_PROC", "ZNAJDZTYPDLAROZSZERZENIA@FSB", yeb::dictionaries::ZNAJDZTYPDLAROZSZERZENIA)
YEB_EXPORT("YEB_PROC", "CZYSTANDARDOWYZALACZNIK@FS", yeb::dictionaries::CZYSTANDARDOWYZALACZNIK)
YEB_EXPORT("YEB_PROC", "ZAPISZHISTORIEOPERACJI@FLSB", yeb::dictionaries::ZAPISZHISTORIEOPERACJI)
