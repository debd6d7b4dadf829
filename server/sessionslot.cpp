/*
 * The interrupter is set and called under one mutex, so clearing it waits until any interrupt
 * under way has returned.
 */
#include "server/sessionslot.h"

namespace davu::server {

void SessionSlot::setInterrupter(std::function<void()> interrupt)
{
    std::lock_guard lock(dbMutex_);
    interrupt_ = std::move(interrupt);
}

void SessionSlot::interrupt()
{
    std::lock_guard lock(dbMutex_);
    if (interrupt_)
        interrupt_();
}

}  // namespace davu::server
