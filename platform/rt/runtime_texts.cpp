/*
 * Holds one set of texts under a mutex and replaces or copies it whole, so a reader never sees a
 * mix of two sets.
 */
#include "platform/rt/runtime_texts.hpp"

#include <mutex>

namespace yeb::rt {
namespace {

std::mutex g_mu;
RuntimeTexts& texts() {
    static RuntimeTexts t;
    return t;
}

}  // namespace

void set_runtime_texts(RuntimeTexts t) {
    std::lock_guard l(g_mu);
    texts() = std::move(t);
}

RuntimeTexts runtime_texts() {
    std::lock_guard l(g_mu);
    return texts();
}

std::optional<std::string> runtime_error_text(LONG code) {
    std::lock_guard l(g_mu);
    auto it = texts().error_texts.find(code);
    if (it == texts().error_texts.end()) return std::nullopt;
    return it->second;
}

// g_mu is not recursive, so it must not be held here.
void reset_runtime_texts() { set_runtime_texts({}); }

}  // namespace yeb::rt
