// The sign-on throttle, driven by an explicit clock.
#include "server/throttle.h"

#include <gtest/gtest.h>

using namespace davu::server;
using namespace std::chrono_literals;

namespace {

using Clock = SignOnThrottle::Clock;
const Clock::time_point t0{};
const QString kPeer = QStringLiteral("192.0.2.7");

TEST(SignOnThrottle, FourFailuresInAMinuteStillAllowAnotherTry)
{
    SignOnThrottle t;
    for (int i = 0; i < 4; ++i) t.recordFailure(kPeer, t0 + i * 1s);
    EXPECT_TRUE(t.allowed(kPeer, t0 + 5s));
}

TEST(SignOnThrottle, TheFifthFailureInAMinuteBlocksThePeerForAWhile)
{
    SignOnThrottle t;
    for (int i = 0; i < 5; ++i) t.recordFailure(kPeer, t0 + i * 1s);
    EXPECT_FALSE(t.allowed(kPeer, t0 + 5s));
    EXPECT_FALSE(t.allowed(kPeer, t0 + 4s + SignOnThrottle::kBlock - 1s));
    EXPECT_TRUE(t.allowed(kPeer, t0 + 4s + SignOnThrottle::kBlock));
    EXPECT_TRUE(t.allowed(QStringLiteral("192.0.2.8"), t0 + 5s));
}

TEST(SignOnThrottle, FailuresSpreadOverMoreThanAMinuteDoNotBlock)
{
    SignOnThrottle t;
    for (int i = 0; i < 10; ++i) t.recordFailure(kPeer, t0 + i * 20s);
    EXPECT_TRUE(t.allowed(kPeer, t0 + 200s));
}

}  // namespace
