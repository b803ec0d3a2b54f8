// The error manager: it holds the message catalogue (its entry queue) and raises
// messages by number. THROW shows, or collects while the calling thread has set a
// capture mode; SET leaves an error pending; GETTRESC gives a text without showing it.
// Capture mode, the pending error and the collected messages belong to the calling
// thread; the catalogue is shared.
#pragma once

#include <array>
#include <atomic>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/exports/types.hpp"
#include "platform/msg/entry.hpp"
#include "platform/msg/error_state.hpp"
#include "platform/msg/message.hpp"

namespace yeb::msg {

struct PendingError {
    ULONG number = 0;
    std::array<std::string, 4> args;
    ErrorState state;  // the error state as it was when the error was set
};

class ErrorManagerClass {
public:
    static constexpr std::string_view yeb_export_name = "ERRORMANAGERCLASS";  // as a method's self
    ErrorManagerClass();
    ErrorManagerClass(const ErrorManagerClass&) = delete;
    ErrorManagerClass& operator=(const ErrorManagerClass&) = delete;

    // --- the catalogue (entry queue)
    void free_entries();
    void add_entry(const Entry& e);  // a number already held is replaced
    std::optional<Entry> find_entry(LONG id) const;
    std::size_t entry_count() const;
    std::vector<Entry> entries() const;  // in order of filling

    // Prepares for a new catalogue: the calling thread's pending error, descriptions
    // and collected messages are dropped.
    void INICJUJBLEDY();

    LONG THROW(LONG number, std::string_view a1 = {}, std::string_view a2 = {},
               std::string_view a3 = {}, std::string_view a4 = {});
    LONG THROW();  // the pending error again; 0 when none
    void SET(LONG number, std::string_view a1 = {}, std::string_view a2 = {},
             std::string_view a3 = {}, std::string_view a4 = {});
    void SETOPISY(std::string_view a1 = {}, std::string_view a2 = {}, std::string_view a3 = {},
                  std::string_view a4 = {});
    // The main text of `number` with the arguments of the last SETOPISY.
    std::string GETTRESC(LONG number);
    // Keeps the thread's current error state for the message that follows.
    void SETERRORS();
    void SETCAPTUREMODE(LONG mode);  // 0 shows; any other mode collects
    LONG GETCAPTUREMODE() const;

    std::optional<PendingError> pending() const;
    void clear_pending();
    std::vector<Message> captured() const;  // collected while in capture mode
    void clear_captured();

    // The message this manager's catalogue makes of a number and its arguments.
    Message compose(ULONG number, const std::array<std::string, 4>& args,
                    const ErrorState& state) const;

private:
    struct ThreadState;
    ThreadState& mine() const;
    ErrorState take_state() const;

    const std::uint64_t id_;
    mutable std::shared_mutex mu_;
    std::vector<Entry> entries_;
    std::unordered_map<LONG, std::size_t> index_;
};

ErrorManagerClass& GLOBALERRORS();
ErrorManagerClass& OGE();  // the same object

}  // namespace yeb::msg
