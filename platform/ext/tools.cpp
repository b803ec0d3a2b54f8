/*
 * Supplies what a starting module asks of its surroundings: a computer name, a session number and
 * the log-in left by a shell. The log-in travels through a shared-memory object as three texts,
 * each ended by a NUL. The writer replaces an object left under the same key, and the reader
 * removes the object before reading it, so a second read finds nothing. Both sides derive the
 * object's name from the key with the same function.
 */
#include "platform/ext/tools.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/os/crypto.hpp"
#include "platform/os/identity.hpp"
#include "platform/rt/globals.hpp"
#include "platform/text/fixed.hpp"

namespace yeb::ext {

std::string POBIERZNAZWEKOMPUTERA() {
    std::string name;
    // An empty variable counts as not set.
    if (const char* e = std::getenv("YEB_COMPUTER_NAME"); e != nullptr && *e != '\0') name = e;
    else name = os::host_name();
    return text::cut(name, 40);
}

LONG NUMERSESJITERMINALOWEJ() {
    std::ifstream in("/proc/self/sessionid");
    unsigned long long v = 0;
    // The kernel reports 4294967295 for a process without a session, which becomes 0 here. The
    // mask below clears the top bit, so 0x80000005 would give 5 and not a negative number.
    if (!(in >> v) || v >= 0xFFFFFFFFull) return 0;
    return static_cast<LONG>(v & 0x7FFFFFFF);
}

LONG SPRAWDZWERSJEMODULOW() { return 0; }
LONG WCZYTAJKONFIGURACJEKOMPUTERA() { return 0; }
void QZINFOAUTOMATMONIT(std::string_view, std::string_view) {}

std::string shared_object_name(std::string_view key) {
    std::string n = "/";
    for (char c : key) n += c == '/' ? '_' : c;
    return n;
}

namespace {
constexpr std::size_t kMaxField = 254;
constexpr std::size_t kMaxObject = 4096;

std::string cut(std::string_view s) { return text::cut(s, kMaxField); }
}  // namespace

bool QZSharedOnSet(std::string_view key, std::string_view database, std::string_view op,
                   std::string_view password) {
    const std::string name = shared_object_name(key);
    // O_EXCL fails on an existing name, so an object that was never collected has to go first.
    shm_unlink(name.c_str());
    int fd = shm_open(name.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
    if (fd < 0) return false;
    fchmod(fd, 0600);  // the umask must not decide who may read a password
    std::string data = cut(database) + '\0' + cut(op) + '\0' + cut(password) + '\0';
    bool ok = ftruncate(fd, static_cast<off_t>(data.size())) == 0 &&
              pwrite(fd, data.data(), data.size(), 0) == static_cast<ssize_t>(data.size());
    os::cleanse(data);
    close(fd);
    // A partly written object must not stay for the reader to find.
    if (!ok) shm_unlink(name.c_str());
    return ok;
}

LONG QZSharedOnGet(std::string_view key, std::string& database, std::string& op) {
    const std::string name = shared_object_name(key);
    int fd = shm_open(name.c_str(), O_RDONLY | O_NOFOLLOW, 0);
    if (fd < 0) return 0;
    struct stat st {};
    // The owner is checked before the unlink, so an object of another user is left where it is.
    bool ours = fstat(fd, &st) == 0 && st.st_uid == geteuid();
    if (ours) shm_unlink(name.c_str());  // read once, whatever it holds
    // Mode 0600 & 077 is 0 and passes; 0640 & 077 is 040 and is refused.
    if (!ours || (st.st_mode & 077) != 0 || st.st_size <= 0 ||
        static_cast<std::size_t>(st.st_size) > kMaxObject) {
        close(fd);
        return 0;
    }
    std::vector<char> buf(static_cast<std::size_t>(st.st_size));
    ssize_t n = pread(fd, buf.data(), buf.size(), 0);
    close(fd);
    if (n != static_cast<ssize_t>(buf.size())) return 0;
    std::string fields[3];
    std::size_t f = 0;
    for (char c : buf) {
        if (c == '\0') {
            // f counts the terminators seen. Stopping at the third keeps the index within
            // fields[0] to fields[2] and ignores any bytes after it.
            if (++f == 3) break;
        } else {
            fields[f] += c;
        }
    }
    os::cleanse(buf);
    // With a terminator missing, the caller's texts and the stored password stay unchanged.
    if (f < 3) return 0;
    database = cut(fields[0]);
    op = cut(fields[1]);
    rt::G_SOPEPASS.set(fields[2]);
    os::wipe(fields[2]);
    return 1;
}

}  // namespace yeb::ext
