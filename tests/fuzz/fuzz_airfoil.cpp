// Airfoil files (.af): the names in them are read as coordinates and polar
// files, whatever they name.
#include "core/airfoil.h"
#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    airfoil foil;
    foil.load(fuzz_file(data, size));
    return 0;
}
