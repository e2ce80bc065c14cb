// Propeller files (.prop), analysed once as they load: the stations' airfoil
// files are whatever the input names.
#include "core/analysis.h"
#include "core/propeller.h"
#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    propeller prop;
    if (prop.load(fuzz_file(data, size)) != 0) return 0;
    environment env;
    analysis solver;
    station_results sta;
    results tot;
    solver.bet(prop, env, sta);
    solver.sum_up(prop, env, sta, tot);
    return 0;
}
