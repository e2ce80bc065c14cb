// The stations of a propeller as the solver takes them, for benchmarks that
// time analysis::solve_station alone.
#ifndef TWIRLO_BENCH_STATIONS_H
#define TWIRLO_BENCH_STATIONS_H

#include <vector>

#include "core/propeller.h"

struct bench_station {
    double r, chord, angle;
    const polar* pol;
};

inline std::vector<bench_station> bench_stations(propeller& prop) {
    std::vector<bench_station> stations;
    for (prop.rewind(); !prop.at_end(); prop.next_station())
        stations.push_back({prop.station_radius(), prop.station().chord(), prop.station().angle(),
                            &prop.station().foil.polar_data});
    return stations;
}

#endif
