/*
 * Checks the component layer from parsing and coercion up to creation, calls and module loading,
 * using fake classes in place of real components. The fixture registers four fakes that cover the
 * outcomes of a creation: a working object, a thrown error, no object, and an object reachable
 * only through a typed interface. Most tests then bind a fake through CCCREATEINSTANCE and read
 * the thread's status straight after each step, because the next call overwrites it. The module
 * test stands apart: it sets an environment variable and loads a real shared library, which stays
 * loaded for the rest of the process.
 */
#include "platform/com/com.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace yeb::com;

namespace {

// These take slots 0 to 2, so a class's own methods start at slot 3, where the switch in
// Counter::invoke begins.
constexpr const char* kIUnknown =
    "|queryInterface|QUERYINTERFACE(*CSTRING),LONG;|addRef|ADDREF(),LONG;|release|RELEASE(),LONG;";

// A counter with one method of each shape and a property.
struct Counter : Object {
    // Objects currently living, shared by all tests; it shows when the last reference has really
    // gone.
    static inline int alive = 0;
    std::string name;
    long long value = 0;
    Counter() { ++alive; }
    ~Counter() override { --alive; }
    std::string_view interface_description() const override {
        // Static because the function returns a view: a local string would be destroyed and leave
        // it dangling.
        static const std::string d =
            std::string(kIUnknown) +
            "|Add|ADD(LONG),BYTE;|Fail|FAIL(STRING),BYTE;|Name|GET_NAME(),STRING;"
            "|Name|PUT_NAME(STRING);|Echo|ECHO(*CSTRING);";
        return d;
    }
    Variant invoke(std::size_t slot, std::span<Variant> args) override {
        switch (slot) {
            case 3:
                // Returns the full sum and leaves the narrowing to the declared BYTE result to
                // call_slot, so `value` can hold 300 while the caller sees 44.
                value += args[0].as_integer();
                return value;
            case 4:
                throw Error(static_cast<HRESULT>(0x80040201), args[0].as_string());
            case 5:
                return name;
            case 6:
                name = args[0].as_string();
                return {};
            case 7:
                // Writes through the span; the caller sees the change only if it passed storage of
                // its own.
                args[0] = args[0].as_string() + "!";
                return {};
        }
        return Object::invoke(slot, args);
    }
};

// Unrelated to Object, so create_as has to cast sideways between two bases, which needs both to be
// polymorphic.
struct Typed {
    virtual ~Typed() = default;
    virtual int answer() = 0;
};
// Inherits the empty interface description, so it can be used by type but not bound by slots.
struct TypedObject : Object, Typed {
    int answer() override { return 7; }
};

// Spelled out apart from Counter's own description, as a real caller's would be; the two must
// agree slot by slot.
const std::string kCounterList = std::string(kIUnknown) +
                                 "|Add|ADD(LONG),BYTE;|Fail|FAIL(STRING),BYTE;|Name|GET_NAME(),"
                                 "STRING;|Name|PUT_NAME(STRING);|Echo|ECHO(*CSTRING);";

// The members register before each test and unregister after it, so no class leaks from one test
// into the next.
class ComTest : public ::testing::Test {
  protected:
    ScopedClass counter{"Test.Counter", "{11111111-2222-3333-4444-555555555555}",
                        [] { return std::make_shared<Counter>(); }};
    ScopedClass failing{"Test.Failing", "", []() -> std::shared_ptr<Object> {
                            throw Error(static_cast<HRESULT>(0x80070002), "Brak sterownika");
                        }};
    // Gives a null object without throwing, the case that must leave CCFAILED false.
    ScopedClass none{"Test.None", "", [] { return std::shared_ptr<Object>(); }};
    ScopedClass typed{"Test.Typed", "", [] { return std::make_shared<TypedObject>(); }};
};

TEST(ComInterface, ParsesSlotsAndRefusesMalformed) {
    // The second entry is in lower case with blanks inside the parentheses, to show that
    // prototypes are normalised.
    auto slots = parse_interface(
        "|TestReady|TESTREADY(),BYTE;|Operator|put_operator( STRING );|q|Q(*CSTRING,LONG),LONG;");
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_EQ(slots[0].name, "TestReady");
    EXPECT_EQ(slots[0].call_name, "TESTREADY");
    EXPECT_EQ(slots[0].result, Type::Byte);
    EXPECT_EQ(slots[1].call_name, "PUT_OPERATOR");
    EXPECT_EQ(slots[1].prototype, "PUT_OPERATOR(STRING)");
    EXPECT_EQ(slots[1].result, Type::None);
    ASSERT_EQ(slots[2].params.size(), 2u);
    EXPECT_TRUE(slots[2].params[0].by_reference);
    EXPECT_EQ(slots[2].params[1].type, Type::Long);

    // One broken rule each: no leading bar, no closing semicolon, an empty parameter, an unknown
    // type, no comma before the result, no parentheses.
    for (const char* bad : {"TestReady|TESTREADY(),BYTE;", "|TestReady|TESTREADY(),BYTE",
                            "|T|T(,),BYTE;", "|T|T(DOUBLE);", "|T|T()BYTE;", "|T|T;"}) {
        try {
            parse_interface(bad);
            // Reached only when nothing was thrown, so an entry accepted by mistake fails the
            // test.
            ADD_FAILURE() << bad;
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), kInvalidArg) << bad;
        }
    }
}

