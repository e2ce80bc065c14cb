// Polar files (.pol), with lookups in what was read.
#include "core/polar.h"
#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    polar pol;
    if (pol.load(fuzz_file(data, size)) != 0) return 0;
    double cl = 0, cd = 0;
    for (const auto& table : pol.tables()) {
        for (const auto& entry : table.second.entries()) {
            // Looks up the stored keys, then shifted ones: 100000 and 5 become 101000 and 5.5,
            // which can fall between entries or, after the last, beyond them.
            pol.get_cl_cd(table.first, entry.first, cl, cd);
            pol.get_cl_cd(table.first * 1.01, entry.first + 0.5, cl, cd);
        }
    }
    return 0;
}
