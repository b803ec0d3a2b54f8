#include "platform/ui/backend.hpp"

#include <mutex>

#include "platform/msg/message_service.hpp"
#include "platform/ui/message_presenter.hpp"
#include "platform/ui/runtime_link.hpp"

namespace yeb::ui {

std::optional<Input> HiddenBackend::next_input(Window&, int) {
    // Nobody sees the window: it is closed as cancelled.
    return Input{Input::Kind::Close};
}

namespace {
std::mutex backend_mutex;
std::shared_ptr<Backend> installed;
std::shared_ptr<Backend> hidden() {
    static auto h = std::make_shared<HiddenBackend>();
    return h;
}
}  // namespace

std::shared_ptr<Backend> installed_backend() {
    std::lock_guard lock(backend_mutex);
    return installed ? installed : hidden();
}

std::shared_ptr<Backend> backend() {
    if (api_mode()) return hidden();
    return installed_backend();
}

void set_backend(std::shared_ptr<Backend> b) {
    bool shown = b != nullptr;
    {
        std::lock_guard lock(backend_mutex);
        installed = std::move(b);
    }
    // Messages go where the windows go: the backend's message boxes, else the message
    // service's own presenter.
    if (shown) install_dialog_presenter();
    else msg::set_presenter(nullptr);
}

}  // namespace yeb::ui
