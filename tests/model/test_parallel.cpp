#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "core/parallel.h"

// Every item runs exactly once, whatever the number of workers.
TEST(ParallelFor, RunsEveryItemOnce) {
    for (int workers : {1, 2, 3, 0, -1}) {
        std::vector<std::atomic<int>> runs(100);
        std::size_t last_done = 0;
        const std::size_t started = parallel_for(
            runs.size(), workers, [&](std::size_t i) { ++runs[i]; }, nullptr,
            [&](std::size_t k) {
                EXPECT_EQ(k, last_done + 1);  // one call at a time, counting up
                last_done = k;
            });
        EXPECT_EQ(started, runs.size()) << workers;
        EXPECT_EQ(last_done, runs.size());
        for (auto& r : runs) EXPECT_EQ(r.load(), 1) << workers;
    }
    EXPECT_EQ(parallel_for(0, 2, [](std::size_t) { FAIL(); }), 0u);
}

// Cancelling leaves a finished prefix: items 0 .. started-1 all ran, no other.
TEST(ParallelFor, CancelStopsAfterAPrefix) {
    for (int workers : {1, 2, 4}) {
        cancel_flag cancel{false};
        std::vector<std::atomic<int>> runs(1000);
        const std::size_t started = parallel_for(
            runs.size(), workers,
            [&](std::size_t i) {
                ++runs[i];
                if (i == 10) cancel = true;
            },
            &cancel);
        EXPECT_GE(started, 11u);
        EXPECT_LT(started, runs.size());
        for (std::size_t i = 0; i < runs.size(); ++i)
            EXPECT_EQ(runs[i].load(), i < started ? 1 : 0);
    }
    cancel_flag already{true};
    EXPECT_EQ(parallel_for(
                  5, 2, [](std::size_t) { FAIL(); }, &already),
              0u);
}

// Once an item has thrown, no further item starts: with one worker the items
// after it never run.
TEST(ParallelFor, NoItemStartsAfterOneThrew) {
    std::atomic<int> runs{0};
    EXPECT_THROW(parallel_for(50, 1,
                              [&](std::size_t i) {
                                  ++runs;
                                  if (i == 7) throw std::runtime_error("item 7");
                              }),
                 std::runtime_error);
    EXPECT_EQ(runs.load(), 8);
}

TEST(ParallelFor, ExceptionReachesTheCaller) {
    for (int workers : {1, 2}) {
        EXPECT_THROW(parallel_for(50, workers,
                                  [](std::size_t i) {
                                      if (i == 7) throw std::runtime_error("item 7");
                                  }),
                     std::runtime_error);
    }
}
