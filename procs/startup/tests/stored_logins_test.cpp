// The ciphers of the stored passwords and of the cloud-backup token, and the installation
// settings they depend on.
#include <gtest/gtest.h>

#include "platform/rt/globals.hpp"
#include "procs/startup/stored_logins.hpp"
#include "procs/startup/tests/conn_fixture.hpp"

namespace st = yeb::startup;

TEST(StoredLoginCipher, RoundTripsAndRefusesWhatItDidNotMake) {
    conn_test::write_default_installation();
    st::AESQZClass aes;
    const std::string a = aes.SZYFRUJ("hasło;}");
    const std::string b = aes.SZYFRUJ("hasło;}");
    ASSERT_EQ(a.rfind("0x01", 0), 0u);  // version byte first
    EXPECT_NE(a, b);                     // a fresh salt and nonce each time
    EXPECT_EQ(aes.ODSZYFRUJ(a), "hasło;}");
    EXPECT_EQ(aes.ODSZYFRUJ(b), "hasło;}");
    std::string changed = a;
    changed[10] = changed[10] == 'A' ? 'B' : 'A';
    for (const std::string& bad : {changed, std::string("0x02") + a.substr(4), a.substr(0, 40), std::string("xyz"),
                                   std::string()})
        EXPECT_EQ(aes.ODSZYFRUJ(bad), "");
    conn_test::write_installation({{"key", std::string(64, 'b')}});
    EXPECT_EQ(aes.ODSZYFRUJ(a), "");  // another installation's key

    // A settings file that others can read is not trusted with secrets.
    conn_test::write_installation({{"key", std::string(64, 'a')}, {"bootstrap_login", "x"}}, 0644);
    EXPECT_EQ(aes.ODSZYFRUJ(a), "");
    EXPECT_EQ(aes.SZYFRUJ("x"), "");
    EXPECT_FALSE(st::bootstrap_login());
    conn_test::write_installation({{"key", std::string(64, 'a')}, {"bootstrap_login", "x"}});
    EXPECT_EQ(aes.ODSZYFRUJ(a), "hasło;}");
    ASSERT_TRUE(st::bootstrap_login());
    EXPECT_EQ(st::bootstrap_login()->login, "x");
}

TEST(CloudBackupCipher, PassPhraseIsTheFixedPartAndTheTypedPassword) {
    conn_test::write_default_installation();
    yeb::rt::G_SOPEPASS.set("tajne");
    st::AESTovelClass tovel;
    EXPECT_EQ(st::backup_phrase_fixed_part().size(), 50u);
    EXPECT_EQ(tovel.pass_phrase(), st::backup_phrase_fixed_part() + "tajne");
    const std::string token = tovel.SZYFRUJ("token");
    EXPECT_EQ(tovel.ODSZYFRUJ(token), "token");
    yeb::rt::G_SOPEPASS.set("inne");
    EXPECT_EQ(tovel.ODSZYFRUJ(token), "");  // the phrase is assembled anew on every call

    conn_test::write_installation({{"key", std::string(64, 'a')}, {"backup_phrase", "moja-fraza"}});
    EXPECT_EQ(tovel.pass_phrase(), "moja-frazainne");
    yeb::rt::G_SOPEPASS.wipe();
}
