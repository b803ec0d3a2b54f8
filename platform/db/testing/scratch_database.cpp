/*
 * Creates a uniquely named database, opens it as the main connection and later removes it. For
 * PostgreSQL, create() first connects to the administrative database to make the new one, then
 * reconnects to that; drop() goes back the same way. A non-empty source_ marks that there is
 * something to remove.
 */
#include "platform/db/testing/scratch_database.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "platform/db/error.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"

namespace yeb::db::testing {

namespace fs = std::filesystem;

std::string test_folder() {
    const char* t = std::getenv("YEB_TEST_TMP");
    fs::path p = (t != nullptr && *t != '\0') ? fs::path(t) : fs::temp_directory_path() / "yeb-test";
    fs::create_directories(p);
    return p.string();
}

bool ScratchDatabase::create(Engine engine, std::string_view prefix, std::string* why,
                             bool* skipped) {
    static std::atomic<int> n{0};
    // The process id separates test programs running at once, the counter the databases within
    // one: 4711_0, then 4711_1.
    const std::string tag = std::to_string(getpid()) + "_" + std::to_string(n++);
    if (skipped) *skipped = false;
    if (engine == Engine::sqlite) {
        path_ = test_folder() + "/" + std::string(prefix) + "_" + tag + ".yeb";
        fs::remove(path_);
        source_ = "sqlite:" + path_;
        OpenOptions o;
        o.create = true;
        if (open_main(source_, o)) return true;
        if (why) *why = FILEERROR();
        return false;
    }
    const char* pg = std::getenv("YEB_TEST_PG");
    if (pg == nullptr || *pg == '\0') {
        if (why) *why = "YEB_TEST_PG is not set: PostgreSQL cases skipped";
        if (skipped) *skipped = true;
        return false;
    }
    admin_ = pg;
    dbname_ = "yebt_" + std::string(prefix) + "_" + tag;
    if (!open_main(admin_) || EXECSQL("CREATE DATABASE " + dbname_) != 0) {
        if (why) *why = FILEERROR();
        dbname_.clear();
        close_main();
        return false;
    }
    close_main();
    // The same URI with the new database in place of the administrative one.
    const auto slash = admin_.find('/', admin_.find("://") + 3);
    const auto query = admin_.find('?', slash);
    // With dbname_ yebt_db_4711_0, a URI ending in /postgres?port=5433 now ends in
    // /yebt_db_4711_0?port=5433.
    source_ = admin_.substr(0, slash + 1) + dbname_ +
              (query == std::string::npos ? "" : admin_.substr(query));
    if (open_main(source_)) return true;
    if (why) *why = FILEERROR();
    return false;
}

void ScratchDatabase::drop() {
    // Makes a second call harmless, as when the destructor follows an explicit drop().
    if (source_.empty()) return;
    transactions().rollback();
    close_main();
    if (!path_.empty()) {
        fs::remove(path_);
        fs::remove(path_ + "-wal");
        fs::remove(path_ + "-shm");
    }
    // PostgreSQL refuses to drop the database a session is connected to, hence the administrative
    // connection; FORCE ends sessions other threads may have left open.
    if (!dbname_.empty() && open_main(admin_)) {
        EXECSQL("DROP DATABASE IF EXISTS " + dbname_ + " WITH (FORCE)");
        close_main();
    }
    source_.clear();
    path_.clear();
    dbname_.clear();
}

}  // namespace yeb::db::testing
