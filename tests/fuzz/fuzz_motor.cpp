// Motor files (.mot).
#include "core/motor.h"
#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A new object for each input, so no earlier values remain.
    motor m;
    load_motor(fuzz_file(data, size), m);
    return 0;
}
