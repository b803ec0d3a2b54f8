/*
 * Keeps a control's value as text and converts it on demand: real() parses the string, number()
 * rounds that result, and set_real writes back through format_real. The longest text a field takes
 * is worked out from its kind, picture and max_length together. Replacing the rows of a list pulls
 * the highlight, the first shown row and the marks back into the new range, and a drop list's
 * value then follows its highlighted row.
 */
#include "platform/ui/control.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace yeb::ui {

std::string_view kind_name(ControlKind k) {
    switch (k) {
    case ControlKind::Prompt: return "prompt";
    case ControlKind::Entry: return "entry";
    case ControlKind::Text: return "text";
    case ControlKind::Check: return "check";
    case ControlKind::Option: return "option";
    case ControlKind::Radio: return "radio";
    case ControlKind::Spin: return "spin";
    case ControlKind::List: return "list";
    case ControlKind::DropList: return "droplist";
    case ControlKind::Sheet: return "sheet";
    case ControlKind::Tab: return "tab";
    case ControlKind::Button: return "button";
    case ControlKind::Image: return "image";
    case ControlKind::Panel: return "panel";
    case ControlKind::Group: return "group";
    case ControlKind::Toolbar: return "toolbar";
    }
    return "?";
}

// Halves round away from zero: "2.5" gives 3, "-2.5" gives -3.
long long Control::number() const {
    return std::llround(real());
}

double Control::real() const {
    if (value.empty()) return 0;
    char* end = nullptr;
    double v = std::strtod(value.c_str(), &end);
    // strtod reads a leading number and ignores what follows, so "12 kg" gives 12; end still at
    // the start means there was no number.
    return end == value.c_str() ? 0 : v;
}

std::string format_real(double v) {
    // Whole values below 1e15 convert to long long exactly; fractions, larger values, infinities
    // and NaN take the ten-digit form below.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
        return std::to_string(static_cast<long long>(v));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

void Control::set_real(double v) { value = format_real(v); }

// "@s16" -> 16, "@n-14" -> 14, "@n8.2~ MB~" -> 8; 0 when the picture gives no width.
static int picture_width(const std::string& p) {
    if (p.size() < 3 || p[0] != '@') return 0;
    std::size_t i = 2;
    while (i < p.size() && (p[i] == '-' || p[i] == '_' || p[i] == '$' || p[i] == '*')) ++i;
    int w = 0;
    while (i < p.size() && p[i] >= '0' && p[i] <= '9') w = w * 10 + (p[i++] - '0');
    return w;
}

int Control::text_limit() const {
    int pw = (kind == ControlKind::Entry || kind == ControlKind::Text) ? picture_width(picture) : 0;
    if (numeric_picture()) pw = 0;  // a number's picture sets its display, not its digits
    if (pw > 0 && max_length > 0) return pw < max_length ? pw : max_length;
    return pw > 0 ? pw : max_length;
}

bool Control::numeric_picture() const {
    return picture.size() >= 2 && picture[0] == '@' && (picture[1] == 'n' || picture[1] == 'N');
}

bool Control::is_field() const {
    switch (kind) {
    case ControlKind::Entry:
    case ControlKind::Text:
    case ControlKind::Check:
    case ControlKind::Option:
    case ControlKind::Spin:
    case ControlKind::DropList:
        return true;
    default:
        return false;
    }
}

void Control::set_rows(std::vector<ListRow> r) {
    rows = std::move(r);
    if (selected > row_count()) selected = row_count();
    // A drop list is left at 0 here, so a reload does not choose a row for it.
    if (selected < 1 && !rows.empty() && kind == ControlKind::List) selected = 1;
    if (top > row_count()) top = row_count() > 0 ? row_count() : 1;
    if (top < 1) top = 1;
    // Marks are row numbers, not entries: mark 3 stays on whichever row is now third.
    std::set<int> keep;
    for (int m : marks)
        if (m <= row_count()) keep.insert(m);
    marks = std::move(keep);
    if (kind == ControlKind::DropList) {
        // Without a highlighted row the old value stays.
        if (const ListRow* h = highlighted()) value = h->field(from);
    }
}

}  // namespace yeb::ui
