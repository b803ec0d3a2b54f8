/*
 * Calls a form-choosing procedure in a shared library and checks what comes back. The request is a
 * string of a 12-byte identifier followed by a four-byte code, and the library path has to be set
 * before the call. Results arrive in three places: the returned answer, the strings rewritten in
 * place, and rt::GLOBALREQUEST, which shows the code the library received.
 */
#include <gtest/gtest.h>

#include "platform/rt/thread.hpp"
#include "procs/dictionaries/object_forms.hpp"
#include "shared/tgid.hpp"

namespace yeb::dictionaries {
namespace {

// Appends the code lowest byte first, so 100 becomes 64 00 00 00 in hex. The cast to unsigned
// keeps the shifts free of sign extension; -1 gives four FF bytes.
std::string request_of(const shared::TGID& g, LONG code) {
    std::string s = g.to_string();
    for (int i = 0; i < 4; ++i) s += static_cast<char>((static_cast<std::uint32_t>(code) >> (8 * i)) & 0xFF);
    return s;
}

class ObjectForms : public ::testing::Test {
protected:
    void TearDown() override { set_object_form_library_path({}); }
    static void use(const char* lib) { set_object_form_library_path(std::string(YEB_TEST_BUILD_DIR) + lib); }
};

TEST_F(ObjectForms, CodesOutsideTheListAreSentAsView) {
    use("/lib/libyeb_list.so");
    const shared::TGID g{32, 1, 500, 0};
    struct Case {
        LONG code, sent;
    } cases[] = {{1, 1}, {3, 3}, {4, 4}, {6, 6}, {100, 100}, {103, 103}, {0, 6}, {5, 6}, {104, 6}, {-1, 6}};
    for (const auto& c : cases) {
        std::string req = request_of(g, c.code);
        const LONG answer = URUCHOMFORMATKELUBLISTEWEDLUGGID_CALL(req, nullptr);
        EXPECT_EQ(rt::GLOBALREQUEST(), c.sent) << c.code;
        EXPECT_EQ(answer, c.sent == 4 ? 1 : 0) << c.code;
        // The code bytes keep the caller's value even when another was sent: 5 stays in the
        // request although 6 went out. Code 4 is answered with 1 here, and that clears the
        // identifier.
        EXPECT_EQ(req, request_of(c.sent == 4 ? shared::TGID{} : g, c.code)) << c.code;
    }
}

TEST_F(ObjectForms, TheAnswerAndTheIdentifiersComeBack) {
    use("/test-lib/libyeb_list_fake.so");
    const shared::TGID g{32, 1, 500, 0}, other{16, 1, 7, 0x2020};

    // Chosen: both identifiers written back whole, blanks inside them kept; the code stays.
    std::string req = request_of(g, 4) + "rest";
    // The last part of this identifier, 0x2020, is two blank characters, so trimming the returned
    // string would damage it.
    std::string second = other.to_string();
    EXPECT_EQ(URUCHOMFORMATKELUBLISTEWEDLUGGID_CALL(req, &second), 0);
    EXPECT_EQ(shared::TGID::from_string(req).GIDNumer, 501);
    EXPECT_EQ(req.substr(12), request_of(g, 4).substr(12) + "rest");
    EXPECT_EQ(shared::TGID::from_string(second).GIDLp, 0x2020);

    // Without the second argument only the first 12 bytes may change.
    req = request_of(g, 4);
    EXPECT_EQ(URUCHOMFORMATKELUBLISTEWEDLUGGID_CALL(req, nullptr), 0);
    EXPECT_EQ(req, request_of(shared::TGID{32, 1, 501, 0}, 4));

    // A non-zero answer clears both identifiers.
    req = request_of(g, 3);
    second = other.to_string();
    EXPECT_EQ(URUCHOMFORMATKELUBLISTEWEDLUGGID_CALL(req, &second), 7);
    EXPECT_EQ(req, request_of(shared::TGID{}, 3));
    EXPECT_EQ(second, std::string(12, '\0'));

    // An overlong answer is read within its bounds.
    req = request_of(g, 6);
    EXPECT_EQ(URUCHOMFORMATKELUBLISTEWEDLUGGID_CALL(req, nullptr), kObjectFormBadAnswer);

    URUCHOMFORMATKELUBLISTEWEDLUGGID_CALLNR(request_of(g, 2));
    EXPECT_EQ(rt::GLOBALREQUEST(), 2);
}

TEST_F(ObjectForms, AMissingLibraryIsAClearFailure) {
    const shared::TGID g{32, 1, 500, 0};
    // Either failure code is accepted for both paths; the identifiers must be zeroed in both cases
    // while the code 6 survives.
    for (const char* lib : {"/lib/no-such-library.so", "/lib/libyeb_proc.so"}) {
        use(lib);
        std::string req = request_of(g, 6), second = g.to_string();
        const LONG answer = URUCHOMFORMATKELUBLISTEWEDLUGGID_CALL(req, &second);
        EXPECT_TRUE(answer == kObjectFormLibraryMissing || answer == kObjectFormProcedureMissing) << lib;
        EXPECT_EQ(req, request_of(shared::TGID{}, 6));
        EXPECT_EQ(second, std::string(12, '\0'));
    }
    set_object_form_library_path("relative/libyeb_list.so");  // only an absolute path is loaded
    std::string req = request_of(g, 6);
    EXPECT_EQ(URUCHOMFORMATKELUBLISTEWEDLUGGID_CALL(req, nullptr), kObjectFormLibraryMissing);
}

}  // namespace
}  // namespace yeb::dictionaries
