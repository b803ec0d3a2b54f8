// The allowed-dimensions library as this installation ships it: the dimension rights are
// read on first use by the modules that have them, so the start-up load has nothing to do.
// ELF keeps "@" for symbol versions: the procedure "WCZYTAJDOZWOLONE@F" is spelt with "_".
#include <cstdint>

extern "C" __attribute__((visibility("default"))) std::int32_t WCZYTAJDOZWOLONE_F() { return 0; }
