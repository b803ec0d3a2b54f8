#include "fiscal/state.hpp"

#include "fiscal/driver_object.hpp"
#include "fiscal/fiscal.hpp"
#include "platform/time/time.hpp"

namespace yeb::fis {

std::recursive_mutex& state_mutex() {
    static std::recursive_mutex m;
    return m;
}

StanBibliotekiFiskalnej& state() {
    static StanBibliotekiFiskalnej s;
    return s;
}

void reset_state() {
    auto lock = lock_state();
    StanBibliotekiFiskalnej& s = state();
    if (s.ObiektSesji) s.ObiektSesji.release();
    s = StanBibliotekiFiskalnej{};
}

void reset_library_state() { reset_state(); }

void compute_date_reached() {
    StanBibliotekiFiskalnej& s = state();
    s.DataFiskalizacjiOsiagnieta =
        s.DataFiskalizacji > 0 && time::TODAY() >= s.DataFiskalizacji ? 1 : 0;
}

BYTE gate(StateTest test) {
    const StanBibliotekiFiskalnej& s = state();
    if (s.DrukarkaAktywna == 0) return kNotActive;
    bool passes = test == StateTest::OutsideReceipt ? s.StanSterownika <= 100 : s.StanSterownika >= 100;
    return passes ? kDone : kWrongState;
}

bool may_cancel() {
    const StanBibliotekiFiskalnej& s = state();
    return s.DrukarkaAktywna != 0 || s.StanSterownika == kSessionOpen;
}

void OtworzSterownik() {
    StanBibliotekiFiskalnej& s = state();
    s.ZapamietanyStanSterownika = s.StanSterownika;
    s.StanSterownika = kSessionOpen;
    s.backend->hold_session(s);
}

void ZwolnijSterownik() {
    StanBibliotekiFiskalnej& s = state();
    s.StanSterownika = s.ZapamietanyStanSterownika;
    s.BibliotekaSesji.reset();
    if (s.ObiektSesji) object::release(s.ObiektSesji);
}

}  // namespace yeb::fis
