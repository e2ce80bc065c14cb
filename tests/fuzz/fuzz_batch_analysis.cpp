// Batch-analysis files (.ba), with every job visited through the getters.
#include "batch/batchmodes.h"
#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    batch_analysis batch;
    if (batch.load(fuzz_file(data, size)) != 0) return 0;
    double sum = 0;
    for (int n = 1; batch.goto_job(n) == 0; ++n)
        sum += grid_value(batch.rpm_from(), batch.rpm_to(), batch.rpm_steps(), 1) +
               grid_value(batch.velocity_from(), batch.velocity_to(), batch.velocity_steps(), 1);
    asm volatile("" : : "g"(sum) : "memory");  // keeps the walk from being optimised away
    return 0;
}
