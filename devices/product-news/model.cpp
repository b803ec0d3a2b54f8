/*
 * Keeps the product news as text lines in the shared state and turns them into items and answers.
 * The CLI writes lines through format_item and the component asks has_newer, which reads them back
 * through parse_item, so these two must stay in step.
 */
#include <charconv>

#include "devices/product-news/product_news.hpp"

namespace yeb::product_news {

namespace {
// Indexed by Tab, so the order must follow the enum.
constexpr const char* kTabNames[] = {"omnibaz", "wazne"};
}

std::optional<Item> parse_item(std::string_view text) {
    const std::size_t blank = text.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    Item it;
    const std::string_view tab = text.substr(0, blank);
    if (tab == kTabNames[kOffers]) it.tab = kOffers;
    else if (tab == kTabNames[kImportant]) it.tab = kImportant;
    else return std::nullopt;
    std::string_view rest = text.substr(blank + 1);
    const std::size_t end = rest.find(' ');
    // Without a title end is npos, and substr then takes the whole rest.
    const std::string_view stamp = rest.substr(0, end);
    auto [p, ec] = std::from_chars(stamp.data(), stamp.data() + stamp.size(), it.stamp);
    // The number must fill the whole word: "5x" stops at the x, 99999999999 overflows 32 bits, and
    // -1 parses but is below zero.
    if (stamp.empty() || ec != std::errc{} || p != stamp.data() + stamp.size() || it.stamp < 0) return std::nullopt;
    if (end != std::string_view::npos) it.title = std::string(rest.substr(end + 1));
    return it;
}

std::string format_item(const Item& it) {
    // A tab value other than kImportant is written as omnibaz, which keeps the index in range.
    return std::string(kTabNames[it.tab == kImportant ? kImportant : kOffers]) + " " + std::to_string(it.stamp) +
           (it.title.empty() ? "" : " " + it.title);
}

simulator::Files files() { return simulator::Files::from_environment("YEB_PRODUCT_NEWS", "product-news"); }

simulator::State defaults() {
    simulator::State s;
    s.set("network", "1");
    return s;
}

// A state without the key counts as network up, in line with defaults().
bool network(const simulator::State& s) { return s.number("network", 1) != 0; }

std::vector<Item> items(const simulator::State& s) {
    std::vector<Item> out;
    for (const auto& line : s.all("item"))
        if (auto it = parse_item(line)) out.push_back(std::move(*it));
    return out;
}

bool has_newer(const simulator::State& s, int tab, std::int32_t since) {
    if (!network(s)) return false;  // nothing can be asked of the server
    // Strictly newer: an item stamped 1000 counts for since 999, not for 1000.
    for (const auto& it : items(s))
        if (it.tab == tab && it.stamp > since) return true;
    return false;
}

bool apply_setting(simulator::State& s, std::string_view key, std::string_view value) {
    if (key == "network" && (value == "0" || value == "1")) {
        s.set("network", std::string(value));
        return true;
    }
    return false;
}

std::string describe(const simulator::State& s) {
    std::string out = std::string("network=") + (network(s) ? "1" : "0") + "\n";
    for (const auto& it : items(s)) out += "item=" + format_item(it) + "\n";
    return out;
}

}  // namespace yeb::product_news
