/*
 * Holds the process-wide configuration group and its lock as function-local statics, created on
 * first use, and builds the copying, writing and resetting access on them. The per-thread
 * companion is thread_local and needs no lock.
 */
#include "shared/configuration_group.hpp"

namespace yeb::shared {

void Grupa_konfiguracji::clear_operator_block() {
    OperatorGID = {};
    StanowiskoGID = {};
    OperatorAdministrator = 0;
    Ustawienia = {};
    OperatorIdent.clear();
    OperatorZnacznikKarty = 0;
}

std::shared_mutex& Grupa_konfiguracji::mutex() {
    static std::shared_mutex m;
    return m;
}

Grupa_konfiguracji& Grupa_konfiguracji::instance() {
    static Grupa_konfiguracji g;
    return g;
}

Grupa_konfiguracji Grupa_konfiguracji::get() {
    std::shared_lock lock(mutex());
    // The copy is complete before the lock is released.
    return instance();
}

Grupa_konfiguracji::Writer Grupa_konfiguracji::write() { return Writer(mutex(), instance()); }

void Grupa_konfiguracji::reset() {
    std::unique_lock lock(mutex());
    instance() = Grupa_konfiguracji{};
}

Grupa_KonfiguracjiThread& Grupa_KonfiguracjiThread::current() {
    thread_local Grupa_KonfiguracjiThread g;
    return g;
}

}  // namespace yeb::shared
