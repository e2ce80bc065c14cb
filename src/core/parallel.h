// Running independent work items on several threads while keeping their
// order: items are handed out in ascending order, so that when a run is
// cancelled exactly the items before some index have been done.
#ifndef TWIRLO_PARALLEL_H
#define TWIRLO_PARALLEL_H

#include <cstddef>
#include <functional>

#include "core/cancel.h"

// The number of workers a batch uses when none is asked for: one per core.
int default_workers();

// Calls body(i) for i = 0 .. n-1 on up to `workers` threads (fewer than 1:
// default_workers()); with one worker everything runs in the calling thread.
// Items start in ascending order of i. Once *cancel is true no further item
// starts; the items already started finish. After each item, done(k) is
// called with the number of items finished so far, one call at a time (from
// whichever thread finished it). An exception thrown by body or done stops
// handing out items (and calling done) and is thrown again here once every
// started item has finished.
// Returns the number of items started, all finished: items 0 .. result-1.
std::size_t parallel_for(std::size_t n, int workers, const std::function<void(std::size_t)>& body,
                         const cancel_flag* cancel = nullptr,
                         const std::function<void(std::size_t)>& done = {});

#endif
