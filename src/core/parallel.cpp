/*
 * Hands out indexes from one shared counter, so a thread that finishes early takes the next item.
 * The calling thread works beside the pool it starts, and joins it before rethrowing the first
 * stored exception or returning the count.
 */
#include "core/parallel.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

int default_workers() {
    const unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the number is unknown.
    return n > 0 ? static_cast<int>(n) : 1;
}

std::size_t parallel_for(std::size_t n, int workers, const std::function<void(std::size_t)>& body,
                         const cancel_flag* cancel, const std::function<void(std::size_t)>& done) {
    if (workers < 1) workers = default_workers();
    // No more threads than items: 8 workers for 3 items give 3, and n = 0 gives 0, where work
    // returns at once.
    const std::size_t threads = std::min<std::size_t>(static_cast<std::size_t>(workers), n);

    std::mutex lock;  // guards next, finished, failure and the done calls
    std::size_t next = 0;
    std::size_t finished = 0;
    std::exception_ptr failure;

    auto work = [&] {
        for (;;) {
            std::size_t i;
            {
                std::lock_guard<std::mutex> hold(lock);
                // Testing and claiming under one lock leaves no gap in the started indexes.
                if (next >= n || failure || (cancel && cancel->load())) return;
                i = next++;
            }
            try {
                body(i);
            } catch (...) {
                std::lock_guard<std::mutex> hold(lock);
                if (!failure) failure = std::current_exception();
            }
            // done may throw as well; after a failure it is not called again.
            std::lock_guard<std::mutex> hold(lock);
            // Holding the lock through done keeps its counts ascending, but a slow done delays
            // threads waiting for an item.
            ++finished;
            if (done && !failure) {
                try {
                    done(finished);
                } catch (...) {
                    failure = std::current_exception();
                }
            }
        }
    };

    if (threads <= 1) {
        work();
    } else {
        std::vector<std::thread> pool;
        pool.reserve(threads - 1);
        for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
        work();
        for (auto& t : pool) t.join();
    }
    if (failure) std::rethrow_exception(failure);
    return next;
}
