// The object-form library as this installation ships it. The forms and lists of the
// objects belong to the modules that own them, none of which is installed here: a request
// to open an object's form is answered as done with its identifiers as they came, and a
// request to choose (code 4) as nothing chosen.
#include <string>

#include "platform/rt/thread.hpp"
#include "platform/rt/threads_table.hpp"

extern "C" __attribute__((visibility("default"))) void UruchomFormatkeLubListeWedlugGID() {
    auto& gt = yeb::rt::GLOBALTHREADS();
    gt.answer = yeb::rt::GLOBALREQUEST() == 4 ? "1" : "0";
}
