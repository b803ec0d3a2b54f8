/*
 * Runs a sample procedure and the manager class through start, refusal and close, and checks after
 * each that the thread's depth is back at 0. Refusals are process-wide, so the test that makes one
 * also clears it before it ends.
 */
#include <gtest/gtest.h>

#include "platform/frame/frame.hpp"

namespace frame = yeb::frame;
using yeb::LONG;

namespace {

// A procedure in the shape every exported one has: default result on refusal.
LONG Procedure(int* body_runs) {
    LONG result = 0;
    frame::ProcedureFrame f("DokCentrumBiezace");
    if (!f) return result;
    ++*body_runs;
    // Checked inside the body, where just this one frame is open.
    EXPECT_EQ(frame::open_depth(), 1);
    result = 5;
    return result;
}

TEST(Frame, StartsAndClosesOnEveryExit) {
    int runs = 0;
    EXPECT_EQ(Procedure(&runs), 5);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(frame::open_depth(), 0);
}

TEST(Frame, RefusedFrameEndsWithTheDefaultResult) {
    frame::refuse("dokcentrumbiezace", true);  // without regard to case
    int runs = 0;
    EXPECT_EQ(Procedure(&runs), 0);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(frame::open_depth(), 0);
    frame::refuse("DokCentrumBiezace", false);
    // The release used another spelling than the refusal, yet the body runs again.
    EXPECT_EQ(Procedure(&runs), 5);
    frame::clear_refusals();
}

TEST(Frame, ManagerClassProtocol) {
    frame::QZProcedureManagerClass pm;
    pm.USTAWINFOPROCEDURY("Inicjalizacja_systemu");
    EXPECT_EQ(pm.INICJALIZACJA(), 1);
    EXPECT_EQ(frame::open_depth(), 1);
    pm.ZAKONCZENIE();
    pm.ZAKONCZENIE();  // once only
    EXPECT_EQ(frame::open_depth(), 0);
    {
        // Left without a closing call, so that only the destructor can bring the depth back to 0.
        frame::QZProcedureManagerClass left_open;
        left_open.USTAWINFOPROCEDURY("X");
        ASSERT_EQ(left_open.INICJALIZACJA(), 1);
    }
    EXPECT_EQ(frame::open_depth(), 0);  // destruction closes it
}

}  // namespace
