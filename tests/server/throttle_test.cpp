// The sign-on throttle, driven by an explicit clock: per peer and per login,
// attempts counted before their check, a success that clears its own login only.
#include "server/wire/throttle.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

using namespace davu::server;
using namespace std::chrono_literals;

namespace {

using Clock = SignOnThrottle::Clock;
using Verdict = SignOnThrottle::Verdict;
// Epoch of the throttle's clock; every test passes times as offsets from it, so no real clock is
// read and the windows are exact.
const Clock::time_point t0{};
const QString kPeer = QStringLiteral("192.0.2.7");
const QString kLogin = SignOnThrottle::loginKey(false, QStringLiteral("admin"));
// begin takes a cancel flag: with kCancel an attempt that would have to wait returns Cancelled at
// once, with kNoCancel it waits for a free slot.
const std::atomic<bool> kNoCancel{false};
const std::atomic<bool> kCancel{true};

// One attempt that is checked and fails (or succeeds) at once.
Verdict attempt(SignOnThrottle& t, const QString& peer, const QString& login, bool ok, Clock::time_point now)
{
    // Because kCancel is passed, this helper never blocks; finish is called only after Go, since
    // only an attempt that went ahead has an outcome to report.
    const Verdict v = t.begin(peer, login, kCancel, now);
    if (v == Verdict::Go)
        t.finish(peer, login, ok, now);
    return v;
}

// One distinct login key per i, so in tests aimed at the peer limit no single login collects
// enough failures to be blocked on its own.
QString login(int i) { return SignOnThrottle::loginKey(true, QStringLiteral("guess%1").arg(i)); }

// With the default limits, four failures within the window still leave the next attempt free to
// go.
TEST(SignOnThrottle, FourFailuresInAMinuteStillAllowAnotherTry)
{
    SignOnThrottle t;
    for (int i = 0; i < 4; ++i)
        attempt(t, kPeer, kLogin, false, t0 + i * 1s);
    EXPECT_EQ(attempt(t, kPeer, kLogin, true, t0 + 5s), Verdict::Go);
}

// Failures at 0–4 s block the peer; the block runs 300 s from the last failure at 4 s, so 303 s is
// still refused and 304 s goes, and a different peer is never affected.
TEST(SignOnThrottle, TheFifthFailureInAMinuteBlocksThePeerForAWhile)
{
    SignOnThrottle t;
    for (int i = 0; i < 5; ++i)
        attempt(t, kPeer, login(i), false, t0 + i * 1s);
    const QString fresh = login(99);
    EXPECT_EQ(attempt(t, kPeer, fresh, true, t0 + 5s), Verdict::Refused);
    EXPECT_EQ(attempt(t, kPeer, fresh, true, t0 + 4s + 300s - 1s), Verdict::Refused);
    EXPECT_EQ(attempt(t, kPeer, fresh, true, t0 + 4s + 300s), Verdict::Go);
    EXPECT_EQ(attempt(t, QStringLiteral("192.0.2.8"), login(98), true, t0 + 5s), Verdict::Go);
}

// Ten failures 20 s apart never put five inside one 60 s window, so the peer is never blocked.
TEST(SignOnThrottle, FailuresSpreadOverMoreThanAMinuteDoNotBlock)
{
    SignOnThrottle t;
    for (int i = 0; i < 10; ++i)
        attempt(t, kPeer, kLogin, false, t0 + i * 20s);
    EXPECT_EQ(attempt(t, kPeer, kLogin, true, t0 + 200s), Verdict::Go);
}

// Five peers failing on one login block that login even for a new peer, while the new peer's other
// login still goes.
TEST(SignOnThrottle, FailuresOfOneLoginFromManyPeersBlockThatLogin)
{
    SignOnThrottle t;
    for (int i = 0; i < 5; ++i)
        attempt(t, QStringLiteral("198.51.100.%1").arg(i), kLogin, false, t0 + i * 1s);
    EXPECT_EQ(attempt(t, QStringLiteral("203.0.113.9"), kLogin, true, t0 + 6s), Verdict::Refused);
    EXPECT_EQ(attempt(t, QStringLiteral("203.0.113.9"), login(1), true, t0 + 6s), Verdict::Go);
}

// Two rounds of three failures, each round followed by a success on another login; had that
// success cleared the peer, only three failures would count, but all six do, so the attempt at 9 s
// is refused.
TEST(SignOnThrottle, ASuccessOfAnotherLoginDoesNotClearThePeersFailures)
{
    SignOnThrottle t;
    const QString other = SignOnThrottle::loginKey(true, QStringLiteral("GREENVAL"));
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 3; ++i)
            attempt(t, kPeer, kLogin, false, t0 + 1s * (round * 4 + i));
        attempt(t, kPeer, other, true, t0 + 1s * (round * 4 + 3));
    }
    EXPECT_EQ(attempt(t, kPeer, kLogin, true, t0 + 9s), Verdict::Refused);
}

