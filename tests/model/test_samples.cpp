// The sample files in data/: the sample propeller analysed at the sample
// environment, the consistency of the sample batches with the files they
// name, and Reynolds number coverage over the sample batch analysis grid.
// The tests read data/ in place (it is the program's working directory) and
// write nothing into it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "batch/batchmodes.h"
#include "core/airfoil.h"
#include "core/analysis.h"
#include "core/environment.h"
#include "core/propeller.h"
#include "core/results.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

const char* const sample_prop = "./propellers/sample_10x6.prop";
const char* const sample_env = "./environments/sample.env";

std::vector<sta_res> station_list(station_results& sta) {
    std::vector<sta_res> out;
    for (sta.rewind(); !sta.at_end(); sta.next_station()) out.push_back(sta.station());
    return out;
}

tot_res last_total(results& tot) {
    tot.rewind();
    for (int i = 1; i < tot.size(); ++i) tot.next();
    return tot.data();
}

}  // namespace

TEST(Samples, PropellerGeometry) {
    in_data_dir dir;
    propeller prop;
    ASSERT_EQ(0, prop.load(sample_prop));
    EXPECT_EQ(2, prop.blades());
    EXPECT_NEAR(0.254, prop.diameter(), 1e-9);
    EXPECT_GE(prop.stations(), 10);
    const double pi = 2 * std::acos(0.0);
    for (prop.rewind(); !prop.at_end(); prop.next_station()) {
        const double r = prop.station_radius();
        SCOPED_TRACE(r);
        EXPECT_GE(r, 0.02);
        EXPECT_LE(r, 0.127);
        EXPECT_GE(prop.station().chord(), 0.015);
        EXPECT_LE(prop.station().chord(), 0.025);
        // Six inch pitch.
        EXPECT_NEAR(std::atan(0.1524 / (2 * pi * r)) * 180 / pi, prop.station().angle(), 1e-3);
        EXPECT_EQ("NACA 4412", prop.station().foil.name());
    }
}

TEST(Samples, AnalysisAtSampleEnvironment) {
    in_data_dir dir;
    propeller prop;
    environment env;
    ASSERT_EQ(0, prop.load(sample_prop));
    ASSERT_EQ(0, env.load(sample_env));
    EXPECT_EQ(6000, env.rpm());
    EXPECT_EQ(15, env.velocity());
    analysis solver;
    station_results sta;
    results tot;
    solver.bet(prop, env, sta);
    solver.sum_up(prop, env, sta, tot);
    const std::vector<sta_res> stations = station_list(sta);
    ASSERT_EQ(static_cast<std::size_t>(prop.stations()), stations.size());
    for (const sta_res& s : stations)
        EXPECT_EQ(0, s.error()) << "Re " << s.rnr() << " aoa " << s.aoa();
    const tot_res total = last_total(tot);
    EXPECT_EQ(0, total.errors());
    EXPECT_GT(total.thrust(), 0);
    EXPECT_GT(total.eff(), 0.3);
    EXPECT_LT(total.eff(), 0.9);
}

TEST(Samples, FilesNamedByTheSamplesExist) {
    in_data_dir dir;
    for (const char* af :
         {"./airfoils/naca4412.af", "./airfoils/naca0012.af", "./airfoils/ctb_4_40_2.af"}) {
        airfoil foil;
        EXPECT_EQ(0, foil.load(af)) << af;
    }
    // Every polar was made by its batch polar job: its Reynolds numbers are
    // those of the job (XFOIL may deliver nothing at some of them for the
    // thin CTB section).
    batch_polar polars;
    ASSERT_EQ(0, polars.load("./batch_polar/samples.bp"));
    EXPECT_EQ(3, polars.jobs());
    for (int n = 1; n <= polars.jobs(); ++n) {
        polars.goto_job(n);
        SCOPED_TRACE(polars.save_to());
        EXPECT_TRUE(file_exists(polars.coordinates_file()));
        polar p;
        ASSERT_EQ(0, p.load(polars.save_to()));
        std::size_t on_grid = 0;
        for (int k = 0; k < polars.rnr_steps(); ++k)
            on_grid += p.tables().count(
                grid_value(polars.rnr_from(), polars.rnr_to(), polars.rnr_steps(), k));
        EXPECT_EQ(p.tables().size(), on_grid);
        EXPECT_GE(2 * on_grid, static_cast<std::size_t>(polars.rnr_steps()));
    }
    batch_analysis batch;
    ASSERT_EQ(0, batch.load("./batch_analysis/sample.ba"));
    EXPECT_EQ(sample_prop, batch.prop_file());
    EXPECT_EQ(sample_env, batch.env_file());
    EXPECT_EQ("./userdata/sample_results.csv", batch.save_to());
}

