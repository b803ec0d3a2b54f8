// What windows need of the runtime and of the settings store, behind one seam: the
// programming-interface mode, the open-message-window flag, the calling thread's
// request/response values and mailbox, the global threads table and the per-user
// settings store. The default keeps all of it in this process; the runtime's adapter
// replaces it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace yeb::ui {

// One item of a thread's mailbox: a notification (code, parameter) or a posted event.
struct Mail {
    bool notification = true;
    int code = 0;
    long param = 0;
};

class RuntimeLink {
public:
    virtual ~RuntimeLink() = default;

    virtual bool api_mode() = 0;             // QZAPIACTIVE: no windows, no questions
    virtual bool message_window_open() = 0;  // G_OTWARTEOKNOYEBERR

    // GLOBALREQUEST / GLOBALRESPONSE of the calling thread.
    virtual long request() = 0;
    virtual void set_request(long v) = 0;
    virtual long response() = 0;
    virtual void set_response(long v) = 0;

    // The calling thread's mailbox.
    virtual std::optional<Mail> take_mail() = 0;
    virtual void post_to_self(Mail m) = 0;

    // The global threads table: the window procedure's entry for the calling thread.
    virtual void register_window(std::string_view procedure) = 0;
    virtual void unregister_window(std::string_view procedure) = 0;

    // The per-user settings store, under the application's id.
    virtual std::string get_setting(std::string_view section, std::string_view key, std::string_view fallback) = 0;
    virtual void put_setting(std::string_view section, std::string_view key, std::string_view value) = 0;
};

// A link that keeps everything in this process (thread-local request, response and
// mailbox; one threads table and one settings map per process). Its extra calls let
// tests and the headless backend set the flags and read the table.
class LocalRuntimeLink : public RuntimeLink {
public:
    LocalRuntimeLink();
    ~LocalRuntimeLink() override;

    bool api_mode() override;
    bool message_window_open() override;
    long request() override;
    void set_request(long v) override;
    long response() override;
    void set_response(long v) override;
    std::optional<Mail> take_mail() override;
    void post_to_self(Mail m) override;
    void register_window(std::string_view procedure) override;
    void unregister_window(std::string_view procedure) override;
    std::string get_setting(std::string_view section, std::string_view key, std::string_view fallback) override;
    void put_setting(std::string_view section, std::string_view key, std::string_view value) override;

    void set_api_mode(bool on);
    void set_message_window_open(bool on);
    // Number of entries of `procedure` in the threads table (any thread).
    int registered(std::string_view procedure);

private:
    struct State;
    std::unique_ptr<State> s_;
};

RuntimeLink& runtime_link();
void set_runtime_link(std::shared_ptr<RuntimeLink> link);  // nullptr = the local default

}  // namespace yeb::ui
