// The design of minimum induced loss: the designed propeller, written and read
// back, analysed at its design point with the robust solver and the tip loss
// gives the required thrust or power and the design cl at every station; the
// Betz condition (one displacement velocity over the blade) shows in the
// analysed inflow; refused requirements write nothing; reshaping.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/analysis.h"
#include "core/design.h"
#include "core/propeller.h"
#include "core/textio.h"
#include "test_support.h"

namespace {

const double pi = 2 * std::acos(0.0);

// The sample NACA 4412 airfoil (polar: Reynolds numbers 5000 to 245000).
std::string sample_airfoil() {
    const std::string data = source_dir() + "/data/";
    write_file("naca4412.af", "NACA 4412\n" + data + "airfoils/coordinates/naca4412.dat\n" + data +
                                  "polars/naca4412.pol\n");
    return "naca4412.af";
}

design_input small_drone() {
    design_input in;
    in.name = "drone 10 in";
    in.blades = 2;
    in.diameter = 0.254;
    in.hub_diameter = 0.04;
    in.rpm = 6000;
    in.velocity = 12;
    in.target = design_target::thrust;
    in.thrust = 3;
    in.airfoil_file = sample_airfoil();
    airfoil foil;
    EXPECT_EQ(foil.load(in.airfoil_file), 0);
    in.pol = foil.polar_data;
    in.cl = 0.6;
    return in;
}

struct analysed {
    station_results stations;
    tot_res totals;
};

// The designed propeller through its file, analysed as a user would.
analysed analyse_file(const design_input& in, const design_report& rep,
                      const std::string& file = "designed.prop") {
    propeller made = designed_propeller(in, rep);
    EXPECT_EQ(made.save(file), 0);
    propeller prop;
    EXPECT_EQ(prop.load(file), 0);
    environment env(in.velocity, in.rpm, in.density, in.viscosity);
    analysis an;
    analysis_options o;
    o.solver = solver_kind::robust;
    o.tip_loss = in.loss;
    an.options(o);
    analysed out;
    results tot;
    tot.clear();
    an.bet(prop, env, out.stations);
    an.sum_up(prop, env, out.stations, tot);
    tot.rewind();
    out.totals = tot.data();
    return out;
}

struct agreement_case {
    const char* name;
    int blades;
    double velocity, rpm;
    design_target target;
    double required;  // N or W
    design_cl_kind cl_kind;
    double cl;
};

class DesignAgreement : public ::testing::TestWithParam<agreement_case> {};

// Thrust (or power) within 1 % and each station's cl within 0.02 of the
// design: the agreement. The method makes them agree to the digits
// the propeller file keeps, so the test holds them far closer than that.
TEST_P(DesignAgreement, AnalysisOfTheDesignGivesTheRequirement) {
    scratch_dir dir;
    const agreement_case& c = GetParam();
    design_input in = small_drone();
    in.blades = c.blades;
    in.velocity = c.velocity;
    in.rpm = c.rpm;
    in.target = c.target;
    (c.target == design_target::thrust ? in.thrust : in.power) = c.required;
    in.cl_kind = c.cl_kind;
    in.cl = c.cl;
    const design_report rep = design_propeller(in);
    ASSERT_EQ(rep.status, design_status::designed) << design_message(rep);
    const analysed a = analyse_file(in, rep);
    EXPECT_EQ(a.totals.errors(), 0);
    const double got = c.target == design_target::thrust ? a.totals.thrust() : a.totals.power();
    EXPECT_NEAR(got, c.required, 1e-4 * c.required);
    EXPECT_NEAR(a.totals.thrust(), rep.thrust, 1e-4 * rep.thrust);
    EXPECT_NEAR(a.totals.power(), rep.power, 1e-4 * rep.power);
    EXPECT_NEAR(a.totals.eff(), rep.efficiency, 1e-4);
    station_results st = a.stations;
    st.rewind();
    for (const design_station& s : rep.stations) {
        ASSERT_FALSE(st.at_end());
        EXPECT_NEAR(st.station().cl(), s.cl, 1e-3) << "station at r = " << s.radius;
        st.next_station();
    }
    EXPECT_TRUE(st.at_end());
    EXPECT_GT(rep.efficiency, 0.3);
    EXPECT_LT(rep.efficiency, 1);
}

const agreement_case agreement_cases[] = {
    {"two_blades_light_thrust", 2, 12, 6000, design_target::thrust, 1.5, design_cl_kind::constant,
     0.6},
    {"two_blades_heavy_thrust", 2, 8, 7000, design_target::thrust, 9, design_cl_kind::constant,
     0.8},
    {"three_blades_light_power", 3, 14, 6000, design_target::power, 40, design_cl_kind::constant,
     0.5},
    {"three_blades_heavy_thrust_best", 3, 8, 6500, design_target::thrust, 8, design_cl_kind::best,
     0},
    {"four_blades_light_thrust_best", 4, 15, 6000, design_target::thrust, 2, design_cl_kind::best,
     0},
    {"four_blades_heavy_power_best", 4, 9, 6500, design_target::power, 90, design_cl_kind::best, 0},
    {"two_blades_power_best", 2, 12, 6000, design_target::power, 60, design_cl_kind::best, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, DesignAgreement, ::testing::ValuesIn(agreement_cases),
                         [](const auto& p) { return std::string(p.param.name); });

// A design cl over the radius, and a design without the loss factor (then
// the robust solver alone reproduces it; its tip station carries load).
TEST(Design, ClOverTheRadiusAndNoLossAgreeWithTheirAnalysis) {
    scratch_dir dir;
    for (const bool loss : {true, false}) {
        design_input in = small_drone();
        in.cl_kind = design_cl_kind::per_radius;
        in.cl_at = {{0.2, 0.3}, {0.7, 0.55}, {1.0, 0.45}};
        in.loss = loss;
        const design_report rep = design_propeller(in);
        ASSERT_EQ(rep.status, design_status::designed) << design_message(rep);
        const analysed a = analyse_file(in, rep);
        EXPECT_EQ(a.totals.errors(), 0);
        EXPECT_NEAR(a.totals.thrust(), in.thrust, 1e-4 * in.thrust);
        station_results st = a.stations;
        st.rewind();
        for (const design_station& s : rep.stations) {
            const double xi = s.radius / 0.127;
            const double wanted = xi <= 0.2   ? 0.3
                                  : xi <= 0.7 ? 0.3 + (xi - 0.2) / 0.5 * 0.25
                                              : 0.55 - (xi - 0.7) / 0.3 * 0.1;
            if (s.loss_factor > 0) {
                EXPECT_NEAR(s.cl, wanted, 1e-6) << s.radius;
            }
            EXPECT_NEAR(st.station().cl(), s.cl, 1e-3);
            st.next_station();
        }
        EXPECT_EQ(rep.stations.back().loss_factor > 0, !loss);
    }
}

// The Betz condition: the analysed inflow angle of every loaded station is
// that of one displacement velocity, tan phi = V (1 + zeta/2) / (Omega r).
TEST(Design, AnalysedInflowHasOneDisplacementVelocity) {
    scratch_dir dir;
    design_input in = small_drone();
    in.cl_kind = design_cl_kind::best;
    const design_report rep = design_propeller(in);
    ASSERT_EQ(rep.status, design_status::designed) << design_message(rep);
    const analysed a = analyse_file(in, rep);
    propeller prop;
    ASSERT_EQ(prop.load("designed.prop"), 0);
    station_results st = a.stations;
    const std::vector<station_row> rows = station_rows(prop, st);
    const double omega = in.rpm / 60 * 2 * pi;
    int loaded = 0;
    for (const station_row& r : rows) {
        if (r.res.thrust() == 0) continue;  // the hub and the tip
        const double phi = (r.angle - r.res.aoa()) * pi / 180;
        const double zeta = 2 * (omega * r.radius * std::tan(phi) / in.velocity - 1);
        EXPECT_NEAR(zeta, rep.zeta, 2e-4) << "r = " << r.radius;
        ++loaded;
    }
    EXPECT_EQ(loaded, in.stations - 2);
    EXPECT_GT(rep.zeta, 0.1);
}

// With no profile drag and no loss factor, the design is the ideal propeller:
// at a small speed ratio (little swirl) its efficiency approaches the
// actuator disk's 2 / (1 + sqrt(1 + Tc)) (Rankine and Froude) from below.
TEST(Design, WithoutDragApproachesTheIdealEfficiency) {
    design_input in;
    in.blades = 3;
    in.diameter = 1;
    in.hub_diameter = 0.1;
    in.velocity = 10;
    in.rpm = 60 * 10 / (0.05 * 0.5) / (2 * pi);  // V / (Omega R) = 0.05
    in.thrust = 100;
    in.loss = false;
    in.cl = 0.5;
    in.stations = 80;
    for (double re : {1e3, 1e9})
        for (double a : {-10.0, 10.0}) in.pol.add_data(re, a, 0.1 * a, 0);
    const design_report rep = design_propeller(in);
    ASSERT_EQ(rep.status, design_status::designed) << design_message(rep);
    const double tc = 2 * in.thrust / (in.density * 100 * pi * 0.25);
    const double ideal = 2 / (1 + std::sqrt(1 + tc));
    EXPECT_LT(rep.efficiency, ideal);
    EXPECT_GT(rep.efficiency, ideal - 0.01);
}

struct refusal_case {
    const char* name;
    design_status status;
    void (*change)(design_input&);
};

class DesignRefusal : public ::testing::TestWithParam<refusal_case> {};

// A requirement that cannot be met is named and gives no stations.
TEST_P(DesignRefusal, IsNamed) {
    scratch_dir dir;
    design_input in = small_drone();
    GetParam().change(in);
    const design_report rep = design_propeller(in);
    EXPECT_EQ(rep.status, GetParam().status) << design_message(rep);
    EXPECT_TRUE(rep.stations.empty());
    EXPECT_FALSE(design_message(rep).empty());
}

const refusal_case refusal_cases[] = {
    {"static", design_status::static_design, [](design_input& in) { in.velocity = 0; }},
    {"reverse_flow", design_status::bad_input, [](design_input& in) { in.velocity = -3; }},
    {"hub_beyond_tip", design_status::bad_input, [](design_input& in) { in.hub_diameter = 0.3; }},
    {"no_thrust", design_status::bad_input, [](design_input& in) { in.thrust = 0; }},
    {"too_few_stations", design_status::bad_input, [](design_input& in) { in.stations = 3; }},
    {"empty_polar", design_status::no_polar, [](design_input& in) { in.pol = polar(); }},
    {"cl_above_the_polar", design_status::cl_unattainable, [](design_input& in) { in.cl = 2.5; }},
    {"thrust_beyond_reach", design_status::thrust_unattainable,
     [](design_input& in) { in.thrust = 500; }},
    {"blades_overlapping", design_status::chord_too_large,
     [](design_input& in) {
         in.blades = 4;
         in.velocity = 6;
         in.thrust = 12;
     }},
    {"reynolds_beyond_the_polar", design_status::reynolds_out_of_range,
     [](design_input& in) {
         in.diameter = 1;
         in.hub_diameter = 0.15;
         in.rpm = 3000;
         in.velocity = 20;
         in.thrust = 200;
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, DesignRefusal, ::testing::ValuesIn(refusal_cases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Design, ClListFile) {
    scratch_dir dir;
    std::vector<std::pair<double, double>> list;
    int line = 0;
    write_file("ok.txt", "# r/R cl\n0.2 0.4\n\n0.8 0.6  # outer\n1 0.5\n");
    ASSERT_EQ(read_cl_list("ok.txt", list, line), 0);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_DOUBLE_EQ(list[1].first, 0.8);
    EXPECT_DOUBLE_EQ(list[1].second, 0.6);
    write_file("bad.txt", "0.2 0.4\n0.1 0.5\n");
    EXPECT_EQ(read_cl_list("bad.txt", list, line), 2);
    EXPECT_EQ(line, 2);
    write_file("word.txt", "0.2 high\n");
    EXPECT_EQ(read_cl_list("word.txt", list, line), 2);
    EXPECT_EQ(read_cl_list("missing.txt", list, line), 1);
    EXPECT_EQ(list.size(), 3u);  // unchanged by the failed reads
}

// Reshaping: radii, chords and offsets scale with the diameter; the pitch at
// 0.75 R becomes the one asked for, every station's pitch scaled alike; an
// offset adds to every angle.
TEST(Reshape, DiameterPitchAndOffset) {
    scratch_dir dir;
    propeller prop;
    prop.clear();
    prop.diameter(0.2);
    // A helical blade of pitch 0.1 m: tan(angle) = 0.1 / (2 pi r).
    for (double r : {0.02, 0.05, 0.08, 0.1})
        prop.add_station(r, 0.1 * r, std::atan(0.1 / (2 * pi * r)) * 180 / pi, 0.01, 0.002, "x.af");
    double pitch = 0;
    ASSERT_TRUE(pitch_at_075(prop, pitch));
    EXPECT_NEAR(pitch, 0.1, 1e-12);

    reshape_input in;
    in.diameter = 0.3;
    in.change = reshape_input::pitch_change::pitch;
    in.pitch = 0.2;
    propeller big = prop;
    ASSERT_EQ(reshape_propeller(big, in), reshape_status::reshaped);
    EXPECT_DOUBLE_EQ(big.diameter(), 0.3);
    big.rewind();
    for (double r : {0.03, 0.075, 0.12, 0.15}) {
        ASSERT_FALSE(big.at_end());
        EXPECT_NEAR(big.station_radius(), r, 1e-12);
        EXPECT_NEAR(big.station().chord(), 0.1 * r, 1e-12);
        EXPECT_NEAR(big.station().offset.x, 0.015, 1e-12);
        EXPECT_NEAR(2 * pi * r * std::tan(big.station().angle() * pi / 180), 0.2, 1e-12);
        EXPECT_EQ(big.station().af_filename(), "x.af");
        big.next_station();
    }

    reshape_input off;
    off.change = reshape_input::pitch_change::offset;
    off.angle_offset = 2.5;
    propeller turned = prop;
    ASSERT_EQ(reshape_propeller(turned, off), reshape_status::reshaped);
    prop.rewind();
    for (turned.rewind(); !turned.at_end(); turned.next_station(), prop.next_station())
        EXPECT_NEAR(turned.station().angle(), prop.station().angle() + 2.5, 1e-12);

    // 0.75 R outside the stations: refused, the propeller unchanged.
    propeller stub;
    stub.clear();
    stub.diameter(0.2);
    stub.add_station(0.02, 0.01, 30, 0, 0, "x.af");
    stub.add_station(0.05, 0.01, 20, 0, 0, "x.af");
    EXPECT_EQ(reshape_propeller(stub, in), reshape_status::no_pitch_at_075);
    EXPECT_DOUBLE_EQ(stub.diameter(), 0.2);
    reshape_input bad;
    bad.diameter = -1;
    EXPECT_EQ(reshape_propeller(stub, bad), reshape_status::bad_input);
}

}  // namespace
