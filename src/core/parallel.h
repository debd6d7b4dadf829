// Two pieces of work at once: the client's large tables are sorted and written
// on both cores. The first runs on a thread of its own, the second on the
// caller's; both have finished when the call returns, and an exception of
// either is thrown on (the first one's, if both threw). Without a thread to be
// had, the second runs and then the first.
#pragma once

#include <exception>
#include <system_error>
#include <thread>
#include <utility>

namespace davu {

template <typename First, typename Second>
void inParallel(First&& first, Second&& second)
{
    std::exception_ptr firstError;
    std::thread worker;
    try {
        worker = std::thread([&]() {
            try {
                first();
            } catch (...) {
                firstError = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        // No thread to be had: one after the other, the caller's part first,
        // so that a part that waits for the caller's never waits alone.
        second();
        first();
        return;
    }
    std::exception_ptr secondError;
    try {
        second();
    } catch (...) {
        secondError = std::current_exception();
    }
    worker.join();
    if (firstError)
        std::rethrow_exception(firstError);
    if (secondError)
        std::rethrow_exception(secondError);
}

}  // namespace davu