TEST(ComInterface, CoercesToDeclaredTypes) {
    // The numeric rows sit just outside their type's range to show wrapping, as in 70000 - 65536 =
    // 4464, and the text rows show that blanks before a number are skipped and that non-numeric
    // text counts as 0.
    struct Case {
        Variant in;
        Type type;
        Variant out;
    } cases[] = {
        {300, Type::Byte, 44},           {-1, Type::Byte, 255},      {"12", Type::Long, 12},
        {" 7", Type::Short, 7},          {"x", Type::Long, 0},       {2, Type::Bool, true},
        {12, Type::String, "12"},        {true, Type::String, "1"},  {"a", Type::None, Variant()},
        {-1, Type::Ulong, 4294967295LL}, {70000, Type::Short, 4464},
        // an address keeps all 64 bits, where a LONG keeps the low 32
        {0x7ffd12345678LL, Type::Address, 0x7ffd12345678LL}, {0x7ffd12345678LL, Type::Long, 0x12345678},
    };
    for (const auto& c : cases) EXPECT_EQ(coerce(c.in, c.type), c.out) << c.in.as_string();
}

TEST_F(ComTest, CreationFailsWithErrorOrGivesNoObject) {
    struct Case {
        const char* progid;
        bool object, failed;
        HRESULT number;
        const char* description;
    } cases[] = {
        {"Test.Counter", true, false, 0, ""},
        {"test.counter", true, false, 0, ""},
        {"{11111111-2222-3333-4444-555555555555}", true, false, 0, ""},
        {"Test.Failing", false, true, static_cast<HRESULT>(0x80070002), "Brak sterownika"},
        {"Test.None", false, false, 0, ""},
        {"Test.Unknown", false, true, kClassString, "Invalid class string: Test.Unknown"},
    };
    // The status is read after the instance is tested, which is fine because neither the test nor
    // the CCERR calls reset it.
    for (const auto& c : cases) {
        Instance i = CCCREATEINSTANCE(c.progid, kCounterList);
        EXPECT_EQ(bool(i), c.object) << c.progid;
        EXPECT_EQ(CCFAILED(), c.failed) << c.progid;
        EXPECT_EQ(CCERRNUMBER(), c.number) << c.progid;
        EXPECT_EQ(CCERRDESCRIPTION(), c.description) << c.progid;
    }
}

TEST_F(ComTest, BindsByOrderAgainstTheObjectsDescription) {
    EXPECT_TRUE(CCCREATEINSTANCE("Test.Counter",
                                 std::string(kIUnknown) + "|Add|ADD(LONG),BYTE;"));  // a prefix
    // Same names, another order: refused rather than calling the wrong method.
    Instance swapped =
        CCCREATEINSTANCE("Test.Counter", std::string(kIUnknown) + "|Fail|FAIL(STRING),BYTE;");
    EXPECT_FALSE(swapped);
    EXPECT_TRUE(CCFAILED());
    EXPECT_EQ(CCERRNUMBER(), kNoInterface);
    // The first CCCATCH takes the failure and the second finds none, so the two together are
    // false.
    EXPECT_FALSE(CCCATCH(0) && CCCATCH(0));
    // The list fills slots 0 to 7; MORE would be slot 8, past the end of the object's own
    // description.
    EXPECT_FALSE(CCCREATEINSTANCE("Test.Counter", kCounterList + "|More|MORE();"));
    EXPECT_FALSE(CCCREATEINSTANCE("Test.Typed", kCounterList));  // offers no description
    EXPECT_EQ(CCERRNUMBER(), kNoInterface);
}

