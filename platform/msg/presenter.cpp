/*
 * Two ways to show a message and get its answer. The scripted one records what it is given and
 * replies from queues filled beforehand, all under one mutex, so threads may share it. The
 * terminal one prints to the standard error and asks on the standard input. Both fall back to the
 * message's default button when no answer is to be had.
 */
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "platform/msg/message.hpp"

namespace yeb::msg {

const char* button_caption(LONG button) {
    switch (button) {
        case OK: return "OK";
        case YES: return "Tak";
        case NO: return "Nie";
        case ABORT: return "Przerwij";
        case RETRY: return "Ponów";
        case IGNORE: return "Ignoruj";
        case CANCEL: return "Anuluj";
        default: return "?";
    }
}

// Answers queue per pair of warning flag and number, so standard warning 25 and catalogue message
// 25 do not use up each other's replies.
void ScriptedPresenter::answer(ULONG number, LONG button, bool standard_warning) {
    std::lock_guard lock(mu_);
    answers_[{standard_warning, number}].push_back(button);
}

LONG ScriptedPresenter::present(const Message& m) {
    std::lock_guard lock(mu_);
    shown_.push_back(m);
    auto it = answers_.find({m.standard_warning, m.number});
    // A used-up queue stays in the map, hence the test for empty. The scripted button is returned
    // as it is, without a check against the mask.
    if (it == answers_.end() || it->second.empty()) return m.default_button;
    const LONG b = it->second.front();
    it->second.pop_front();
    return b;
}

void ScriptedPresenter::show_notice(const Notice& n) {
    std::lock_guard lock(mu_);
    notices_.push_back(n);
}

void ScriptedPresenter::hide_notice(LONG number) {
    std::lock_guard lock(mu_);
    std::erase_if(notices_, [&](const Notice& n) { return n.number == number; });
}

std::vector<Message> ScriptedPresenter::shown() const {
    std::lock_guard lock(mu_);
    return shown_;
}

std::vector<Notice> ScriptedPresenter::notices() const {
    std::lock_guard lock(mu_);
    return notices_;
}

void ScriptedPresenter::clear() {
    std::lock_guard lock(mu_);
    answers_.clear();
    shown_.clear();
    notices_.clear();
}

namespace {

const char* kind_caption(int kind) {
    switch (kind) {
        case 2: return "Ostrzeżenie";
        case 3: return "Błąd";
        case 4: return "Pytanie";
        default: return "Informacja";
    }
}

void print_text(std::ostream& os, const std::string& label, const std::string& text) {
    // Blank text prints nothing, not even its label, so an entry without a cause gets no heading.
    auto end = text.find_last_not_of(' ');
    if (end == std::string::npos) return;
    os << label;
    for (std::size_t i = 0; i <= end; ++i) os << (text[i] == '|' ? '\n' : text[i]);
    os << '\n';
}

}  // namespace

LONG TerminalPresenter::present(const Message& m) {
    std::vector<LONG> buttons;
    // Each button is one bit: mask 70 gives 2, 4 and 64 in that order, so typing 3 below answers
    // 64.
    for (LONG b = OK; b <= CANCEL; b <<= 1)
        if ((m.entry.buttons & b) != 0) buttons.push_back(b);
    std::cerr << "[" << kind_caption(m.entry.kind) << (m.standard_warning ? " W" : " ")
              << m.number << "] ";
    print_text(std::cerr, "", m.entry.text);
    print_text(std::cerr, "Przyczyna: ", m.entry.cause);
    print_text(std::cerr, "Remedium: ", m.entry.remedy);
    print_text(std::cerr, "Zaawansowane: ", m.entry.details);
    // With no real choice or no terminal to ask, this returns at once instead of blocking.
    if (buttons.size() < 2 || !isatty(STDIN_FILENO)) return m.default_button;
    for (;;) {
        for (std::size_t i = 0; i < buttons.size(); ++i)
            std::cerr << "  " << i + 1 << ") " << button_caption(buttons[i])
                      << (buttons[i] == m.default_button ? " *" : "") << '\n';
        std::cerr << "> " << std::flush;
        std::string line;
        // At end of input, asking again would loop for ever.
        if (!std::getline(std::cin, line)) return m.default_button;
        if (line.empty()) return m.default_button;
        try {
            // Text that is no number throws, and 0 fails the range test; both print the menu
            // again.
            const std::size_t k = std::stoul(line);
            if (k >= 1 && k <= buttons.size()) return buttons[k - 1];
        } catch (const std::exception&) {
        }
    }
}

void TerminalPresenter::show_notice(const Notice& n) { print_text(std::cerr, "... ", n.text); }

void TerminalPresenter::hide_notice(LONG) {}

}  // namespace yeb::msg
