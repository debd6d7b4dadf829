#include "server/wire/passwordgate.h"

#include <algorithm>
#include <chrono>

namespace davu::server {

bool PasswordGate::acquire(const std::atomic<bool>& cancel)
{
    std::unique_lock lock(mutex_);
    // The cancel flag is set without this mutex, so look at it now and then.
    while (free_ == 0) {
        if (cancel.load())
            return false;
        cv_.wait_for(lock, std::chrono::milliseconds(50));
    }
    if (cancel.load())
        return false;
    --free_;
    return true;
}

void PasswordGate::release()
{
    {
        std::lock_guard lock(mutex_);
        ++free_;
    }
    cv_.notify_one();
}

int defaultPasswordChecks(int cores)
{
    return std::clamp(cores, 2, 4);
}

}  // namespace davu::server
