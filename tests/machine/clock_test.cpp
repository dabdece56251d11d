/*
 * Checks that the emulated clock turns elapsed time into timer ticks at 18.2 per second, keeps the
 * fractional part so that many small advances give the same result as one large advance, and
 * reports the exact time left until the next tick.
 */
#include <gtest/gtest.h>

#include "platform/machine/clock.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

TEST(Clock, TicksAtEighteenPointTwoHertz) {
    Clock c;
    EXPECT_EQ(c.advance(1s), 18u);
    // The first second gave 18 ticks. Sixty seconds in total make 1092 whole ticks, so this call
    // adds 1092 - 18 = 1074.
    EXPECT_EQ(c.advance(59s), 1074u); // 60 s is 1092.7 ticks
    EXPECT_EQ(c.ticks(), 1092u);
}

TEST(Clock, SmallStepsAddUpLikeOneBigStep) {
    Clock a, b;
    for (int i = 0; i < 10000; ++i) {
        a.advance(1ms);
    }
    b.advance(10s);
    EXPECT_EQ(a.ticks(), b.ticks());
    EXPECT_NEAR(static_cast<double>(a.now().count()), 1e10, 1e3);
}

TEST(Clock, AdvancingByTheTimeToTheNextTickReachesItExactly) {
    Clock c;
    c.advance(123456789ns);
    const auto before = c.ticks();
    EXPECT_EQ(c.advance(c.untilNextTick()), 1u);
    EXPECT_EQ(c.ticks(), before + 1);
    EXPECT_EQ(c.advance(c.untilNextTick() - 1us), 0u);
}

} // namespace
} // namespace platform
