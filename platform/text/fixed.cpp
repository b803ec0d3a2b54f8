/*
 * Cuts, pads, aligns and compares UTF-8 texts by character. byte_offset turns a character count
 * into a byte position, and the cutting functions rely on it, directly or through cut and pad.
 * Aligning first strips blanks from both ends, then cuts, then fills up to the width.
 */
#include "platform/text/fixed.hpp"

#include "platform/text/utf8.hpp"

namespace yeb::text {
namespace {

std::string_view trim_left(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

std::string blanks(std::size_t n) { return std::string(n, ' '); }

}  // namespace

std::string_view clip(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

std::string cut(std::string_view s, std::size_t n) { return std::string(s.substr(0, byte_offset(s, n))); }

std::string pad(std::string_view s, std::size_t n) {
    // Cutting comes first, so at most n characters are left and n - have cannot wrap below zero.
    const std::size_t end = byte_offset(s, n);
    std::string out(s.substr(0, end));
    const std::size_t have = char_count(out);
    if (have < n) out.append(n - have, ' ');
    return out;
}

std::string string_value(std::string_view s, std::size_t n) {
    return std::string(clip(s.substr(0, byte_offset(s, n))));
}

std::string cstring_value(std::string_view s, std::size_t n) {
    // The guard keeps n - 1 from wrapping to a huge width when n is 0.
    return string_value(s, n == 0 ? 0 : n - 1);
}

std::string sub(std::string_view s, std::size_t start, std::size_t len) {
    // Position 0 is taken as 1; otherwise start - 1 would wrap.
    if (start == 0) start = 1;
    const std::size_t from = byte_offset(s, start - 1);
    const std::string_view rest = s.substr(from);
    return std::string(rest.substr(0, byte_offset(rest, len)));
}

std::string left(std::string_view s, std::size_t n) { return pad(clip(trim_left(s)), n); }

std::string right(std::string_view s, std::size_t n) {
    const std::string body = cut(clip(trim_left(s)), n);
    // cut leaves at most n characters, so the subtraction stays at zero or above.
    return blanks(n - char_count(body)) + body;
}

std::string centre(std::string_view s, std::size_t n) {
    const std::string body = cut(clip(trim_left(s)), n);
    const std::size_t room = n - char_count(body);
    // For "abcd" in width 7, room is 3: one blank before, two after.
    return blanks(room / 2) + body + blanks(room - room / 2);
}

int compare_clipped(std::string_view a, std::string_view b) {
    a = clip(a);
    b = clip(b);
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t ca = next_char(a, i);
        const char32_t cb = next_char(b, j);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    // One text is a prefix of the other here, and the longer one sorts after it.
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

bool equal_clipped(std::string_view a, std::string_view b) { return clip(a) == clip(b); }

void replace_all(std::string& target, std::string_view from, std::string_view to) {
    if (from.empty()) return;
    // The result is built apart, so target stays intact until the last line even if from or to
    // point into it.
    std::string out;
    std::size_t pos = 0;
    for (std::size_t hit; (hit = target.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
        out.append(target, pos, hit - pos);
        out.append(to);
    }
    // Any hit moves pos past a non-empty from, so 0 means no hit and target is left alone.
    if (pos == 0) return;
    out.append(target, pos, std::string::npos);
    target = std::move(out);
}

void STRINGREPLACE(std::string& target, std::string_view old_text, std::string_view new_text) {
    replace_all(target, old_text, new_text);
}

}  // namespace yeb::text
