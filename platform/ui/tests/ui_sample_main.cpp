// The sample window on the terminal backend; the result goes to the file named on the
// command line (and to stdout), for the smoke test that drives it under tmux.
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "platform/rt/thread.hpp"
#include "platform/rt/threads_table.hpp"
#include "platform/ui/dialogs.hpp"
#include "platform/ui/terminal/terminal_backend.hpp"
#include "platform/ui/tests/sample_window.hpp"

int main(int argc, char** argv) {
    using namespace yeb;
    ui::set_backend(std::make_shared<ui::TerminalBackend>());
    // --message TEXT RESULT: one message box alone, for the test of long texts.
    if (argc == 4 && std::string(argv[1]) == "--message") {
        const unsigned answer = ui::dialogs().message_box({"Komunikat", argv[2], ui::Icon::Information, ui::button::Ok});
        ui::set_backend(nullptr);
        std::ofstream(argv[3]) << "answer=" << answer << "\n";
        return 0;
    }
    ui::sample::Result r = ui::sample::run();
    ui::set_backend(nullptr);
    int registered = 0;
    for (auto& e : rt::OGLOBALTHREADS().GETTHREADSQUEUE()) registered += e.name == ui::sample::kProcedure;
    char line[512];
    std::snprintf(line, sizeof line, "result=%d name=%s code=%s row=%s response=%d registered=%d\n", r.result,
                  r.name.c_str(), r.code.c_str(), r.row.c_str(), static_cast<int>(rt::GLOBALRESPONSE()), registered);
    std::fputs(line, stdout);
    if (argc > 1) std::ofstream(argv[1]) << line;
    return 0;
}
