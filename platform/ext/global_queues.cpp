/*
 * Keeps a fixed set of named in-memory row lists, built on first use and reachable as two ordered
 * lists or by name. A queue fills through whatever loader was installed and is emptied by free(),
 * which then tells the owner. Each queue has its own mutex for rows, callbacks and the loaded
 * flag. The loader and the on-free callback run with that mutex released, so they may call back
 * into the same queue.
 */
#include "platform/ext/global_queues.hpp"

#include <array>
#include <memory>

namespace yeb::ext {

void GlobalQueue::set_loader(Loader l) {
    std::lock_guard lock(mu_);
    loader_ = std::move(l);
}

void GlobalQueue::ZALADUJZBAZY() {
    // Works on a copy of the loader, so a slow database read does not block readers and set_loader
    // can run meanwhile.
    Loader l;
    {
        std::lock_guard lock(mu_);
        l = loader_;
    }
    // Rows are gathered aside and swapped in at the end: readers see the old rows until then, and
    // a loader that throws leaves rows and flag untouched. Without a loader the queue ends up
    // empty but still counts as loaded.
    std::vector<std::string> rows;
    if (l) l(rows);
    std::lock_guard lock(mu_);
    rows_ = std::move(rows);
    loaded_ = true;
    ++loads_;
}

void GlobalQueue::set_on_free(std::function<void()> f) {
    std::lock_guard lock(mu_);
    on_free_ = std::move(f);
}

void GlobalQueue::free() {
    std::function<void()> f;
    {
        std::lock_guard lock(mu_);
        rows_.clear();
        rows_.shrink_to_fit();
        loaded_ = false;
        ++frees_;
        f = on_free_;
    }
    // Called after the lock is released; mu_ is not recursive, so a callback that asked this queue
    // for size() would otherwise deadlock.
    if (f) f();
}

std::size_t GlobalQueue::size() const {
    std::lock_guard lock(mu_);
    return rows_.size();
}

void GlobalQueue::add(std::string row) {
    std::lock_guard lock(mu_);
    rows_.push_back(std::move(row));
}

// Returns a copy, so the result outlives a later free(). `match` runs under the lock and must not
// call this queue's own methods.
std::optional<std::string> GlobalQueue::find(const std::function<bool(const std::string&)>& match) const {
    std::lock_guard lock(mu_);
    for (const auto& r : rows_)
        if (match(r)) return r;
    return std::nullopt;
}

bool GlobalQueue::loaded() const {
    std::lock_guard lock(mu_);
    return loaded_;
}

namespace {

constexpr std::array<const char*, 5> kDocuments = {
    "OG_SPR_QMAGAZYNYPRODUKCJI", "OG_ADM_QMAGAZYNYDOKUMENTOW", "OG_ADM_QSERIEDOKUMENTOW",
    "OG_ADM_QRODZAJEKNTDOKUMENTOW", "OG_ADM_QDEFINICJEDOKUMENTOW"};

constexpr std::array<const char*, 19> kDictionaries = {
    "OG_SPR_QMARKISAMOCHODOW",       "OQUEUERODZAJEKNT",
    "OG_SPR_QROZBICIETRANSPORTU",    "OG_SPR_QPRIORYTETYRABATOW",
    "OG_SPR_QPRIORYTETYREZERWACJI",  "OG_SRT_QPROGAMJEDNORAZOWEJ",
    "OG_BIN_QTYPYDANYCH",            "OG_SPR_QJEDNOSTKISKLADOWANIA",
    "OG_SPR_QRODZAJKOSZTUDODATKOWEGO", "OG_SPR_QPRZYCZYNAZVAT",
    "OG_SPR_QKODYFIASKA",            "OG_SPR_QKODYFIASKAZAKUP",
    "OG_SPR_QPRZYCZYNAKOREKTY",      "OG_SPR_QPRZYCZYNAKOREKTYZAKUP",
    "OG_SPR_QINCOTERMSSYMBOLE",      "OG_SPR_QINCOTERMSMIEJSCA",
    "OG_SPR_QTRANSAKCJESADIST",      "OG_SPR_QTRANSPORTSADIST",
    "OQZKOLORY"};

// Holding the queues by unique_ptr keeps their addresses fixed, so the raw pointers handed out
// below stay valid for the rest of the process.
struct Objects {
    std::vector<std::unique_ptr<GlobalQueue>> docs, dicts;
    Objects() {
        for (const char* n : kDocuments) docs.push_back(std::make_unique<GlobalQueue>(n));
        for (const char* n : kDictionaries) dicts.push_back(std::make_unique<GlobalQueue>(n));
    }
};

// Never destroyed: a loader thread may still fill a queue while the process exits.
Objects& objects() {
    static Objects& o = *new Objects;
    return o;
}

std::vector<GlobalQueue*> raw(const std::vector<std::unique_ptr<GlobalQueue>>& v) {
    std::vector<GlobalQueue*> out;
    for (const auto& q : v) out.push_back(q.get());
    return out;
}

}  // namespace

std::vector<GlobalQueue*> document_queues() { return raw(objects().docs); }
std::vector<GlobalQueue*> dictionary_queues() { return raw(objects().dicts); }

GlobalQueue* global_queue(std::string_view name) {
    for (const auto& q : objects().docs)
        if (q->name() == name) return q.get();
    for (const auto& q : objects().dicts)
        if (q->name() == name) return q.get();
    return nullptr;
}

}  // namespace yeb::ext
