/*
 * Exercises the runtime layer with real threads and its process-wide objects. Values written by a
 * started thread are read only after join, which orders the accesses, so the tests need no locks
 * for them. The tests share one process and one main thread, so several put back what they change,
 * such as the request value and the thread table.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <string>
#include <vector>

#include "platform/rt/command_line.hpp"
#include "platform/rt/critical_section.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "platform/rt/threads_table.hpp"

namespace rt = yeb::rt;
using yeb::LONG;

namespace {

TEST(RtThreads, HostIsOneAndStartedThreadsCountOn) {
    EXPECT_EQ(rt::thread_number(), 1);
    std::atomic<LONG> seen_a{0}, seen_b{0};
    const LONG a = rt::start([&] { seen_a = rt::thread_number(); });
    const LONG b = rt::start([&] { seen_b = rt::thread_number(); });
    ASSERT_GT(a, 1);
    // Numbers are given out without gaps, so this holds only while nothing else starts a thread
    // between the two calls.
    EXPECT_EQ(b, a + 1);
    ASSERT_TRUE(rt::join(a));
    ASSERT_TRUE(rt::join(b));
    EXPECT_EQ(seen_a, a);
    EXPECT_EQ(seen_b, b);
    EXPECT_FALSE(rt::join(a));   // joined once
    EXPECT_FALSE(rt::alive(a));  // its mailbox went with it
    EXPECT_EQ(rt::thread_number(), 1);
}

// The default of 0 is what a thread that has not yet touched its slot must read.
struct Counter {
    int value = 0;
};

TEST(RtThreads, ContextIsPerThread) {
    rt::GLOBALREQUEST() = 4;
    rt::context().slot<Counter>().value = 7;
    // Starts at -1, so a 0 seen later can only have been written by the thread.
    LONG other_request = -1;
    int other_counter = -1;
    const LONG t = rt::start([&] {
        other_request = rt::GLOBALREQUEST();
        other_counter = rt::context().slot<Counter>().value;
        rt::GLOBALRESPONSE() = 1;
    });
    ASSERT_TRUE(rt::join(t));
    // The new thread starts from 0 and does not inherit the 4 set by its starter.
    EXPECT_EQ(other_request, 0);
    EXPECT_EQ(other_counter, 0);
    EXPECT_EQ(rt::GLOBALREQUEST(), 4);
    // The 1 that the other thread stored in its own response must not show here.
    EXPECT_EQ(rt::GLOBALRESPONSE(), 0);
    EXPECT_EQ(rt::context().slot<Counter>().value, 7);
    // Later tests may run on this same thread and would otherwise find the 4.
    rt::GLOBALREQUEST() = 0;
}

TEST(RtMailbox, NotificationsAndEventsArriveInOrderAcrossThreads) {
    std::vector<rt::Event> got;
    const LONG me = rt::thread_number();
    // The started thread waits for four events, then reports back to its starter.
    const LONG t = rt::start([&] {
        // Only the started thread touches the list until join returns.
        for (int i = 0; i < 4; ++i) got.push_back(rt::wait_event());
        rt::notify(me, 280, 0);
    });
    ASSERT_NE(t, 0);
    // Delivered before the thread even runs: the mailbox exists when start returns.
    EXPECT_TRUE(rt::post(t, 523));
    EXPECT_TRUE(rt::post(t, 1538));
    EXPECT_TRUE(rt::notify(t, 281, 5));
    EXPECT_TRUE(rt::notify(t, 19));
    // The reply is sent after the fourth event was taken, so its arrival shows that the thread got
    // them all.
    const rt::Event back = rt::wait_event();
    ASSERT_TRUE(rt::join(t));
    ASSERT_EQ(got.size(), 4u);
    // Both kinds share one queue and come out in sending order; a posted event, sent without a
    // parameter, shows 0.
    struct Want {
        rt::EventKind kind;
        LONG code, param;
    } want[] = {{rt::EventKind::posted, 523, 0},
                {rt::EventKind::posted, 1538, 0},
                {rt::EventKind::notification, 281, 5},
                {rt::EventKind::notification, 19, 0}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(got[i].kind, want[i].kind);
        EXPECT_EQ(got[i].code, want[i].code);
        EXPECT_EQ(got[i].param, want[i].param);
        EXPECT_EQ(got[i].sender, me);
    }
    EXPECT_EQ(back.kind, rt::EventKind::notification);
    EXPECT_EQ(back.code, 280);
    EXPECT_EQ(back.sender, t);
    EXPECT_FALSE(rt::notify(t, 280));  // ended threads take no mail
    // The one reply has been taken, so this thread's mailbox is empty again; a wait of zero
    // milliseconds must then return instead of blocking.
    EXPECT_FALSE(rt::take_event().has_value());
    EXPECT_FALSE(rt::wait_event_for(std::chrono::milliseconds(0)).has_value());
}

TEST(RtThreadsTable, RegisterRelabelFindCopyRemove) {
    auto& table = rt::OGLOBALTHREADS();
    const LONG me = rt::thread_number();
    rt::GlobalThreadRecord desk;
    desk.name = "PulpitOperatora";
    // The record names no thread; the table enters the calling one, as the check of the first copy
    // shows.
    table.ADDRECORD(desk);
    rt::GlobalThreadRecord win;
    win.name = "ZmianaOperatora";
    win.window = 77;
    table.ADDRECORD(win);
    win.window = 78;
    table.ADDRECORD(win);  // same thread and name: replaced

    // Another thread registers its window.
    const LONG t = rt::start([&] {
        rt::GlobalThreadRecord r;
        r.name = "OknoInfoProduktowe";
        r.parameter = 3;
        r.parent_thread = me;
        table.ADDRECORD(r);
    });
    ASSERT_TRUE(rt::join(t));

    auto copy = table.GETTHREADSQUEUE();
    // Four adds leave three records: the second ZmianaOperatora took the place of the first, and
    // the record of the ended thread stays until it is deleted.
    ASSERT_EQ(copy.size(), 3u);
    EXPECT_EQ(copy[0].thread, me);
    EXPECT_EQ(copy[1].window, 78);
    EXPECT_EQ(copy[2].thread, t);

    EXPECT_TRUE(table.CHANGEGTRECORD("ZmianaOperatora", "API_ZmianaOperatora"));
    EXPECT_FALSE(table.GETRECORD("ZmianaOperatora"));
    ASSERT_TRUE(table.GETRECORD("api_zmianaoperatora  "));  // case and trailing blanks
    // A successful GETRECORD makes the found record readable through GLOBALTHREADS(), here with
    // the window of the replacing record.
    EXPECT_EQ(rt::GLOBALTHREADS().window, 78);
    // This record belongs to the other thread, so its number has to be given.
    ASSERT_TRUE(table.GETRECORD("OknoInfoProduktowe", t));
    EXPECT_EQ(rt::GLOBALTHREADS().parameter, 3);
    EXPECT_EQ(rt::GLOBALTHREADS().parent_thread, me);

    // A thread without the entry gets one under the new name.
    EXPECT_FALSE(table.CHANGEGTRECORD("ZmianaKontekstuOperatora", "API_ZmianaKontekstuOperatora"));
    EXPECT_TRUE(table.GETRECORD("API_ZmianaKontekstuOperatora"));

    LONG removed = -1;
    // Thread 0 stands for the calling thread, which has no such record. The -1 turned into 0 shows
    // that the count is written even when nothing is removed.
    EXPECT_EQ(table.DELETERECORD("OknoInfoProduktowe", 0, &removed), 0);  // not this thread's
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(table.DELETERECORD("OknoInfoProduktowe", t), 1);
    EXPECT_EQ(table.DELETERECORD("API_ZmianaOperatora", 0), 1);
    EXPECT_EQ(table.DELETERECORD("API_ZmianaKontekstuOperatora"), 1);
    EXPECT_EQ(table.DELETERECORD("PulpitOperatora"), 1);
    EXPECT_TRUE(table.GETTHREADSQUEUE().empty());
}

TEST(RtCriticalSection, SerialisesAndNests) {
    rt::CriticalSection cs;
    // A plain int on purpose: without exclusion, increments would get lost and the sum would miss
    // 4 times 1000.
    int shared = 0;
    std::vector<LONG> threads;
    for (int i = 0; i < 4; ++i)
        threads.push_back(rt::start([&] {
            for (int k = 0; k < 1000; ++k) {
                cs.WAIT();
                cs.WAIT();  // the owner may enter again
                ++shared;
                // After this first RELEASE the section is still held; only the second lets another
                // thread in.
                cs.RELEASE();
                cs.RELEASE();
            }
        }));
    for (LONG t : threads) ASSERT_TRUE(rt::join(t));
    EXPECT_EQ(shared, 4000);
}

TEST(RtGlobals, TextsAndSecret) {
    rt::LOKALNY_KATALOG.set("C:\\QZ\\");
    EXPECT_EQ(rt::LOKALNY_KATALOG.get(), "C:\\QZ\\");
    rt::QZAPIACTIVE = 1;
    EXPECT_EQ(rt::GETQZAPIACTIVE(), 1);
    rt::QZAPIACTIVE = 0;

    // 70 characters go in and the first 64 are kept.
    rt::G_SOPEPASS.set(std::string(70, 'x'));
    EXPECT_EQ(rt::G_SOPEPASS.get(), std::string(64, 'x'));
    rt::G_SOPEPASS.set("zażółć");  // counted in characters, not bytes
    // Six characters in ten UTF-8 bytes come back whole.
    EXPECT_EQ(rt::G_SOPEPASS.get(), "zażółć");
    rt::wipe_secrets();
    EXPECT_TRUE(rt::G_SOPEPASS.empty());
    EXPECT_EQ(rt::G_SOPEPASS.get(), "");
}

TEST(RtCommandLine, NamedParametersAndSwitches) {
    rt::set_command_line({"baza=\"DEMO\"", "OPERATOR=ADMIN", "/VER"});
    EXPECT_EQ(rt::command_parameter("baza"), "DEMO");
    EXPECT_EQ(rt::command_parameter("operator"), "ADMIN");
    // The switch is returned as it was stored, not as it was asked for.
    EXPECT_EQ(rt::command_parameter("/ver"), "/VER");
    // An absent parameter gives the same empty text as one written with nothing after "=".
    EXPECT_EQ(rt::command_parameter("haslo"), "");
}

}  // namespace
