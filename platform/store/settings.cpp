/*
 * Keeps settings in a tree of two levels, application and then section, with the key as a value
 * name inside the section. get_setting and put_setting check the names and then work on the shared
 * store through read and modify callbacks. GETCONFIGW and PUTCONFIGW wrap them, apply the length
 * limit and turn an exception into the default or 0.
 */
#include "platform/store/settings.hpp"

#include "platform/log/system_log.hpp"
#include "platform/os/folders.hpp"
#include "platform/store/store_file.hpp"
#include "platform/text/fixed.hpp"

namespace yeb::store {
namespace {

detail::StoreFile& settings_store() {
    return detail::store_file(settings_file(), "yeb per-user settings", 0600, 0700);
}

// Returns exactly two parts and keeps empty ones, so ("", "S") and ("S", "") are different places.
// Only one leading backslash is dropped: "\\X" becomes "\X" and is refused. The key may hold a
// backslash, as it is a value name and no part of the path.
std::vector<std::string> section_path(std::string_view application, std::string_view section,
                                      std::string_view key, const std::string& file) {
    // "\YEBQZ" names the application "YEBQZ": callers spell the root either way.
    if (!application.empty() && application.front() == '\\') application.remove_prefix(1);
    if (!detail::valid_key_name(application) || !detail::valid_key_name(section) ||
        !detail::valid_value_name(key))
        throw StoreError(StoreError::Kind::BadName, file,
                         "a settings name cannot hold control characters or a backslash");
    return {std::string(application), std::string(section)};
}

// Zero or a negative length means no limit, the same as none given.
std::string limited(std::string_view s, std::optional<LONG> length) {
    if (length && *length > 0) return text::cut(s, static_cast<std::size_t>(*length));
    return std::string(s);
}

}  // namespace

std::string settings_file() { return os::join_path(os::user_data_folder(), "settings.store"); }

std::optional<std::string> get_setting(std::string_view application, std::string_view section,
                                       std::string_view key) {
    auto& store = settings_store();
    const auto path = section_path(application, section, key, store.path());
    std::optional<std::string> out;
    store.read([&](const detail::Key& root) {
        if (const auto* k = root.find(path))
            if (const auto* v = k->value(key)) {
                // put_setting stores text only, but the file format also allows number:N, which is
                // answered in decimal.
                if (const auto* s = std::get_if<std::string>(&v->data)) out = *s;
                else out = std::to_string(std::get<std::int64_t>(v->data));
            }
    });
    return out;
}

void put_setting(std::string_view application, std::string_view section, std::string_view key,
                 std::string_view value) {
    auto& store = settings_store();
    const auto path = section_path(application, section, key, store.path());
    store.modify([&](detail::Key& root) {
        root.make(path).set(key, std::string(value));
        return true;
    });
}

std::string GETCONFIGW(std::string_view application, std::optional<std::string_view> section,
                       std::string_view key, std::optional<LONG> length,
                       std::optional<std::string_view> default_value, std::optional<BYTE>) {
    std::string_view def = default_value.value_or(std::string_view());
    try {
        auto v = get_setting(application, section.value_or(std::string_view()), key);
        // The default is cut to the length as well. limited returns a copy, so nothing points into
        // v after the return.
        return limited(v ? std::string_view(*v) : def, length);
    } catch (const std::exception& e) {
        log::system_log(log::kError, std::string("GETCONFIGW: ") + e.what());
        return limited(def, length);
    }
}

BYTE PUTCONFIGW(std::string_view application, std::optional<std::string_view> section,
                std::string_view key, std::optional<LONG> length, std::string_view value,
                std::optional<BYTE>) {
    try {
        // The cut comes before storing, so the rest of a longer value is gone for later reads.
        put_setting(application, section.value_or(std::string_view()), key, limited(value, length));
        return 1;
    } catch (const std::exception& e) {
        log::system_log(log::kError, std::string("PUTCONFIGW: ") + e.what());
        return 0;
    }
}

}  // namespace yeb::store
