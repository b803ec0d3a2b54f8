/*
 * Passes an object's identifier to a procedure of a separately loaded library and brings the
 * changed identifiers back. The procedure has no parameters: the code travels in GLOBALREQUEST,
 * two packed 12-byte identifiers in the thread's request text, and the result comes back as text
 * in the thread's answer. These values must be set before the library is called and read on the
 * same thread afterwards.
 */
#include "procs/dictionaries/object_forms.hpp"

#include <algorithm>
#include <charconv>
#include <mutex>

#include "platform/os/dynlib.hpp"
#include "platform/os/error.hpp"
#include "platform/os/folders.hpp"
#include "platform/rt/thread.hpp"
#include "platform/rt/threads_table.hpp"
#include "procs/exports.hpp"
#include "shared/tgid.hpp"

namespace yeb::dictionaries {

namespace {

std::mutex g_mu;
std::string g_path;

constexpr std::size_t kGid = shared::TGID::kSize, kRequestText = 260;

// Reads the four bytes after the identifier, lowest first, with absent bytes as 0: 03 00 00 00
// gives 3. A bare 12-byte request gives 0, which is not listed and so becomes the default 6.
LONG code_of(const std::string& request) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4 && kGid + i < request.size(); ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(request[kGid + i])) << (8 * i);
    const auto code = static_cast<LONG>(v);
    switch (code) {
        case 1: case 2: case 3: case 4: case 6: case 100: case 101: case 102: case 103: return code;
        default: return kObjectFormDefaultCode;
    }
}

std::string gid_bytes(const std::string* s) {
    std::string out(kGid, '\0');
    if (s != nullptr) std::copy_n(s->data(), std::min(kGid, s->size()), out.data());
    return out;
}

// Overwrites the first 12 bytes and leaves the rest, so the code at the end of a 16-byte request
// survives.
void put_gid(std::string& target, std::string_view gid) {
    if (target.size() < kGid) target.resize(kGid, '\0');
    std::copy_n(gid.data(), kGid, target.data());
}

LONG call_library() {
    os::Library lib;
    try {
        lib = os::Library::open(object_form_library_path());
    } catch (const os::OsError&) {
        return kObjectFormLibraryMissing;
    }
    using Fn = void();
    Fn* f = lib.bind<Fn>(kObjectFormProcedure);
    if (f == nullptr) return kObjectFormProcedureMissing;
    f();
    // The answer is a number in text; only the leading digits of a bounded text count.
    std::string answer = rt::GLOBALTHREADS().answer.substr(0, kRequestText);
    answer = answer.substr(0, answer.find('\0'));
    const auto first = answer.find_first_not_of(' ');
    if (first == std::string::npos) return 0;
    LONG n = 0;
    const auto r = std::from_chars(answer.data() + first, answer.data() + answer.size(), n);
    // Text after the digits is ignored, so "12 x" gives 12; "x" or a number too large for a LONG
    // gives the bad-answer value. A blank answer has already returned 0, which counts as success.
    return r.ec == std::errc() ? n : kObjectFormBadAnswer;
}

}  // namespace

void set_object_form_library_path(std::string path) {
    std::lock_guard lock(g_mu);
    g_path = std::move(path);
}

std::string object_form_library_path() {
    {
        std::lock_guard lock(g_mu);
        if (!g_path.empty()) return g_path;
    }
    return os::join_path(os::join_path(os::install_folder(), "lib"), "libyeb_list.so");
}

LONG URUCHOMFORMATKELUBLISTEWEDLUGGID_CALL(std::string& request, std::string* second) {
    rt::GLOBALREQUEST() = code_of(request);
    std::string packed = gid_bytes(&request) + gid_bytes(second);
    auto& gt = rt::GLOBALTHREADS();
    // The 24 identifier bytes are followed by 236 blanks to fill the 260 characters. The answer is
    // cleared next so that one from an earlier call is not read as this one's.
    gt.request = packed + std::string(kRequestText - packed.size(), ' ');
    gt.answer.clear();
    const LONG answer = call_library();
    // The identifiers are binary: the 24 bytes are read whole, not cut at a blank.
    if (answer == 0 && gt.request.size() >= packed.size())
        packed = gt.request.substr(0, packed.size());
    else
        packed.assign(2 * kGid, '\0');
    put_gid(request, std::string_view(packed).substr(0, kGid));
    if (second != nullptr) put_gid(*second, std::string_view(packed).substr(kGid, kGid));
    return answer;
}

// The request is taken by value, so the identifiers written back go to a local copy and are
// dropped with the answer.
void URUCHOMFORMATKELUBLISTEWEDLUGGID_CALLNR(std::string request) {
    URUCHOMFORMATKELUBLISTEWEDLUGGID_CALL(request, nullptr);
}

}  // namespace yeb::dictionaries

YEB_PROC_EXPORT("URUCHOMFORMATKELUBLISTEWEDLUGGID_CALL@FRSBPSB", yeb::dictionaries::URUCHOMFORMATKELUBLISTEWEDLUGGID_CALL)
YEB_PROC_EXPORT("URUCHOMFORMATKELUBLISTEWEDLUGGID_CALLNR@FSB", yeb::dictionaries::URUCHOMFORMATKELUBLISTEWEDLUGGID_CALLNR)
