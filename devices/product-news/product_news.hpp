// Our product-information component: the maker's product news as a simulator, a class
// of our COM stand-in (shared/product_information.hpp) loaded from the module
// libyeb_product_news.so, with its state in a file that the CLI `product-news` shapes.
//
// State: whether the network is available, and the items each tab knows with their time
// stamps (seconds since 1990-01-01). A check answers non-zero when the tab has an item
// newer than the stamp it is given, and 0 while the network is down. Files, fault plan
// and journal as devices/simulator-kit/simulator.hpp describes them, prefix
// YEB_PRODUCT_NEWS, folder product-news.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/simulator-kit/simulator.hpp"

namespace yeb::product_news {

enum Tab { kOffers = 0, kImportant = 1 };

struct Item {
    int tab = kOffers;
    std::int32_t stamp = 0;
    std::string title;
    bool operator==(const Item&) const = default;
};

// "omnibaz|wazne STAMP TITLE"; nullopt for anything else.
std::optional<Item> parse_item(std::string_view text);
std::string format_item(const Item&);

simulator::Files files();
simulator::State defaults();  // network up, no items

bool network(const simulator::State&);
std::vector<Item> items(const simulator::State&);
bool has_newer(const simulator::State&, int tab, std::int32_t since);

// network=0|1; false for an unknown key or a bad value.
bool apply_setting(simulator::State&, std::string_view key, std::string_view value);
std::string describe(const simulator::State&);

}  // namespace yeb::product_news
