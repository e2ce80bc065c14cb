// The flag a front end sets to stop long work: batches, polar generation,
// XFOIL runs. Work already begun finishes; nothing further starts.
#ifndef TWIRLO_CANCEL_H
#define TWIRLO_CANCEL_H

#include <atomic>

using cancel_flag = std::atomic<bool>;

#endif
