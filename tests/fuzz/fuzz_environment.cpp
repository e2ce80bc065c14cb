// Environment files (.env).
#include "core/environment.h"
#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    environment env;
    // The result of load is ignored, so a refused input ends normally.
    env.load(fuzz_file(data, size));
    return 0;
}
