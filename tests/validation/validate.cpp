// Runs the model for the validation against measured propellers
// (tests/validation/validate.py drives it).
//
//   twirlo_validate polar FILE.bp
//       executes the batch polar FILE.bp (XFOIL on PATH), in the working
//       directory.
//   twirlo_validate flat-side FILE.dat
//       prints the blade-angle offset of the section's flat lower side
//       (degrees).
//   twirlo_validate points FILE.prop [--env FILE.env] [--solver robust]
//                   [--tip-loss] [--extend-polar] [--stall-delay snel|du-selig]
//                   [--pitch-offset DEG]
//       reads operating points "rpm velocity", one a line, from standard
//       input and writes one line per point:
//       rpm velocity J CT CP eta errors extended
//       (numbers with 10 significant digits; errors counts the failed
//       stations, extended the stations beyond their polar's table).
//       With --stations, each point's line is followed by one line per
//       station: "station" radius thrust torque Re aoa cl error extended.
//
// Relative file names are taken from the working directory, as the
// program's own are from its data directory.
#include <cstdio>
#include <iostream>
#include <string>

#include "batch/batchmodes.h"
#include "core/analysis.h"
#include "core/environment.h"
#include "core/propeller.h"
#include "core/results.h"
#include "core/section.h"

namespace {

int usage() {
    std::cerr << "usage: twirlo_validate polar FILE.bp\n"
                 "       twirlo_validate flat-side FILE.dat\n"
                 "       twirlo_validate points FILE.prop [--env FILE.env] [--solver robust]"
                 " [--tip-loss] [--extend-polar] [--stall-delay snel|du-selig] [--pitch-offset DEG]"
                 " [--stations] < points\n";
    return 2;
}

int run_polar(const std::string& file) {
    batch_polar batch;
    if (batch.load(file) != 0) {
        std::cerr << "cannot read " << file << "\n";
        return 1;
    }
    return batch.exec();
}

int run_flat_side(const std::string& file) {
    airfoil foil;
    if (foil.load_selig(file) != 0) {
        std::cerr << "cannot read " << file << "\n";
        return 1;
    }
    std::printf("%.10g\n", flat_side_offset(foil));
    return 0;
}

int run_points(int argc, char** argv) {
    propeller prop;
    if (prop.load(argv[2]) != 0) {
        std::cerr << "cannot read " << argv[2] << "\n";
        return 1;
    }
    environment env;
    analysis_options options;
    bool stations = false;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--env" && i + 1 < argc) {
            if (env.load(argv[++i]) != 0) {
                std::cerr << "cannot read " << argv[i] << "\n";
                return 1;
            }
        } else if (arg == "--solver" && i + 1 < argc) {
            const std::string kind = argv[++i];
            if (kind == "robust")
                options.solver = solver_kind::robust;
            else if (kind == "fixed-point")
                options.solver = solver_kind::fixed_point;
            else
                return usage();
        } else if (arg == "--tip-loss") {
            options.tip_loss = true;
        } else if (arg == "--extend-polar") {
            options.extend_polar = true;
        } else if (arg == "--stall-delay" && i + 1 < argc) {
            const std::string model = argv[++i];
            if (model == "snel")
                options.stall_delay = stall_delay_model::snel;
            else if (model == "du-selig")
                options.stall_delay = stall_delay_model::du_selig;
            else
                return usage();
        } else if (arg == "--pitch-offset" && i + 1 < argc) {
            options.pitch_offset = std::stod(argv[++i]);
        } else if (arg == "--stations") {
            stations = true;
        } else {
            return usage();
        }
    }
    analysis solver;
    solver.options(options);
    station_results sta;
    results res;
    double rpm, velocity;
    while (std::cin >> rpm >> velocity) {
        env.rpm(rpm);
        env.velocity(velocity);
        res.clear();
        solver.bet(prop, env, sta);
        solver.sum_up(prop, env, sta, res);
        res.rewind();
        const tot_res& t = res.data();
        std::printf("%.10g %.10g %.10g %.10g %.10g %.10g %d %d\n", t.rpm(), t.velocity(),
                    t.adv_ratio(), t.ct(), t.cp(), t.eff(), t.errors(), t.extended());
        if (!stations) continue;
        prop.rewind();
        for (sta.rewind(); !sta.at_end() && !prop.at_end();
             sta.next_station(), prop.next_station()) {
            const sta_res& s = sta.station();
            std::printf("station %.6g %.6g %.6g %.6g %.6g %.6g %d %d\n", prop.station_radius(),
                        s.thrust(), s.torque(), s.rnr(), s.aoa(), s.cl(), s.error(),
                        s.extended() ? 1 : 0);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "polar") return run_polar(argv[2]);
    if (argc >= 3 && std::string(argv[1]) == "points") return run_points(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "flat-side") return run_flat_side(argv[2]);
    return usage();
}
