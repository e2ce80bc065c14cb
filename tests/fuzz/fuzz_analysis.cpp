// The solver with every combination of the analysis options on any station,
// operating point and polar. The input is text: its first line gives radius,
// chord, blade angle, blades, tip radius, hub radius, velocity, rpm, density
// and viscosity; the rest is a polar file. No input may crash, hang or throw,
// and every station ends with one of the station error codes.
#include <cstdlib>
#include <string>
#include <vector>

#include "core/analysis.h"
#include "core/environment.h"
#include "core/polar.h"
#include "core/textio.h"
#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    const char* const end = text + size;
    const char* line_end = text;
    while (line_end < end && *line_end != '\n') ++line_end;
    double v[10] = {0.1, 0.02, 20, 2, 0.127, 0.02, 10, 5000, 1.225, 1.7894e-05};
    const char* p = text;
    for (double& value : v) scan_double(p, line_end, value);
    const std::size_t rest = line_end < end ? static_cast<std::size_t>(end - line_end - 1) : 0;
    polar pol;
    if (pol.load(fuzz_file(reinterpret_cast<const std::uint8_t*>(end - rest), rest)) != 0) return 0;

    station_input s;
    s.radius = v[0];
    s.chord = v[1];
    s.angle = v[2];
    s.blades = v[3] >= -1000 && v[3] <= 1000 ? static_cast<int>(v[3]) : 2;
    s.tip_radius = v[4];
    s.hub_radius = v[5];
    environment env;
    env.velocity(v[6]);
    env.rpm(v[7]);
    env.density(v[8]);
    env.viscosity(v[9]);
    for (int k = 0; k < 8; ++k) {
        analysis_options o;
        o.solver = k & 1 ? solver_kind::robust : solver_kind::fixed_point;
        o.tip_loss = (k & 2) != 0;
        o.extend_polar = (k & 4) != 0;
        const sta_res one = analysis::solve_station(pol, s, env, o);
        if (one.error() < 0 || one.error() > 4) std::abort();
        // Two stations side by side, as a propeller's are solved.
        const std::vector<station_task> tasks = {{&pol, s}, {&pol, s}};
        const std::vector<sta_res> both = analysis::solve_stations(tasks, env, o);
        if (both.size() != 2) std::abort();
        for (const sta_res& r : both)
            if (r.error() < 0 || r.error() > 4) std::abort();
    }
    return 0;
}
