// Selig coordinates files (.dat), with every point placed as a section.
#include "core/airfoil.h"
#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    airfoil foil;
    if (foil.load_selig(fuzz_file(data, size)) != 0) return 0;
    double x = 0, y = 0;
    for (foil.rewind(); !foil.at_end(); foil.next_point()) foil.get_point(0.05, 30, x, y);
    return 0;
}
