#include "platform/ui/runtime_link.hpp"

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace yeb::ui {

namespace {

struct ThreadValues {
    long request = 0;
    long response = 0;
    std::deque<Mail> mailbox;
};

ThreadValues& here() {
    thread_local ThreadValues v;
    return v;
}

}  // namespace

struct LocalRuntimeLink::State {
    std::atomic<bool> api{false};
    std::atomic<bool> message_open{false};
    std::mutex m;
    std::multimap<std::string, std::thread::id> threads;
    std::map<std::pair<std::string, std::string>, std::string> settings;
};

LocalRuntimeLink::LocalRuntimeLink() : s_(std::make_unique<State>()) {}
LocalRuntimeLink::~LocalRuntimeLink() = default;

bool LocalRuntimeLink::api_mode() { return s_->api; }
bool LocalRuntimeLink::message_window_open() { return s_->message_open; }
void LocalRuntimeLink::set_api_mode(bool on) { s_->api = on; }
void LocalRuntimeLink::set_message_window_open(bool on) { s_->message_open = on; }

long LocalRuntimeLink::request() { return here().request; }
void LocalRuntimeLink::set_request(long v) { here().request = v; }
long LocalRuntimeLink::response() { return here().response; }
void LocalRuntimeLink::set_response(long v) { here().response = v; }

std::optional<Mail> LocalRuntimeLink::take_mail() {
    auto& box = here().mailbox;
    if (box.empty()) return std::nullopt;
    Mail m = box.front();
    box.pop_front();
    return m;
}

void LocalRuntimeLink::post_to_self(Mail m) { here().mailbox.push_back(m); }

void LocalRuntimeLink::register_window(std::string_view procedure) {
    std::lock_guard lock(s_->m);
    s_->threads.emplace(std::string(procedure), std::this_thread::get_id());
}

void LocalRuntimeLink::unregister_window(std::string_view procedure) {
    std::lock_guard lock(s_->m);
    auto [b, e] = s_->threads.equal_range(std::string(procedure));
    for (auto it = b; it != e; ++it)
        if (it->second == std::this_thread::get_id()) {
            s_->threads.erase(it);
            return;
        }
}

int LocalRuntimeLink::registered(std::string_view procedure) {
    std::lock_guard lock(s_->m);
    return static_cast<int>(s_->threads.count(std::string(procedure)));
}

std::string LocalRuntimeLink::get_setting(std::string_view section, std::string_view key, std::string_view fallback) {
    std::lock_guard lock(s_->m);
    auto it = s_->settings.find({std::string(section), std::string(key)});
    return it == s_->settings.end() ? std::string(fallback) : it->second;
}

void LocalRuntimeLink::put_setting(std::string_view section, std::string_view key, std::string_view value) {
    std::lock_guard lock(s_->m);
    s_->settings[{std::string(section), std::string(key)}] = std::string(value);
}

namespace {
std::mutex link_mutex;
std::shared_ptr<RuntimeLink>& link_slot() {
    static std::shared_ptr<RuntimeLink> slot = std::make_shared<LocalRuntimeLink>();
    return slot;
}
}  // namespace

RuntimeLink& runtime_link() {
    std::lock_guard lock(link_mutex);
    return *link_slot();
}

void set_runtime_link(std::shared_ptr<RuntimeLink> link) {
    std::lock_guard lock(link_mutex);
    link_slot() = link ? std::move(link) : std::make_shared<LocalRuntimeLink>();
}

}  // namespace yeb::ui
