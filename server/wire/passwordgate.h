// At most a few Argon2id computations at once in the whole server. Each one takes
// 64 MiB for its duration, so a crowd of sign-ons (or password changes) must
// queue rather than run side by side: a session waiting here has allocated
// nothing yet. Slots are handed out strictly in the order the sessions asked
// for them, so that under a crowd every sign-on waits about as long as the
// others. The wait ends early when the waiting session is given up on; it then
// leaves the queue without holding up those behind it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace davu::server {

class PasswordGate {
public:
    explicit PasswordGate(int count = 2) : free_(count < 1 ? 1 : count) {}
    // Blocks until a slot is free and every earlier caller has had one (true),
    // or until `cancel` is set (false).
    bool acquire(const std::atomic<bool>& cancel);
    void release();
    // How many callers are waiting for a slot.
    int waiting();

    // Holds a slot for the lifetime of the object.
    class Slot {
    public:
        Slot(PasswordGate& gate, const std::atomic<bool>& cancel) : gate_(gate), held_(gate.acquire(cancel)) {}
        ~Slot()
        {
            if (held_)
                gate_.release();
        }
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        explicit operator bool() const { return held_; }
    private:
        PasswordGate& gate_;
        bool held_;
    };

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    int free_;
    std::deque<std::uint64_t> queue_;  // tickets of the waiting callers, oldest first
    std::uint64_t lastTicket_ = 0;
};

// The default number of slots for a machine with `cores` cores: 2 to 4.
int defaultPasswordChecks(int cores);

}  // namespace davu::server
