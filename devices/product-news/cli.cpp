// product-news: the simulated product-information component from scripts and tests.
#include <stdexcept>
#include <string>
#include <vector>

#include "devices/product-news/product_news.hpp"
#include "platform/time/time.hpp"

namespace {

namespace pn = yeb::product_news;
namespace sim = yeb::simulator;

// Handles the two commands that the shared CLI lacks. A value is the exit code; nullopt means the
// command is not one of these, or has the wrong number of words. The first word is read unchecked,
// so the list must not be empty.
std::optional<int> own(const sim::Files& files, const std::vector<std::string>& a) {
    if (a[0] == "add-item" && a.size() >= 3) {
        // Rebuilds the item as a single text so that parse_item is the one judge of tab and stamp.
        // "now" becomes the current time stamp first, since the parser takes digits only.
        std::string text = a[1] + " " + (a[2] == "now" ? std::to_string(yeb::time::TIMESTAMP()) : a[2]);
        // The shell has split the title into words; they are joined again with single blanks.
        for (std::size_t i = 3; i < a.size(); ++i) text += " " + a[i];
        const auto item = pn::parse_item(text);
        // Thrown before the state is opened, so a bad item changes no file.
        if (!item) throw std::invalid_argument("bad item " + text);
        sim::Locked dev(files, pn::defaults());
        // add keeps the items already there, where set would replace them.
        dev.state().add("item", pn::format_item(*item));
        // The change is made on the copy in memory, and save() is what writes it out.
        dev.save();
        return 0;
    }
    if (a[0] == "clear-items" && a.size() == 1) {
        sim::Locked dev(files, pn::defaults());
        // Drops the lines of this key together and leaves the network setting alone.
        dev.state().remove("item");
        dev.save();
        return 0;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    // The last two hooks are filled in here: apply_setting serves "set network=0|1", and own
    // serves add-item and clear-items.
    const sim::Cli cli{
        "product-news",
        "usage: product-news status | reset | journal [--clear] | set-fault RULE | set-fault --clear |\n"
        "                    set network=0|1 | add-item omnibaz|wazne STAMP|now [TITLE...] | clear-items | --help\n",
        "  status            the network and the items of each tab, and the fault plan\n"
        "  reset             network up, no items, the journal emptied (the fault plan stays)\n"
        "  journal [--clear] the calls the component received, or empty it\n"
        "  set-fault RULE    adds a rule: \"create missing|none|other-version\",\n"
        "                    \"TARGET com-error NUMBER [TEXT]\", \"METHOD refuse [NUMBER]\",\n"
        "                    \"METHOD missing\"; METHOD is GetIsNetworkAvailable,\n"
        "                    SprawdzNoweInfoOmnibaz or SprawdzNoweWazneInfo\n"
        "  set network=0|1   the network as the component sees it\n"
        "  add-item TAB STAMP TITLE\n"
        "                    an item of tab omnibaz or wazne, STAMP in seconds since\n"
        "                    1990-01-01 (now: this moment)\n"
        "  clear-items       no items\n"
        "\n"
        "  YEB_PRODUCT_NEWS_STATE        the state file (default\n"
        "                                ~/.local/share/yeb/product-news/state)\n"
        "  YEB_PRODUCT_NEWS_JOURNAL      the journal (default STATE.journal)\n"
        "  YEB_PRODUCT_NEWS_FAULTS_FILE  the fault plan (default STATE.faults)\n"
        "  YEB_PRODUCT_NEWS_FAULTS       rules of a fault plan given inline\n",
        &pn::files,
        &pn::defaults,
        &pn::describe,
        &pn::apply_setting,
        &own};
    return sim::cli_main(cli, argc, argv);
}