// The polars for small propellers: each band made by its job of
// small_props.bp at every Reynolds number of the job, with most of the angles
// asked for; the airfoil files name the joined polars, which hold the bands
// of their section.
TEST(Samples, PolarsForSmallPropellers) {
    in_data_dir dir;
    batch_polar polars;
    ASSERT_EQ(0, polars.load("./batch_polar/small_props.bp"));
    ASSERT_EQ(4, polars.jobs());
    for (int n = 1; n <= polars.jobs(); ++n) {
        polars.goto_job(n);
        SCOPED_TRACE(polars.save_to());
        EXPECT_EQ(polars.ncrit(), 5);
        polar band;
        ASSERT_EQ(0, band.load(polars.save_to()));
        job_polar job(polars.coordinates_file(), polars.save_to(), polars.panels(), polars.le_te(),
                      polars.ncrit(), polars.iterations(), polars.rnr_from(), polars.rnr_steps(),
                      polars.rnr_to(), polars.aoa_from(), polars.aoa_to_pos(), polars.aoa_to_neg(),
                      polars.aoa_inc());
        EXPECT_EQ(band.tables().size(), static_cast<std::size_t>(polars.rnr_steps()));
        for (int k = 0; k < polars.rnr_steps(); ++k) {
            const auto t = band.tables().find(
                grid_value(polars.rnr_from(), polars.rnr_to(), polars.rnr_steps(), k));
            ASSERT_NE(t, band.tables().end());
            EXPECT_GE(2 * t->second.entries().size(),
                      static_cast<std::size_t>(requested_angles(job)));
        }
    }
    for (const char* section : {"naca4412", "naca6408"}) {
        airfoil foil;
        ASSERT_EQ(0, foil.load(std::string("./airfoils/") + section + "_ncrit5.af")) << section;
        const std::string stem = std::string("./polars/") + section + "_ncrit5";
        EXPECT_EQ(read_file(stem + ".pol"),
                  read_file(stem + "_re3k-30k.pol") + read_file(stem + "_re50k-200k.pol"));
        EXPECT_EQ(foil.polar_data.tables().begin()->first, 3000);
        EXPECT_EQ(std::prev(foil.polar_data.tables().end())->first, 200000);
    }
}

// The polar's Reynolds numbers cover every station at every point of the
// sample batch (stations may still fail on their angle of attack at the
// extremes of the advance ratio).
TEST(Samples, ReynoldsRangeCoversSampleBatch) {
    in_data_dir dir;
    batch_analysis batch;
    ASSERT_EQ(0, batch.load("./batch_analysis/sample.ba"));
    propeller prop;
    environment env;
    analysis solver;
    station_results sta;
    results tot;
    int points = 0, converged = 0;
    for (int i = 0; i < batch.rpm_steps(); ++i) {
        for (int j = 0; j < batch.velocity_steps(); ++j) {
            ASSERT_EQ(0, prop.load(batch.prop_file()));
            ASSERT_EQ(0, env.load(batch.env_file()));
            env.rpm(grid_value(batch.rpm_from(), batch.rpm_to(), batch.rpm_steps(), i));
            env.velocity(
                grid_value(batch.velocity_from(), batch.velocity_to(), batch.velocity_steps(), j));
            solver.bet(prop, env, sta);
            ++points;
            bool all_ok = true;
            for (const sta_res& s : station_list(sta)) {
                EXPECT_NE(1, s.error())
                    << "rpm " << env.rpm() << " velocity " << env.velocity() << " Re " << s.rnr();
                all_ok = all_ok && s.error() == 0;
            }
            if (all_ok) ++converged;
        }
    }
    EXPECT_GT(points, 50);
    EXPECT_GT(converged, points / 3);  // a useful grid: most of it is inside the polar
}
