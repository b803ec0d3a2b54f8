// The process-wide queue objects of the class library that hold document definitions and
// small dictionaries in memory (production warehouses, document definitions, car makes,
// colours, ...). Each object is loaded from the database by ZALADUJZBAZY and emptied by
// free(); the module that owns a queue's rows installs its loader (set_loader). An object
// without a loader loads nothing and stays empty. The objects lock themselves; the order
// and the threads of loading belong to the start-up.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exports/types.hpp"

namespace yeb::ext {

class GlobalQueue {
public:
    // A loader fills the rows (one text per row; the layout is the owner's).
    using Loader = std::function<void(std::vector<std::string>& rows)>;

    explicit GlobalQueue(std::string_view name) : name_(name) {}
    GlobalQueue(const GlobalQueue&) = delete;
    GlobalQueue& operator=(const GlobalQueue&) = delete;

    const std::string& name() const { return name_; }
    void set_loader(Loader l);
    // Run by free(), after the rows are gone: the owner drops what it keeps beside them.
    void set_on_free(std::function<void()> f);
    void ZALADUJZBAZY();
    void free();  // FREE, FREEKOLORY, ZWOLNIJ, CZYSC and the first virtual operation
    std::size_t size() const;
    bool loaded() const;
    // One row more (ADDKOLOR and the like); the first row that `match` accepts (GETKOLOR).
    void add(std::string row);
    std::optional<std::string> find(const std::function<bool(const std::string&)>& match) const;
    int loads() const { return loads_.load(); }
    int frees() const { return frees_.load(); }

private:
    std::string name_;
    mutable std::mutex mu_;
    Loader loader_;
    std::function<void()> on_free_;
    std::vector<std::string> rows_;
    bool loaded_ = false;
    std::atomic<int> loads_{0}, frees_{0};
};

// The five document queue objects, in load order.
std::vector<GlobalQueue*> document_queues();
// The nineteen dictionary queue objects, in load order.
std::vector<GlobalQueue*> dictionary_queues();
// By name (case kept as in the lists above); null when unknown.
GlobalQueue* global_queue(std::string_view name);

}  // namespace yeb::ext
