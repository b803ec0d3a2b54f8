// The configuration library's operator picker and editor ("YEB_KONF.DLL"; here
// lib/libyeb_konf.so of the install folder, loaded by absolute path). The picker is found
// in the library only when it is already loaded (its address is kept once found); the
// editor is called by name, the library being loaded for the call.
// ELF keeps "@" for symbol versions: "STALISTA@F15ZAZNACZONEQUEUE" is spelt with "_".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/exports/types.hpp"

namespace yeb::ext {

// The marked entries of the picker: the first 12 bytes of each are an operator's TGID.
struct ZAZNACZONEQUEUE {
    static constexpr std::string_view yeb_export_name = "ZAZNACZONEQUEUE";
    std::vector<std::string> rows;
};

inline constexpr const char* kKonfLibrary = "YEB_KONF.dll";
inline constexpr const char* kPickerProcedure = "STALISTA@F15ZAZNACZONEQUEUE";
inline constexpr const char* kEditorProcedure = "OPEEDYCJA@F";

using OperatorPicker = void(ZAZNACZONEQUEUE*);
using OperatorEditor = void();

// The library's path; empty = the install folder's (tests point it elsewhere).
void set_konf_library_path(std::string path);
std::string konf_library_path();
// Loads the library for the life of the process (as the host does for its modules); false
// when it cannot be loaded.
bool load_konf_library();
// The picker of the loaded library; nullptr when the library is not loaded or has none.
OperatorPicker* operator_picker();
// Runs the editor; 0, or the error number of the failed load (126 no library, 127 no
// such procedure).
LONG call_operator_editor();

// ELF spelling of an export name: "@" becomes "_".
std::string elf_symbol(std::string_view name);

}  // namespace yeb::ext
