// Passwords, policy, database choice, the login window and the first administrator.
#include <gtest/gtest.h>

#include <string>

#include "procs/dictionaries/hex.hpp"
#include "procs/login/login.hpp"

namespace L = yeb::login;
using yeb::CString;

namespace {

TEST(Digest, PublishedValuesAndCodePage) {
    struct Case {
        std::string password, digest;
    } cases[] = {
        {"", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
        {"abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
        // windows-1250 bytes, not UTF-8
        {"Zażółć gęślą jaźń", "03D621FB3D8F5372CD933FFF51BA78E02339E90230A18C9296F9868543071006"},
    };
    for (const auto& c : cases) EXPECT_EQ(L::ZAKODUJHASLOSHA256(c.password), c.digest) << c.password;
    const std::string p64(64, 'x');
    EXPECT_EQ(L::ZAKODUJHASLOSHA256(p64 + "tail"), L::ZAKODUJHASLOSHA256(p64));
    EXPECT_EQ(L::ZAKODUJHASLOSHA256(std::string("abc\0def", 7)), L::ZAKODUJHASLOSHA256("abc"));
    EXPECT_NE(L::ZAKODUJHASLOSHA256("abc "), L::ZAKODUJHASLOSHA256("abc"));
    EXPECT_EQ(L::ZAKODUJHASLOSHA256("€ but 🙂"), "");  // no byte of the code page
}

TEST(Hex, ByteAndLong) {
    namespace D = yeb::dictionaries;
    EXPECT_EQ(D::QZBHEX(10), "0A");
    EXPECT_EQ(D::QZBHEX(255), "FF");
    EXPECT_EQ(D::QZHEX(-1), "FFFFFFFF");
    EXPECT_EQ(D::QZHEX(0x1A2B), "00001A2B");
}

}  // namespace
