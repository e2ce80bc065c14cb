// Batch-polar files (.bp), with every job visited through the getters.
#include "batch/batchmodes.h"
#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    batch_polar batch;
    if (batch.load(fuzz_file(data, size)) != 0) return 0;
    double sum = 0;
    for (int n = 1; batch.goto_job(n) == 0; ++n)
        sum += static_cast<double>(batch.panels()) + batch.iterations() + batch.rnr_steps() +
               batch.le_te() + batch.aoa_inc() + batch.coordinates_file().size();
    asm volatile("" : : "g"(sum) : "memory");  // keeps the walk from being optimised away
    return 0;
}
