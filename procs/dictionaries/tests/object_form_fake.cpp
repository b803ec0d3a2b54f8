// An object-form library for the tests: code 4 chooses the row whose number is one more
// than the asked one and writes both identifiers back; code 3 answers 7; code 6 answers a
// text that runs past the request text; anything else answers 0 with the request kept.
#include <string>

#include "platform/rt/thread.hpp"
#include "platform/rt/threads_table.hpp"

extern "C" __attribute__((visibility("default"))) void UruchomFormatkeLubListeWedlugGID() {
    auto& gt = yeb::rt::GLOBALTHREADS();
    switch (yeb::rt::GLOBALREQUEST()) {
        case 4:
            gt.request[6] = static_cast<char>(gt.request[6] + 1);
            gt.request[12 + 10] = ' ';  // a blank inside the second identifier's last bytes
            gt.request[12 + 11] = ' ';
            gt.answer = "0";
            break;
        case 3: gt.answer = "7"; break;
        case 6: gt.answer = " 12" + std::string(400, '9'); break;
        default: gt.answer = "0"; break;
    }
}
