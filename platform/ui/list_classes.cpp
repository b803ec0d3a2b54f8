/*
 * Builds popup menus whose items are known by name, and sorts a list control's rows while its
 * highlight and marks follow them. Positions are 1-based both in menus and in lists, and 0 means
 * none. The sort keeps its column and direction between calls, so asking twice for the same column
 * gives opposite orders.
 */
#include "platform/ui/list_classes.hpp"

#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "platform/text/polish.hpp"
#include "platform/ui/dialogs.hpp"

namespace yeb::ui {

void PopupMenu::add(std::string text, std::string name) {
    if (name.empty()) name = text;
    items_.push_back({std::move(text), std::move(name), true});
}

void PopupMenu::set_enabled(const std::string& name, bool on) {
    for (auto& i : items_)
        if (i.name == name) i.enabled = on;
}

bool PopupMenu::enabled(const std::string& name) const {
    for (auto& i : items_)
        if (i.name == name) return i.enabled && i.text != "-";
    return false;
}

std::string PopupMenu::name_at(int n) const {
    if (n < 1 || n > static_cast<int>(items_.size())) return {};
    const Item& i = items_[n - 1];
    return i.text == "-" ? std::string() : i.name;
}

std::string PopupMenu::ask() const {
    std::vector<std::string> shown;
    // A disabled item is marked by a leading "~", so "Delete" is sent as "~Delete"; separators go
    // as they are.
    for (auto& i : items_) shown.push_back(i.text == "-" ? i.text : (i.enabled ? "" : "~") + i.text);
    int n = dialogs().popup_menu(shown);
    if (n < 1 || n > static_cast<int>(items_.size()) || !items_[n - 1].enabled) return {};
    return name_at(n);
}

// The whole text has to be a number: "12" is one, "12a" is compared as text.
static bool as_number(const std::string& s, double& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return *end == '\0';
}

void SortHeader::choose(int column) {
    if (column == column_) {
        descending_ = !descending_;
    } else {
        column_ = column;
        descending_ = false;
    }
}

void SortHeader::sort_rows(Control& list, int column) {
    if (column < 1 || column > static_cast<int>(list.columns.size())) return;
    choose(column);
    int field = list.columns[column - 1].field;
    std::vector<int> order(list.rows.size());
    std::iota(order.begin(), order.end(), 0);
    auto less = [&](int a, int b) {
        const std::string x = list.rows[a].field(field), y = list.rows[b].field(field);
        double dx, dy;
        if (as_number(x, dx) && as_number(y, dy)) return dx < dy;
        return text::compare_ci(x, y) < 0;
    };
    // Descending swaps the arguments instead of reversing the result, so equal rows keep their
    // order both ways.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return descending_ ? less(b, a) : less(a, b); });
    std::vector<ListRow> rows;
    std::set<int> marks;
    int selected = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        rows.push_back(std::move(list.rows[order[i]]));
        // Rows b, a, c with row 1 highlighted sort to a, b, c, and the highlight moves to 2.
        int old = order[i] + 1, now = static_cast<int>(i) + 1;
        if (old == list.selected) selected = now;
        if (list.marks.count(old)) marks.insert(now);
    }
    list.rows = std::move(rows);
    list.marks = std::move(marks);
    list.selected = selected;
}

}  // namespace yeb::ui
