// Instances bound by interface description and the thread's COM status.
#include "platform/com/com.hpp"

#include <cctype>

namespace yeb::com {
namespace {

// Outcome of the thread's latest creation, query or call. `failed` holds until the next one
// begins, while `pending` is used up by the first CCCATCH; after a success the number is 0 and the
// text empty.
struct Status {
    bool failed = false;
    bool pending = false;
    std::int32_t number = 0;
    std::string description;
};

// One status per thread, so a failure has to be asked about on the thread that made the call.
thread_local Status g_status;

// Runs before any work in each creation, query and call, so that an older failure cannot be read
// as the new one's outcome.
void begin_call() {
    g_status = Status{};
}

void fail(HRESULT number, std::string description) {
    g_status.failed = true;
    g_status.pending = true;
    g_status.number = number;
    g_status.description = std::move(description);
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Runs `f`, turning what it raises into the thread's status.
template <class F>
Variant guarded(F&& f) {
    try {
        return f();
    } catch (const Error& e) {
        // Error has to be caught before std::exception, its base; otherwise its own number would
        // be replaced by kException.
        fail(e.number(), e.description());
    } catch (const std::exception& e) {
        fail(kException, e.what());
    }
    return {};
}

// The caller's description checked against the object's own: bound by order, each slot
// the caller names must be the object's slot there.
std::shared_ptr<const std::vector<Slot>> checked_slots(const Object& object, std::string_view method_list) {
    auto caller = std::make_shared<const std::vector<Slot>>(parse_interface(method_list));
    auto own = parse_interface(object.interface_description());
    // Only prototypes are compared, not the names between the bars. The caller may stop early: 4
    // slots against an object's 8 pass if those 4 match, while a ninth fails at slot 8.
    for (std::size_t i = 0; i < caller->size(); ++i) {
        if (i >= own.size() || own[i].prototype != (*caller)[i].prototype)
            throw Error(kNoInterface, "Interface description differs at slot " + std::to_string(i) + " (" +
                                          (*caller)[i].prototype + ")");
    }
    return caller;
}

}  // namespace

Instance CCCREATEINSTANCE(std::string_view progid, std::string_view method_list) {
    begin_call();
    Instance inst;
    guarded([&]() -> Variant {
        parse_interface(method_list);  // a malformed description fails before any creation
        auto object = create(progid);
        // Returning without a throw leaves the status clear, which is how "no object" differs from
        // a failure.
        if (!object) return {};
        // Slots are set before the object: if the check throws, `inst` stays empty and the new
        // object is dropped with the lambda.
        inst.slots_ = checked_slots(*object, method_list);
        inst.object_ = std::move(object);
        return {};
    });
    return inst;
}

Instance Instance::query(std::string_view method_list) const {
    begin_call();
    Instance inst;
    guarded([&]() -> Variant {
        if (!object_) throw Error(kPointer, "Invalid pointer");
        inst.slots_ = checked_slots(*object_, method_list);
        inst.object_ = object_;
        return {};
    });
    return inst;
}

Variant Instance::call_slot(std::string_view call_name, std::span<Variant> args) {
    begin_call();
    return guarded([&]() -> Variant {
        // Tested before `slots_` is touched, because an empty instance may have no slots to
        // search.
        if (!object_) throw Error(kPointer, "Invalid pointer");
        std::string wanted = upper(call_name);
        for (std::size_t i = 0; i < slots_->size(); ++i) {
            const Slot& s = (*slots_)[i];
            if (s.call_name != wanted) continue;
            if (args.size() != s.params.size())
                throw Error(kBadParamCount, "Invalid number of parameters: " + s.prototype);
            // Reports the current owners without adding one: two instances sharing an object read
            // 2.
            if (i == 1) return static_cast<long long>(object_.use_count());
            if (i == 2) {
                // Only the object goes here. `slots_` stays, since `s` and the loop still refer
                // into it.
                object_.reset();
                return 0;
            }
            // Converted in place, so what the method writes to a by-reference argument lands in
            // the caller's own span.
            for (std::size_t a = 0; a < args.size(); ++a)
                args[a] = coerce(args[a], s.params[a].type);
            return coerce(object_->invoke(i, args), s.result);
        }
        throw Error(kUnknownName, "Unknown name: " + std::string(call_name));
    });
}

Variant Instance::call(std::string_view name, std::span<Variant> args) {
    return call_slot(name, args);
}

Variant Instance::call(std::string_view name, std::initializer_list<Variant> args) {
    // The arguments are copied into a local vector, so by-reference results are lost here; use the
    // span overload to read them back.
    std::vector<Variant> v(args);
    return call_slot(name, v);
}

void Instance::put(std::string_view property, Variant value) {
    Variant args[1] = {std::move(value)};
    call_slot("PUT_" + std::string(property), args);
}

Variant Instance::get(std::string_view property) {
    return call_slot("GET_" + std::string(property), {});
}

// Does not begin a call, so the thread's status from the previous one remains readable.
void Instance::release() {
    object_.reset();
    slots_.reset();
}

bool CCFAILED() {
    return g_status.failed;
}

bool CCCATCH(std::int32_t) {
    bool pending = g_status.pending;
    g_status.pending = false;
    return pending;
}

std::int32_t CCERRNUMBER() {
    return g_status.number;
}

std::string CCERRDESCRIPTION() {
    return g_status.description;
}

}  // namespace yeb::com