TEST(SignOnThrottle, ASuccessClearsItsOwnLoginsFailures)
{
    // Same numbers as the default behaviour shown above: five failures, a 60 s window and a 300 s
    // block.
    SignOnThrottle t({5, 60s, 300s});
    for (int i = 0; i < 4; ++i)
        attempt(t, QStringLiteral("198.51.100.%1").arg(i), kLogin, false, t0 + i * 1s);
    // This success on kLogin clears its four failures, so the four that follow count from zero and
    // the attempt at 11 s is still allowed.
    EXPECT_EQ(attempt(t, QStringLiteral("198.51.100.9"), kLogin, true, t0 + 5s), Verdict::Go);
    for (int i = 0; i < 4; ++i)
        attempt(t, QStringLiteral("198.51.100.%1").arg(20 + i), kLogin, false, t0 + 6s + i * 1s);
    EXPECT_EQ(attempt(t, QStringLiteral("198.51.100.30"), kLogin, true, t0 + 11s), Verdict::Go);
}

// Five begins with no finish fill the limit of five attempts in progress; the sixth would have to
// wait, and after all five fail they count as five failures, so the next attempt is refused.
TEST(SignOnThrottle, AttemptsStillBeingCheckedCountBeforeTheirOutcome)
{
    SignOnThrottle t;
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(t.begin(kPeer, login(i), kNoCancel, t0), Verdict::Go);
    // The sixth waits for one of them; told to give up, it does.
    EXPECT_EQ(t.begin(kPeer, login(5), kCancel, t0), Verdict::Cancelled);
    for (int i = 0; i < 5; ++i)
        t.finish(kPeer, login(i), false, t0 + 1s);
    EXPECT_EQ(t.begin(kPeer, login(6), kCancel, t0 + 2s), Verdict::Refused);
}

TEST(SignOnThrottle, ACheckedSuccessMakesRoomForTheNextAttempt)
{
    // A limit of two lets two attempts run at once; the third waits until a finish frees a slot.
    SignOnThrottle t({2, 60s, 300s});
    ASSERT_EQ(t.begin(kPeer, login(1), kNoCancel, t0), Verdict::Go);
    ASSERT_EQ(t.begin(kPeer, login(2), kNoCancel, t0), Verdict::Go);
    EXPECT_EQ(t.begin(kPeer, login(3), kCancel, t0), Verdict::Cancelled);
    t.finish(kPeer, login(1), true, t0);
    // Finishing login(1) with success both releases its slot and clears only that login, so the
    // retry goes at the same instant.
    EXPECT_EQ(t.begin(kPeer, login(3), kCancel, t0), Verdict::Go);
}

}  // namespace

namespace {

TEST(SignOnThrottle, WaitingAttemptsGoOnInTheOrderTheyCame)
{
    // An attempt of one peer being checked fills its limit of one; the crowd of
    // attempts behind it from that peer goes on one by one, oldest first.
    SignOnThrottle t({1, 60s, 300s});
    // Holds the only slot, so every thread started below has to queue.
    ASSERT_EQ(t.begin(kPeer, login(100), kNoCancel, t0), Verdict::Go);
    constexpr int kCrowd = 16;
    std::mutex mutex;
    std::vector<int> served;
    std::vector<std::thread> threads;
    for (int i = 0; i < kCrowd; ++i) {
        threads.emplace_back([&, i] {
            if (t.begin(kPeer, login(i), kNoCancel, t0) != Verdict::Go)
                return;
            {
                std::lock_guard lock(mutex);
                served.push_back(i);
            }
            t.finish(kPeer, login(i), true, t0);
        });
        // Each thread must be counted as waiting before the next one starts, which makes arrival
        // order equal to i.
        while (t.waiting() != i + 1)
            std::this_thread::yield();
    }
    // Releasing the first slot starts the chain: each served thread finishes with success, freeing
    // the slot for the next in line.
    t.finish(kPeer, login(100), true, t0);
    for (auto& th : threads)
        th.join();
    std::vector<int> expected;
    for (int i = 0; i < kCrowd; ++i)
        expected.push_back(i);
    EXPECT_EQ(served, expected);
    // Once all threads have joined, nobody may be left in the queue.
    EXPECT_EQ(t.waiting(), 0);
}

}  // namespace
