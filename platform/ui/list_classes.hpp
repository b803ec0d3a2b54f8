// The list helpers of the window frame: the popup menu class and the sort header of a
// list (in memory, or handing the order to the procedure for the server to sort).
#pragma once

#include <string>
#include <vector>

#include "platform/ui/control.hpp"

namespace yeb::ui {

class PopupMenu {
public:
    // "-" is a separator; `name` identifies the item (its text when empty).
    void add(std::string text, std::string name = {});
    void add_separator() { add("-"); }
    void set_enabled(const std::string& name, bool on);
    bool enabled(const std::string& name) const;
    std::size_t size() const { return items_.size(); }
    // The item at 1-based position n ("" when there is none), e.g. for Ctrl+1..Ctrl+9.
    std::string name_at(int n) const;
    // Shows the menu through the dialog service; the chosen item's name, "" for none.
    std::string ask() const;

private:
    struct Item {
        std::string text, name;
        bool enabled = true;
    };
    std::vector<Item> items_;
};

// Sorting a list by one of its columns. A column asked again reverses the order.
// Texts compare as Polish text without regard to case; numbers as numbers.
class SortHeader {
public:
    // Sorts the rows of the list in memory by the column (1-based); the highlight and
    // the marks stay with their rows.
    void sort_rows(Control& list, int column);
    // Only records the column and direction, for a procedure whose view sorts.
    void choose(int column);
    int column() const { return column_; }
    bool descending() const { return descending_; }
    void reset() { column_ = 0; descending_ = false; }

private:
    int column_ = 0;
    bool descending_ = false;
};

}  // namespace yeb::ui
