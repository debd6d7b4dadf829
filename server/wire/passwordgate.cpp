#include "server/wire/passwordgate.h"

#include <algorithm>
#include <chrono>

namespace davu::server {

bool PasswordGate::acquire(const std::atomic<bool>& cancel)
{
    std::unique_lock lock(mutex_);
    if (cancel.load())
        return false;
    if (queue_.empty() && free_ > 0) {
        --free_;
        return true;
    }
    const std::uint64_t ticket = ++lastTicket_;
    queue_.push_back(ticket);
    for (;;) {
        if (cancel.load()) {
            queue_.erase(std::find(queue_.begin(), queue_.end(), ticket));
            lock.unlock();
            cv_.notify_all();  // the next in line may be at the front now
            return false;
        }
        if (queue_.front() == ticket && free_ > 0) {
            queue_.pop_front();
            --free_;
            const bool more = free_ > 0 && !queue_.empty();
            lock.unlock();
            if (more)
                cv_.notify_all();
            return true;
        }
        // Every waiter wakes on a release and looks whether it is first in line;
        // the cancel flag is set without this mutex, so it is looked at now and then.
        cv_.wait_for(lock, std::chrono::milliseconds(50));
    }
}

void PasswordGate::release()
{
    {
        std::lock_guard lock(mutex_);
        ++free_;
    }
    cv_.notify_all();
}

int PasswordGate::waiting()
{
    std::lock_guard lock(mutex_);
    return int(queue_.size());
}

int defaultPasswordChecks(int cores) { return std::clamp(cores, 2, 4); }

}  // namespace davu::server
