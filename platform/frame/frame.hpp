// The procedure frame every exported procedure opens: it is given the procedure's own
// name, asked to start (0 = refused: the procedure ends at once with its default
// result) and closed on every way out.
//
//   frame::ProcedureFrame f("DokCentrumBiezace"); if (!f) return result;
//
// Tests make a named frame refuse with frame::refuse(name, true).
#pragma once

#include <string>
#include <string_view>

#include "platform/exports/types.hpp"

namespace yeb::frame {

class QZProcedureManagerClass {
public:
    QZProcedureManagerClass() = default;
    ~QZProcedureManagerClass();  // closes a frame that is still open
    QZProcedureManagerClass(const QZProcedureManagerClass&) = delete;
    QZProcedureManagerClass& operator=(const QZProcedureManagerClass&) = delete;

    void USTAWINFOPROCEDURY(std::string_view name);
    LONG INICJALIZACJA();  // 1 started, 0 refused
    void ZAKONCZENIE();    // once; further calls do nothing
    const std::string& name() const { return name_; }

private:
    std::string name_;
    bool open_ = false;
};

// Names, starts and, at the end of the scope, closes a frame. Every exported procedure
// opens one, so it keeps no copy of the name.
class ProcedureFrame {
public:
    explicit ProcedureFrame(std::string_view name);
    ~ProcedureFrame() { close(); }
    ProcedureFrame(const ProcedureFrame&) = delete;
    ProcedureFrame& operator=(const ProcedureFrame&) = delete;
    bool started() const { return started_; }
    explicit operator bool() const { return started_; }
    // Once; further calls do nothing. Inline, with the thread's depth counter found at the
    // start: closing costs no second look-up of the thread's state.
    void close() {
        if (depth_ == nullptr) return;
        --*depth_;
        depth_ = nullptr;
    }

private:
    bool started_ = false;
    int* depth_ = nullptr;  // the thread's count of open frames while this one is open
};

// --- test hooks --------------------------------------------------------------------
void refuse(std::string_view name, bool on);  // names compare without regard to case
void clear_refusals();
// Frames of the calling thread that started and are not closed yet.
int open_depth();

}  // namespace yeb::frame
