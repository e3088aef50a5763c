// The timer queue on its own: arming, firing order, handlers that change timers while the pass
// runs, and the next due time the loop waits for.
#include "platform/TimerQueue.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace platform;

namespace {
class TimerQueueTest : public ::testing::Test {
  protected:
    TTimer* AddTimer(const std::string& name, int interval) {
        TTimer* timer = Form.Add<TTimer>();
        timer->Name = name;
        timer->Interval = interval;
        timer->OnTimer = [this, timer] { Fired.push_back(timer->Name); };
        return timer;
    }
    // One pass at time now; returns the timers fired, in order.
    std::vector<std::string> Pass(uint64_t now) {
        Fired.clear();
        Queue.Tick(Form, now, [this](TTimer& timer) {
            timer.OnTimer();
            return !EndAfter || &timer != EndAfter;
        });
        return Fired;
    }
    using TNames = std::vector<std::string>;
    TForm Form;
    TTimerQueue Queue;
    TNames Fired;
    const TTimer* EndAfter = nullptr; // the pass ends after this timer's handler
};
} // namespace

TEST_F(TimerQueueTest, ArmsOnFirstSightAndFiresDueTimersInCreationOrder) {
    AddTimer("a", 10);
    AddTimer("b", 4);
    AddTimer("no interval", 0);
    AddTimer("disabled", 1)->Enabled = false;
    EXPECT_FALSE(Queue.NextDue(Form)) << "nothing is armed before the first pass";
    EXPECT_EQ(Pass(5), TNames{});
    EXPECT_EQ(Queue.NextDue(Form), 9u);
    EXPECT_EQ(Pass(8), TNames{});
    EXPECT_EQ(Pass(15), (TNames{"a", "b"}));
    EXPECT_EQ(Queue.NextDue(Form), 19u); // b: 9 + 4 was past, so 15 + 4
    EXPECT_EQ(Pass(19), TNames{"b"});
    EXPECT_EQ(Pass(25), (TNames{"a", "b"}));
}

TEST_F(TimerQueueTest, HandlerThatDisablesALaterTimerKeepsItFromFiring) {
    TTimer* a = AddTimer("a", 10);
    TTimer* b = AddTimer("b", 10);
    a->OnTimer = [&] {
        Fired.push_back("a");
        b->Enabled = false;
    };
    Pass(0);
    EXPECT_EQ(Pass(10), TNames{"a"});
    EXPECT_EQ(Queue.NextDue(Form), 20u) << "a disabled timer is not waited for";
    b->Enabled = true; // armed afresh when the next pass sees it
    a->Enabled = false;
    EXPECT_EQ(Pass(20), TNames{});
    EXPECT_EQ(Pass(29), TNames{});
    EXPECT_EQ(Pass(30), TNames{"b"});
}

TEST_F(TimerQueueTest, IntervalChangedInItsHandlerRestartsFromTheNextPass) {
    TTimer* a = AddTimer("a", 10);
    a->OnTimer = [&] {
        Fired.push_back("a");
        a->Interval = 30;
    };
    Pass(0);
    EXPECT_EQ(Pass(10), TNames{"a"});
    EXPECT_EQ(Pass(20), TNames{}) << "re-armed at 20 for 50";
    EXPECT_EQ(Pass(49), TNames{});
    EXPECT_EQ(Pass(50), TNames{"a"});
}

TEST_F(TimerQueueTest, PassEndedByAHandlerLeavesLaterTimersDue) {
    TTimer* a = AddTimer("a", 10);
    AddTimer("b", 10);
    Pass(0);
    EndAfter = a;
    EXPECT_EQ(Pass(10), TNames{"a"});
    EndAfter = nullptr;
    EXPECT_EQ(Pass(11), TNames{"b"});
    EXPECT_EQ(Pass(20), (TNames{"a", "b"}));
}

// Late by exactly one interval: one firing, and the next is due one interval after it, not at
// once (the due time that was missed equals now and must not count as still due).
TEST_F(TimerQueueTest, TimerLateByExactlyOneIntervalFiresOnceAndIsDueAnIntervalLater) {
    AddTimer("a", 10);
    Pass(0); // due at 10
    EXPECT_EQ(Pass(20), TNames{"a"});
    EXPECT_EQ(Queue.NextDue(Form), 30u);
    EXPECT_EQ(Pass(20), TNames{}) << "fired once for the whole delay";
    EXPECT_EQ(Pass(29), TNames{});
    EXPECT_EQ(Pass(30), TNames{"a"});
    EXPECT_EQ(Queue.NextDue(Form), 40u) << "on time again: one interval on";
}
