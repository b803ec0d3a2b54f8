/*
 * Tests the operating-system layer against known answers, a second implementation or the live
 * system. Cases that need variables change the real process environment through EnvGuard, which
 * puts it back at the end of the test. The file test works in a folder of its own below
 * YEB_TEST_TMP or /tmp, and the install folder test needs the platform library to lie in a lib
 * folder on disk.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <limits.h>
#include <openssl/evp.h>
#include <unistd.h>

#include "platform/os/bytes.hpp"
#include "platform/os/crypto.hpp"
#include "platform/os/dynlib.hpp"
#include "platform/os/env.hpp"
#include "platform/os/files.hpp"
#include "platform/os/folders.hpp"
#include "platform/os/identity.hpp"

using namespace yeb::os;

namespace {

// Sets or clears variables for one test and puts the old values back.
class EnvGuard {
public:
    void set(const char* name, const char* value) {
        // Only the first change of a name saves its value; saving again on a second set would
        // store the test's own value as the old one.
        if (!saved_.count(name)) saved_[name] = get_env(name);
        if (value) set_env(name, value);
        else unset_env(name);
    }
    ~EnvGuard() {
        // Runs also when a failed ASSERT leaves the test early. A variable that was absent is held
        // as nullopt and is removed again.
        for (auto& [k, v] : saved_) v ? set_env(k, *v) : unset_env(k);
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// Resolves links; a path that cannot be resolved comes back unchanged.
std::string real(const std::string& p) {
    char buf[PATH_MAX];
    return ::realpath(p.c_str(), buf) ? std::string(buf) : p;
}

}  // namespace

TEST(Os, Sha256KnownVectors) {
    struct Case { std::string in, hex; };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const auto& c : cases) EXPECT_EQ(to_hex(sha256(c.in)), c.hex) << c.in;
}

// Every length around the block and padding boundaries (55/56/63/64 bytes and their
// multiples) and a long input, against the crypto library's digest.
TEST(Os, Sha256MatchesTheCryptoLibraryAtEveryPaddingBoundary) {
    std::string in;
    // 131 is odd, so the sequence runs through all 256 byte values before it repeats, zero and
    // bytes above 127 included.
    for (int i = 0; i < 300; ++i) in.push_back(static_cast<char>(i * 131 + 7));
    std::string big(1 << 20, 'q');
    // Breaks up the uniform filling, so that the blocks of the long input differ from each other.
    for (std::size_t i = 0; i < big.size(); i += 97) big[i] = static_cast<char>(i);
    auto library = [](std::string_view s) {
        Sha256Digest d{};
        unsigned int len = 0;
        EXPECT_EQ(EVP_Digest(s.data(), s.size(), d.data(), &len, EVP_sha256(), nullptr), 1);
        return d;
    };
    // The bound is inclusive: n runs from the empty input to all 300 bytes, and a failure prints
    // the length.
    for (std::size_t n = 0; n <= in.size(); ++n) EXPECT_EQ(sha256(std::string_view(in).substr(0, n)), library(std::string_view(in).substr(0, n))) << n;
    EXPECT_EQ(sha256(big), library(big));
}

TEST(Os, AesGcmRoundTripAndEveryTamperFails) {
    const Bytes key = random_bytes(32);
    const std::string aad = "context";
    for (std::string plain : {std::string(), std::string("x"), std::string("Zażółć gęślą jaźń"),
                              std::string(1000, 'q')}) {
        Bytes blob = aes256gcm_seal(key, as_bytes(plain), as_bytes(aad));
        // GCM adds no padding, so the size is exact; an empty text gives a nonce and a tag alone.
        ASSERT_EQ(blob.size(), kGcmNonceSize + plain.size() + kGcmTagSize);
        auto back = aes256gcm_open(key, blob, as_bytes(aad));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(to_string(*back), plain);
        // A flipped bit in the nonce, the ciphertext or the tag.
        for (std::size_t i = 0; i < blob.size(); i += (blob.size() > 64 ? 37 : 1)) {
            Bytes bad = blob;
            bad[i] ^= 0x01;
            EXPECT_FALSE(aes256gcm_open(key, bad, as_bytes(aad))) << "byte " << i;
        }
        Bytes other_key = key;
        other_key[0] ^= 0x80;
        EXPECT_FALSE(aes256gcm_open(other_key, blob, as_bytes(aad)));
        // The additional data is not stored in the blob, but the tag covers it, so opening needs
        // the same text again.
        EXPECT_FALSE(aes256gcm_open(key, blob, as_bytes("other")));
        EXPECT_FALSE(aes256gcm_open(key, ByteView(blob.data(), blob.size() - 1), as_bytes(aad)));
    }
    // Fresh nonce every time.
    EXPECT_NE(aes256gcm_seal(key, as_bytes("same")), aes256gcm_seal(key, as_bytes("same")));
    // A key of the wrong length is the caller's error and throws, while data that does not verify
    // gives an empty result.
    EXPECT_THROW(aes256gcm_seal(random_bytes(16), as_bytes("x")), OsError);
    // 27 bytes are one fewer than the usual 12-byte nonce and 16-byte tag together, so there is
    // nothing to decrypt.
    EXPECT_FALSE(aes256gcm_open(key, Bytes(27)));
}

TEST(Os, HexAndRandom) {
    EXPECT_EQ(to_hex(as_bytes("\x01\xAB\xff"), true), "01ABFF");
    EXPECT_EQ(from_hex("01abFF"), (Bytes{0x01, 0xAB, 0xFF}));
    // An odd number of digits and a character outside the hex digits are both refused, whereas an
    // empty text is valid and gives no bytes.
    EXPECT_FALSE(from_hex("abc"));
    EXPECT_FALSE(from_hex("zz"));
    EXPECT_EQ(from_hex(""), Bytes{});
    Bytes a = random_bytes(32), b = random_bytes(32);
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, b);
}

TEST(Os, EnvironmentAndTempFolder) {
    EnvGuard env;
    env.set("YEB_OS_TEST_VAR", "wartość");
    EXPECT_EQ(get_env("YEB_OS_TEST_VAR"), "wartość");
    EXPECT_TRUE(unset_env("YEB_OS_TEST_VAR"));
    EXPECT_FALSE(get_env("YEB_OS_TEST_VAR"));
    // The system's environment cannot hold a name that is empty or contains "=", so setting one
    // must report failure.
    EXPECT_FALSE(set_env("A=B", "x"));
    EXPECT_FALSE(set_env("", "x"));

    struct Case { const char* temp; std::string expect; };
    // A null here removes the variable; an empty value must act the same as a missing one.
    for (const Case& c : {Case{"/var/tmp/x", "/var/tmp/x"}, Case{nullptr, "/tmp"}, Case{"", "/tmp"}}) {
        env.set("TEMP", c.temp);
        EXPECT_EQ(temp_folder(), c.expect);
    }
}

TEST(Os, UserDataFolderOrder) {
    EnvGuard env;
    struct Case { const char *yeb_home, *xdg, *home; std::string expect; };
    // Each row takes away the source that won before it. The third also shows that an empty
    // YEB_HOME counts as unset and that "/xdg/" gains no second slash; the last, that a relative
    // XDG_DATA_HOME is skipped.
    const Case cases[] = {
        {"/data/yh", "/xdg", "/home/u", "/data/yh"},
        {nullptr, "/xdg", "/home/u", "/xdg/yeb"},
        {"", "/xdg/", "/home/u", "/xdg/yeb"},
        {nullptr, nullptr, "/home/u", "/home/u/.local/share/yeb"},
        {nullptr, "relative", "/home/u", "/home/u/.local/share/yeb"},
    };
    for (const auto& c : cases) {
        env.set("YEB_HOME", c.yeb_home);
        env.set("XDG_DATA_HOME", c.xdg);
        env.set("HOME", c.home);
        EXPECT_EQ(user_data_folder(), c.expect);
    }
}

TEST(Os, InstallFolderIsTheParentOfTheLibraryFolder) {
    const std::string folder = install_folder();
    EXPECT_EQ(folder.front(), '/');
    EXPECT_TRUE(read_file(folder + "/lib/libyeb_platform.so").has_value()) << folder;
}

TEST(Os, HostAndUser) {
    EXPECT_FALSE(host_name().empty());
    User u = current_user();
    EXPECT_EQ(u.uid, ::geteuid());
    EXPECT_FALSE(u.name.empty());
}

TEST(Os, LibraryByAbsolutePathOnly) {
    Dl_info info{};
    // getpid serves as a landmark: its address leads to the path of the C library, a file that is
    // sure to be loadable.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&::getpid), &info), 0);
    const std::string libc = real(info.dli_fname);
    ASSERT_EQ(libc.front(), '/');

    Library lib = Library::open(libc);
    ASSERT_TRUE(lib.loaded());
    auto fn = lib.bind<pid_t()>("getpid");
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn(), ::getpid());
    EXPECT_EQ(lib.symbol("no_such_symbol_here"), nullptr);

    Library moved = std::move(lib);
    // Reads the moved-from object on purpose: it must have given up the handle.
    EXPECT_FALSE(lib.loaded());
    EXPECT_TRUE(moved.loaded());

    const std::string base = libc.substr(libc.rfind('/') + 1);
    // dlopen would search its own folders for a bare name, so names that are not absolute must be
    // refused; the last entry is absolute but does not exist.
    for (const std::string& p : {base, "./" + base, std::string(), std::string("/no/such/lib.so")})
        EXPECT_THROW(Library::open(p), OsError) << p;
}

TEST(Os, AtomicWriteReplacesWholeFile) {
    const char* tmp = std::getenv("YEB_TEST_TMP");
    // The process id keeps test runs at the same time out of each other's files.
    std::string dir = join_path(tmp ? tmp : "/tmp", "os_files_" + std::to_string(::getpid()));
    ensure_folder(dir + "/a/b");
    const std::string f = dir + "/a/b/f.txt";
    EXPECT_FALSE(read_file(f));
    write_file_atomic(f, "one");
    write_file_atomic(f, "two, longer");
    EXPECT_EQ(read_file(f), "two, longer");
    { FileLock lock(f + ".lock", true); }
    // The stat of f/x fails, the climb reaches f, and f exists but is a regular file, so the call
    // throws before any mkdir.
    EXPECT_THROW(ensure_folder(f + "/x"), OsError);
}
