// Our stand-in for COM: classes registered by ProgID (and CLSID), created as objects that
// answer typed C++ interfaces and, where callers bind them by an interface description,
// calls by slot with variant arguments.
//
// - A class is a factory registered under its ProgID; our own components register from
//   their module (`load_module`, or the absolute paths listed in YEB_COM_MODULES, loaded
//   the first time an unknown ProgID is asked for); tests register fakes.
// - A factory fails with `Error` (an error number and a description) or gives no object
//   (nullptr): callers tell the two apart.
// - `CCCREATEINSTANCE` binds an object to the caller's interface description by order
//   ("|name|PROTOTYPE;" per slot, the three IUnknown slots first) and checks it against
//   the object's own; calls through the `Instance` never throw: the thread's COM status
//   (`CCFAILED`, `CCCATCH`, `CCERRNUMBER`, `CCERRDESCRIPTION`) tells how the last one went.
#pragma once

#include "platform/com/variant.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace yeb::com {

using HRESULT = std::int32_t;

inline constexpr HRESULT kFail = static_cast<HRESULT>(0x80004005);         // E_FAIL
inline constexpr HRESULT kNoInterface = static_cast<HRESULT>(0x80004002);  // E_NOINTERFACE
inline constexpr HRESULT kPointer = static_cast<HRESULT>(0x80004003);      // E_POINTER
inline constexpr HRESULT kInvalidArg = static_cast<HRESULT>(0x80070057);   // E_INVALIDARG
inline constexpr HRESULT kClassString = static_cast<HRESULT>(0x800401F3);  // CO_E_CLASSSTRING
inline constexpr HRESULT kClassNotRegistered = static_cast<HRESULT>(0x80040154);
inline constexpr HRESULT kUnknownName = static_cast<HRESULT>(0x80020006);  // DISP_E_UNKNOWNNAME
inline constexpr HRESULT kBadParamCount = static_cast<HRESULT>(0x8002000E);
inline constexpr HRESULT kException = static_cast<HRESULT>(0x80020009);  // DISP_E_EXCEPTION

// A COM error raised by a creation or a call.
class Error : public std::runtime_error {
  public:
    Error(HRESULT number, std::string description);
    HRESULT number() const { return number_; }
    const std::string& description() const { return description_; }

  private:
    HRESULT number_;
    std::string description_;
};

// Parameter and result types of a prototype. ADDRESS is a buffer's address passed to an
// in-process object as a whole 64-bit integer: a 32-bit LONG cannot hold one here.
enum class Type { None, Byte, Short, Long, Ulong, Bool, String, CString, Address };

struct Param {
    Type type = Type::None;
    bool by_reference = false;  // "*CSTRING"
};

// One slot of an interface description: "|TestReady|TESTREADY(),BYTE;".
struct Slot {
    std::string name;       // as written: "TestReady", or the property's name
    std::string prototype;  // upper case, without blanks: "TESTREADY(),BYTE"
    std::string call_name;  // the prototype's name: "TESTREADY", "PUT_OPERATOR"
    std::vector<Param> params;
    Type result = Type::None;
};

// Parses an interface description; throws Error(kInvalidArg) on a malformed entry.
std::vector<Slot> parse_interface(std::string_view description);

// The value `v` as the runtime holds a `t` (BYTE keeps its low byte, BOOL 0 or 1...).
Variant coerce(const Variant& v, Type t);

// An object of a registered class. Typed callers cast it to their interface; callers that
// bind by an interface description call `invoke` by slot.
class Object {
  public:
    virtual ~Object() = default;
    // The object's interface in the callers' form; empty when it offers none.
    virtual std::string_view interface_description() const { return {}; }
    // The method in `slot` (0-based; slots 1 and 2 never arrive here). Arguments are
    // already of the declared types; by-reference ones may be written. Raises Error.
    virtual Variant invoke(std::size_t slot, std::span<Variant> args);
};

using Factory = std::function<std::shared_ptr<Object>()>;

// Registers a class (ProgID case-insensitive; CLSID "{...}" optional), replacing an
// earlier registration of the same ProgID.
void register_class(std::string_view progid, std::string_view clsid, Factory factory);
void unregister_class(std::string_view progid);

// A registration that ends with its scope (tests).
class ScopedClass {
  public:
    ScopedClass(std::string_view progid, std::string_view clsid, Factory factory);
    ~ScopedClass();
    ScopedClass(const ScopedClass&) = delete;
    ScopedClass& operator=(const ScopedClass&) = delete;

  private:
    std::string progid_;
};

// Loads a component module by absolute path (a regular file not writable by group or
// others) and runs its `yeb_com_module_init`. A module stays loaded for the process.
// Throws Error when refused or when it cannot be loaded.
void load_module(const std::string& path);

// Signature of the module's registration entry point.
using ModuleInit = void();
inline constexpr const char* kModuleInitName = "yeb_com_module_init";

// A new object of the class named by ProgID or CLSID. Throws Error for an unknown class
// or the factory's own failure; nullptr when the factory gave no object.
std::shared_ptr<Object> create(std::string_view progid_or_clsid);

// As `create`, cast to the caller's interface; Error(kNoInterface) when it has none.
template <class I>
std::shared_ptr<I> create_as(std::string_view progid_or_clsid) {
    auto object = create(progid_or_clsid);
    if (!object) return nullptr;
    auto typed = std::dynamic_pointer_cast<I>(object);
    if (!typed) throw Error(kNoInterface, "No such interface supported");
    return typed;
}

// An object bound to a caller's interface description. Calls record the thread's COM
// status and never throw; a failed call answers an empty value.
class Instance {
  public:
    Instance() = default;
    explicit operator bool() const { return object_ != nullptr; }

    // The method whose prototype name is `name` (case-insensitive), e.g. "TestReady".
    Variant call(std::string_view name, std::span<Variant> args);
    Variant call(std::string_view name, std::initializer_list<Variant> args = {});
    // Property write and read: the slots PUT_<NAME> and GET_<NAME>.
    void put(std::string_view property, Variant value);
    Variant get(std::string_view property);
    // Drops this reference (the third slot); the instance is empty afterwards.
    void release();
    // The same object bound to another interface description, checked as at creation;
    // empty (and CCFAILED) when the object does not answer it.
    Instance query(std::string_view method_list) const;

    const std::shared_ptr<Object>& object() const { return object_; }

  private:
    friend Instance CCCREATEINSTANCE(std::string_view, std::string_view);
    Variant call_slot(std::string_view call_name, std::span<Variant> args);

    std::shared_ptr<Object> object_;
    std::shared_ptr<const std::vector<Slot>> slots_;
};

// The common library's calls. CCCREATEINSTANCE answers an empty instance when the class
// fails (CCFAILED then answers true) or gives no object (CCFAILED false).
Instance CCCREATEINSTANCE(std::string_view progid, std::string_view method_list);
// True when the thread's last creation, call or property access failed.
bool CCFAILED();
// As CCFAILED, and takes the failure: a second CCCATCH answers false until the next
// failure. The error's number and text stay readable.
bool CCCATCH(std::int32_t mode = 0);
std::int32_t CCERRNUMBER();
std::string CCERRDESCRIPTION();

}  // namespace yeb::com
