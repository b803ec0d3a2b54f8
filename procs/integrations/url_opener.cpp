/*
 * Sends an address through a replaceable, mutex-guarded opener and falls back to ext::WYWOLAJURL
 * when that opener is empty.
 */
#include "procs/integrations/url_opener.hpp"

#include <mutex>

#include "platform/ext/browser.hpp"

namespace yeb::integrations {

namespace {
std::mutex g_mu;
UrlOpener& opener() {
    static UrlOpener o;
    return o;
}
}  // namespace

void set_url_opener(UrlOpener o) {
    std::lock_guard l(g_mu);
    opener() = std::move(o);
}

void WywolajURL(BYTE mode, LONG window, const std::string& address) {
    // The copy is called after the lock is released, so an opener may call set_url_opener without
    // deadlock.
    UrlOpener o;
    {
        std::lock_guard l(g_mu);
        o = opener();
    }
    if (o) o(mode, window, address);
    else ext::WYWOLAJURL(mode, window, address);
}

}  // namespace yeb::integrations
