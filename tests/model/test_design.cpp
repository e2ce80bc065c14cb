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
    in.hub_diameter = 0.03;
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
    {"three_blades_heavy_thrust_best", 3, 8, 6500, design_target::thrust, 8,
     design_cl_kind::best, 0},
    {"four_blades_light_thrust_best", 4, 15, 6000, design_target::thrust, 2,
     design_cl_kind::best, 0},
    {"four_blades_heavy_power_best", 4, 9, 6500, design_target::power, 120,
     design_cl_kind::best, 0},
    {"two_blades_power_best", 2, 12, 6000, design_target::power, 60, design_cl_kind::best, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, DesignAgreement, ::testing::ValuesIn(agreement_cases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
