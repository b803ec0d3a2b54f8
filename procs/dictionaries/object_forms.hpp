// Opening an object's form or list when only its identifier is at hand. The forms belong
// to the object-form library (lib/libyeb_list.so, loaded by absolute path on every call):
// this side packs the request into the calling thread's request values and unpacks the
// answer.
#pragma once

#include <string>

#include "platform/exports/types.hpp"

namespace yeb::dictionaries {

inline constexpr const char* kObjectFormProcedure = "UruchomFormatkeLubListeWedlugGID";
inline constexpr const char* kObjectFormLibrary = "yeb_list.dll";
// The answer when the library or its procedure cannot be had (the loader's numbers).
inline constexpr LONG kObjectFormLibraryMissing = 126;
inline constexpr LONG kObjectFormProcedureMissing = 127;
// The answer when the library's answer text is no number: never taken for success.
inline constexpr LONG kObjectFormBadAnswer = -1;
// A request code outside the known ones is sent as this one (view).
inline constexpr LONG kObjectFormDefaultCode = 6;

// The library's path; empty = the install folder's (tests point it elsewhere).
void set_object_form_library_path(std::string path);
std::string object_form_library_path();

// request: the object's 12-byte TGID and a LONG code (16 bytes); second: another TGID.
LONG URUCHOMFORMATKELUBLISTEWEDLUGGID_CALL(std::string& request, std::string* second);
void URUCHOMFORMATKELUBLISTEWEDLUGGID_CALLNR(std::string request);

}  // namespace yeb::dictionaries
