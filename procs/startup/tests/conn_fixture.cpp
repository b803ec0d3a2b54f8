#include "procs/startup/tests/conn_fixture.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "platform/db/error.hpp"
#include "platform/db/schema.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/dictionary/tables.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/os/bytes.hpp"
#include "platform/os/env.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "procs/startup/database_checks.hpp"
#include "procs/startup/message_catalogue.hpp"
#include "shared/configuration_group.hpp"

namespace fs = std::filesystem;
namespace db = yeb::db;
namespace dict = yeb::dict;

namespace conn_test {

namespace {
std::string machine_dir() {
    static const std::string d = [] {
        std::string p = tmp_dir() + "/conn_machine_" + std::to_string(getpid());
        fs::create_directories(p);
        yeb::os::set_env("YEB_MACHINE_DIR", p);
        return p;
    }();
    return d;
}

std::string query_param(const std::string& uri, const std::string& key) {
    auto q = uri.find('?');
    if (q == std::string::npos) return {};
    std::string rest = uri.substr(q + 1);
    std::size_t i = 0;
    while (i < rest.size()) {
        auto amp = rest.find('&', i);
        std::string kv = rest.substr(i, amp == std::string::npos ? std::string::npos : amp - i);
        if (kv.rfind(key + "=", 0) == 0) return kv.substr(key.size() + 1);
        if (amp == std::string::npos) break;
        i = amp + 1;
    }
    return {};
}
}  // namespace

std::string tmp_dir() {
    const char* t = std::getenv("YEB_TEST_TMP");
    fs::path p = t ? t : fs::temp_directory_path() / "yeb-test";
    fs::create_directories(p);
    return p.string();
}

void write_installation(const std::vector<std::pair<std::string, std::string>>& values, unsigned mode) {
    std::string path = machine_dir() + "/database-logins.ini";
    fs::remove(path);
    {
        std::ofstream f(path);
        f << "[logins]\n";
        for (const auto& [k, v] : values) f << k << "=" << v << "\n";
    }
    ::chmod(path.c_str(), mode);
}

void write_default_installation() {
    write_installation({{"key", std::string(64, 'a')},
                        {"bootstrap_login", "yeb"},
                        {"bootstrap_password", "start;pw}"}});
}

std::string engine_name(const ::testing::TestParamInfo<db::Engine>& p) {
    return p.param == db::Engine::sqlite ? "SQLite" : "PostgreSQL";
}

void ConnDb::SetUp() {
    static std::atomic<int> n{0};
    std::string tag = std::to_string(getpid()) + "_" + std::to_string(n++);
    yeb::rt::LQZMAINTHREAD = yeb::rt::thread_number();
    write_default_installation();
    yeb::startup::ZaladujDefinicjeKomunikatow();
    presenter_ = std::make_shared<yeb::msg::ScriptedPresenter>();
    yeb::msg::set_presenter(presenter_);
    yeb::shared::Grupa_konfiguracji::reset();
    yeb::startup::set_program_version(std::nullopt);

    if (!pg()) {
        path_ = tmp_dir() + "/conn_" + tag + ".yeb";
        fs::remove(path_);
        source_ = "sqlite:" + path_;
        db::OpenOptions o;
        o.create = true;
        db::DriverError e;
        db::Source s;
        ASSERT_TRUE(db::parse_source(source_, s));
        auto c = db::Connection::open(s, o, &e);
        ASSERT_TRUE(c) << e.message;
    } else {
        const char* uri = std::getenv("YEB_TEST_PG");
        if (uri == nullptr || *uri == '\0') GTEST_SKIP() << "YEB_TEST_PG is not set: PostgreSQL cases skipped";
        admin_uri_ = uri;
        host_ = query_param(admin_uri_, "host");
        ASSERT_FALSE(host_.empty()) << "the test cluster is reached through its socket folder";
        dbname_ = "yebc_" + tag;
        db::Source s;
        ASSERT_TRUE(db::parse_source(admin_uri_, s));
        db::DriverError e;
        auto c = db::Connection::open(s, {}, &e);
        ASSERT_TRUE(c) << e.message;
        ASSERT_TRUE(c->exec("CREATE DATABASE " + dbname_)) << c->last_error().message;
        // The cluster's owner role, as the admin URI names it.
        auto at = admin_uri_.find('@'), scheme = admin_uri_.find("://");
        if (at != std::string::npos && scheme != std::string::npos && at > scheme + 3)
            login_ = admin_uri_.substr(scheme + 3, at - scheme - 3);
        source_ = "postgresql://" + login_ + "@/" + dbname_ + "?host=" + host_;
        yeb::os::set_env("PGUSER", login_);  // a trusted login connects as the cluster's owner
    }
    auto c = admin();
    ASSERT_TRUE(c);
    db::DriverError e;
    ASSERT_TRUE(db::upgrade_schema(*c, dict::all_tables(), nullptr, &e)) << e.message;
    set_system_row(dict::kSystemType, std::string(yeb::startup::database_type_word(GetParam())));
    set_system_row(dict::kSystemVersion,
                   yeb::startup::POBIERZWERSJEPROGRAMU().major + "." +
                       std::to_string(std::atol(yeb::startup::POBIERZWERSJEPROGRAMU().minor.c_str())));
    set_system_row(dict::kSystemCompany, "7");
}

void ConnDb::TearDown() {
    db::transactions().rollback();
    db::close_thread();
    db::close_main();
    yeb::msg::set_presenter(nullptr);
    if (!path_.empty()) {
        fs::remove(path_);
        fs::remove(path_ + "-wal");
        fs::remove(path_ + "-shm");
    }
    if (!dbname_.empty()) {
        db::Source s;
        db::parse_source(admin_uri_, s);
        db::DriverError e;
        if (auto c = db::Connection::open(s, {}, &e)) c->exec("DROP DATABASE IF EXISTS " + dbname_ + " WITH (FORCE)");
    }
}

std::string ConnDb::zrodlo(const std::string& mode) const {
    if (!pg()) return "NET:" + path_ + ",sqlite," + mode;
    return "NET:" + dbname_ + "," + host_ + "," + mode;
}

void ConnDb::set_zrodlo(const std::string& z) {
    yeb::shared::Grupa_konfiguracji::update([&](auto& g) { g.PolaczenieBazy.Zrodlo = z; });
}

std::unique_ptr<db::Connection> ConnDb::admin() const {
    db::Source s;
    EXPECT_TRUE(db::parse_source(source_, s));
    db::DriverError e;
    auto c = db::Connection::open(s, {}, &e);
    EXPECT_TRUE(c) << e.message;
    return c;
}

void ConnDb::set_system_row(int number, const std::string& value) {
    auto c = admin();
    ASSERT_TRUE(c->exec("DELETE FROM YEB.SYSTEMYEB WHERE SYS_Numer = ?", {number}));
    ASSERT_TRUE(c->exec("INSERT INTO YEB.SYSTEMYEB (SYS_Numer, SYS_Wartosc) VALUES (?, ?)", {number, value}))
        << c->last_error().message;
}

void ConnDb::delete_system_row(int number) {
    auto c = admin();
    ASSERT_TRUE(c->exec("DELETE FROM YEB.SYSTEMYEB WHERE SYS_Numer = ?", {number}));
}

void ConnDb::add_login(int type, const std::string& login, const std::string& hex) {
    auto c = admin();
    std::string raw;
    if (hex.size() >= 2) {
        auto b = yeb::os::from_hex(hex.substr(2));
        ASSERT_TRUE(b);
        raw = yeb::os::to_string(*b);
    }
    ASSERT_TRUE(c->exec("INSERT INTO YEB.Loginy (Lgn_Typ, Lgn_Login, Lgn_Haslo) VALUES (?, ?, ?)",
                        {type, login, db::BytesView{raw}}))
        << c->last_error().message;
}

std::vector<yeb::msg::Message> ConnDb::shown() const { return presenter_->shown(); }
std::vector<unsigned> ConnDb::shown_numbers() const {
    std::vector<unsigned> r;
    for (const auto& m : presenter_->shown()) r.push_back(m.number);
    return r;
}
void ConnDb::clear_shown() { presenter_->clear(); }

}  // namespace conn_test
