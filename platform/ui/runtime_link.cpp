#include "platform/ui/runtime_link.hpp"

#include <map>
#include <mutex>
#include <utility>

#include "platform/rt/globals.hpp"

namespace yeb::ui {

bool api_mode() { return rt::GETQZAPIACTIVE() != 0; }
bool message_window_open() { return rt::G_OTWARTEOKNOYEBERR.load() != 0; }

namespace {

// Kept in the process until the settings store is linked in.
class MemorySettings : public SettingsStore {
public:
    std::string get(std::string_view section, std::string_view key, std::string_view fallback) override {
        std::lock_guard lock(m_);
        auto it = values_.find({std::string(section), std::string(key)});
        return it == values_.end() ? std::string(fallback) : it->second;
    }
    void put(std::string_view section, std::string_view key, std::string_view value) override {
        std::lock_guard lock(m_);
        values_[{std::string(section), std::string(key)}] = std::string(value);
    }

private:
    std::mutex m_;
    std::map<std::pair<std::string, std::string>, std::string> values_;
};

std::mutex store_mutex;
std::shared_ptr<SettingsStore>& store_slot() {
    static std::shared_ptr<SettingsStore> s = std::make_shared<MemorySettings>();
    return s;
}

}  // namespace

SettingsStore& settings() {
    std::lock_guard lock(store_mutex);
    return *store_slot();
}

void set_settings_store(std::shared_ptr<SettingsStore> s) {
    std::lock_guard lock(store_mutex);
    store_slot() = s ? std::move(s) : std::make_shared<MemorySettings>();
}

}  // namespace yeb::ui
