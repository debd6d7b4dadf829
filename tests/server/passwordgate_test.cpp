// The password gate: slots handed out strictly in the order they were asked for,
// and a waiter that is given up on leaves the line without holding it up.
#include "server/wire/passwordgate.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

using namespace davu::server;

namespace {

const std::atomic<bool> kNeverCancelled{false};

// Starts `n` waiters one after the other, each once the one before it is in line.
// Each records its number when it gets a slot and gives the slot back at once.
struct Crowd {
    std::mutex mutex;
    std::vector<int> served;
    std::vector<std::thread> threads;

    void arrive(PasswordGate& gate, int n, const std::vector<std::atomic<bool>*>& cancels = {})
    {
        for (int i = 0; i < n; ++i) {
            const std::atomic<bool>& cancel =
                i < int(cancels.size()) && cancels[std::size_t(i)] ? *cancels[std::size_t(i)] : kNeverCancelled;
            const int before = gate.waiting();
            threads.emplace_back([this, &gate, &cancel, i] {
                if (!gate.acquire(cancel))
                    return;
                {
                    std::lock_guard lock(mutex);
                    served.push_back(i);
                }
                gate.release();
            });
            while (gate.waiting() == before)
                std::this_thread::yield();
        }
    }
    void join()
    {
        for (auto& t : threads)
            t.join();
    }
};

TEST(PasswordGate, SlotsGoToTheWaitersInTheOrderTheyCame)
{
    // One slot, so that each waiter records its turn before the next can have one.
    PasswordGate gate(1);
    ASSERT_TRUE(gate.acquire(kNeverCancelled));
    Crowd crowd;
    crowd.arrive(gate, 24);
    gate.release();
    crowd.join();
    std::vector<int> expected;
    for (int i = 0; i < 24; ++i)
        expected.push_back(i);
    EXPECT_EQ(crowd.served, expected);
    EXPECT_EQ(gate.waiting(), 0);
}

TEST(PasswordGate, AWaiterGivenUpOnLeavesTheLine)
{
    PasswordGate gate(1);
    ASSERT_TRUE(gate.acquire(kNeverCancelled));
    std::atomic<bool> giveUp{false};
    Crowd crowd;
    crowd.arrive(gate, 3, {&giveUp});
    giveUp = true;
    while (gate.waiting() != 2)
        std::this_thread::yield();
    gate.release();
    crowd.join();
    EXPECT_EQ(crowd.served, (std::vector<int>{1, 2}));
    // A caller given up on before it asks gets nothing, even with a slot free.
    EXPECT_FALSE(gate.acquire(giveUp));
    EXPECT_TRUE(gate.acquire(kNeverCancelled));
}

}  // namespace