TEST_F(ComTest, CallsRecordTheThreadsStatus) {
    Instance i = CCCREATEINSTANCE("Test.Counter", kCounterList);
    ASSERT_TRUE(i);
    // 250 still fits a BYTE; the next call adds 50 to the same object and goes past 255.
    EXPECT_EQ(i.call("Add", {250}), Variant(250));
    EXPECT_EQ(i.call("add", {"50"}), Variant(44));  // BYTE result: 300 keeps its low byte
    EXPECT_FALSE(CCFAILED());

    EXPECT_EQ(i.call("Fail", {"Drukarka nie odpowiada"}), Variant());
    EXPECT_TRUE(CCFAILED());
    EXPECT_TRUE(CCCATCH(0));
    EXPECT_FALSE(CCCATCH(0));  // taken once
    // CCCATCH clears only the pending mark, so the failure, its number and its text can still be
    // read.
    EXPECT_TRUE(CCFAILED());
    EXPECT_EQ(CCERRNUMBER(), static_cast<std::int32_t>(0x80040201));
    EXPECT_EQ(CCERRDESCRIPTION(), "Drukarka nie odpowiada");

    i.put("Name", "Kasa 1");  // a good call clears the status
    EXPECT_FALSE(CCFAILED());
    EXPECT_EQ(CCERRNUMBER(), 0);
    // The property is found despite its lower case, because the whole of "GET_name" is raised to
    // upper case before the search.
    EXPECT_EQ(i.get("name"), Variant("Kasa 1"));

    // A named vector rather than a braced list: it is passed as a span, so Echo's change comes
    // back in `ref[0]`.
    std::vector<Variant> ref{"abc"};
    i.call("Echo", ref);
    EXPECT_EQ(ref[0], Variant("abc!"));

    struct Bad {
        const char* name;
        std::vector<Variant> args;
        HRESULT number;
    } bad[] = {{"Add", {}, kBadParamCount},
               {"Add", {1, 2}, kBadParamCount},
               {"Nothing", {}, kUnknownName}};
    // Each pass must set a fresh failure, because the CCCATCH of the pass before has already taken
    // the last one.
    for (auto& b : bad) {
        i.call(b.name, b.args);
        EXPECT_TRUE(CCCATCH(0)) << b.name;
        EXPECT_EQ(CCERRNUMBER(), b.number) << b.name;
    }
}

TEST_F(ComTest, ReleaseDropsTheObject) {
    // The counter is shared, so an object left over from another test would spoil the counts
    // below.
    ASSERT_EQ(Counter::alive, 0);
    Instance a = CCCREATEINSTANCE("Test.Counter", kCounterList);
    // Copying an instance shares the object; no second Counter is made.
    Instance b = a;
    // The 2 stands for `a` and `b`. The call itself adds no reference, so no extra release is owed
    // for it.
    EXPECT_EQ(a.call("addRef").as_integer(), 2);
    // Goes through slot 2 and empties only `a`; the object lives on through `b`.
    a.call("release");
    EXPECT_FALSE(a);
    EXPECT_EQ(Counter::alive, 1);
    // The direct release drops the last owner, so the Counter is destroyed here.
    b.release();
    EXPECT_EQ(Counter::alive, 0);
    b.call("Add", {1});  // a call on no object fails, never crashes
    EXPECT_TRUE(CCFAILED());
    EXPECT_EQ(CCERRNUMBER(), kPointer);
}

TEST_F(ComTest, TypedInterfaces) {
    auto t = create_as<Typed>("Test.Typed");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->answer(), 7);
    // A null from the factory passes through as null; only an object of the wrong type raises
    // kNoInterface.
    EXPECT_EQ(create_as<Typed>("Test.None"), nullptr);
    try {
        create_as<Typed>("Test.Counter");
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), kNoInterface);
    }
    try {
        // Called directly, `create` throws to the caller instead of filling the thread's status.
        create("Test.Failing");
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.description(), "Brak sterownika");
    }
}

TEST(ComModules, LoadsListedModulesAndRefusesUnsafePaths) {
    namespace fs = std::filesystem;
    ::setenv("YEB_COM_MODULES", (std::string("/nonexistent/x.so:") + YEB_COM_TEST_MODULE).c_str(),
             1);
    // The ProgID is not registered yet, so asking for it loads the listed modules. The first path
    // does not exist, which shows that a failed entry does not stop the next.
    Instance i =
        CCCREATEINSTANCE("Yeb.TestModule", std::string(kIUnknown) + "|Answer|ANSWER(),LONG;");
    ASSERT_TRUE(i) << CCERRDESCRIPTION();
    EXPECT_EQ(i.call("Answer").as_integer(), 42);

    const char* tmp = std::getenv("YEB_TEST_TMP");
    fs::path dir = fs::path(tmp ? tmp : "/tmp") / "com_modules";
    fs::create_directories(dir);
    // A copy under a new path, since the original is already loaded and would return before its
    // permissions are checked.
    fs::path open_copy = dir / "writable.so";
    // Overwriting lets the test run again in a directory left by an earlier run.
    fs::copy_file(YEB_COM_TEST_MODULE, open_copy, fs::copy_options::overwrite_existing);
    fs::permissions(open_copy, fs::perms::others_write, fs::perm_options::add);
    // Each path trips a different check, in the order load_module makes them: not absolute, not
    // found, writable by others.
    for (std::string path :
         {std::string("relative.so"), (dir / "missing.so").string(), open_copy.string()}) {
        try {
            load_module(path);
            ADD_FAILURE() << path;
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), kClassNotRegistered) << path;
        }
    }
}

}  // namespace
