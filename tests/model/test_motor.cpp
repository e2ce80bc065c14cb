// The three-constant DC motor, its motor file (.mot), and the operating point
// of a motor driving the sample propeller.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "core/motor.h"
#include "core/textio.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

const double pi = 2 * std::acos(0.0);

motor small_motor() {
    motor m;
    m.name = "test motor";
    m.kv = 1000;
    m.resistance = 0.1;
    m.no_load_current = 0.5;
    m.max_current = 0;
    return m;
}

supply battery(double volts, double resistance = 0, double throttle = 1) {
    supply s;
    s.volts = volts;
    s.resistance = resistance;
    s.throttle = throttle;
    return s;
}

// The propeller's totals from an analysis of its own at rpm and velocity.
tot_res analysed(const propeller& p, const environment& e, const analysis_options& options,
                 double rpm, double velocity) {
    propeller prop = p;
    environment env = e;
    env.rpm(rpm);
    env.velocity(velocity);
    analysis solver;
    solver.options(options);
    return solver.totals(prop, env);
}

// The sample propeller and environment of data/.
class Match : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(prop.load("propellers/sample_10x6.prop"), 0);
        ASSERT_EQ(env.load("environments/sample.env"), 0);
    }
    in_data_dir dir;
    propeller prop;
    environment env;
};

}  // namespace

// Hand-derived: Kv 1000 rpm/V is 104.7198 rad/s per volt; at 8000 rpm the back
// voltage is 8 V. On 10 V: I = (10 - 8)/0.1 = 20 A, Q = 19.5/104.7198 =
// 0.186211 N m, shaft power (I - I0) * 8 V = 156 W, electric 200 W, 78 %.
// On 12 V at throttle 0.9 (10.8 V) behind 0.05 ohm: I = 2.8/0.15 = 18.6667 A,
// terminal U = 10.8 - 0.93333 = 9.86667 V, Q = 18.1667/104.7198 = 0.173479 N m,
// shaft (18.6667 - 0.5) * 8 =
// 145.333 W, supply 10.8 * 18.6667 = 201.6 W, motor efficiency
// 145.333/(9.86667 * 18.6667) = 0.789093; no-load 1000 * (10.8 - 0.5 * 0.15)
// = 10725 rpm.
TEST(Motor, EquationsAgainstHandDerivedNumbers) {
    const struct {
        supply s;
        double current, voltage, torque, shaft, electric, eff, no_load;
    } cases[] = {
        {battery(10), 20, 10, 0.186211, 156, 200, 0.78, 9950},
        {battery(12, 0.05, 0.9), 18.6667, 9.86667, 0.173479, 145.333, 201.6, 0.789093, 10725},
    };
    for (const auto& c : cases) {
        const motor_state st = motor_at(small_motor(), c.s, 8000);
        SCOPED_TRACE(c.electric);
        EXPECT_EQ(st.rpm, 8000);
        EXPECT_NEAR(st.current, c.current, 1e-4);
        EXPECT_NEAR(st.voltage, c.voltage, 1e-5);
        EXPECT_NEAR(st.torque, c.torque, 1e-6);
        EXPECT_NEAR(st.shaft_power, c.shaft, 1e-3);
        EXPECT_NEAR(st.electric_power, c.electric, 1e-3);
        EXPECT_NEAR(st.efficiency, c.eff, 1e-6);
        EXPECT_NEAR(no_load_rpm(small_motor(), c.s), c.no_load, 1e-9);
        // At the no-load speed the current is I0 and the torque 0.
        const motor_state idle = motor_at(small_motor(), c.s, c.no_load);
        EXPECT_NEAR(idle.current, 0.5, 1e-12);
        EXPECT_NEAR(idle.torque, 0, 1e-12);
    }
}

TEST(MotorFile, SavesWithSixDigitsAndReadsBack) {
    scratch_dir dir;
    motor m = small_motor();
    m.kv = 1234.5678;
    m.max_current = 25;
    ASSERT_EQ(save_motor("m.mot", m), save_status::saved);
    EXPECT_EQ(read_file("m.mot"), "test motor\n1234.57\n0.1\n0.5\n25\n");
    motor back;
    ASSERT_EQ(load_motor("m.mot", back), motor_error::none);
    EXPECT_EQ(back.name, "test motor");
    EXPECT_EQ(back.kv, 1234.57);
    EXPECT_EQ(back.max_current, 25);

    // CR LF, numbers with blanks around, lines after the fifth: read.
    write_file("crlf.mot", "crlf\r\n 900 \r\n0.2\r\n1e-1\r\n0\r\nlater addition\r\n");
    ASSERT_EQ(load_motor("crlf.mot", back), motor_error::none);
    EXPECT_EQ(back.name, "crlf");
    EXPECT_EQ(back.kv, 900);
    EXPECT_EQ(back.no_load_current, 0.1);

    // A motor that is no motor is not written.
    m.resistance = -1;
    EXPECT_EQ(save_motor("bad.mot", m), save_status::not_written);
    EXPECT_FALSE(file_exists("bad.mot"));
    EXPECT_EQ(save_motor("no/such/dir/m.mot", small_motor()), save_status::not_opened);
}

TEST(MotorFile, BrokenFilesAreRefusedAndLeaveTheMotorAsItWas) {
    scratch_dir dir;
    const struct {
        const char* content;
        motor_error error;
    } cases[] = {
        {"", motor_error::missing_value},
        {"name only\n", motor_error::missing_value},
        {"m\n1000\n0.1\n0.5\n", motor_error::missing_value},
        {"m\n1000\n-0.1\n0.5\n0\n", motor_error::resistance_not_positive},
        {"m\n1000\n0\n0.5\n0\n", motor_error::resistance_not_positive},
        {"m\n0\n0.1\n0.5\n0\n", motor_error::kv_not_positive},
        {"m\n-900\n0.1\n0.5\n0\n", motor_error::kv_not_positive},
        {"m\n1000\n0.1\n-0.5\n0\n", motor_error::no_load_current_negative},
        {"m\n1000\n0.1\n0.5\n-3\n", motor_error::max_current_negative},
        {"m\nnan\n0.1\n0.5\n0\n", motor_error::not_a_number},
        {"m\n1000\ninf\n0.5\n0\n", motor_error::not_a_number},
        {"m\n1e999\n0.1\n0.5\n0\n", motor_error::not_a_number},
        {"m\n1000\n0.1\nhalf an amp\n0\n", motor_error::not_a_number},
        {"m\n1000 rpm/V\n0.1\n0.5\n0\n", motor_error::not_a_number},
        {"m\n1000\n\n0.1\n0.5\n0\n", motor_error::not_a_number},
        {"m\n1000,5\n0.1\n0.5\n0\n", motor_error::not_a_number},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        write_file("broken.mot", c.content);
        motor m = small_motor();
        EXPECT_EQ(load_motor("broken.mot", m), c.error);
        EXPECT_TRUE(m == small_motor());
        EXPECT_FALSE(motor_error_text(c.error).empty());
    }
    motor m = small_motor();
    EXPECT_EQ(load_motor("missing.mot", m), motor_error::no_file);
    fs::create_directory("dir.mot");
    EXPECT_EQ(load_motor("dir.mot", m), motor_error::no_file);
}

TEST(MotorFile, SamplesAreMotors) {
    in_data_dir dir;
    int count = 0;
    for (const auto& entry : fs::directory_iterator("motors")) {
        SCOPED_TRACE(entry.path().string());
        motor m;
        EXPECT_EQ(load_motor(entry.path().string(), m), motor_error::none);
        EXPECT_GT(m.max_current, 0);
        ++count;
    }
    EXPECT_GE(count, 2);
}

TEST(Supply, Checks) {
    EXPECT_EQ(check_supply(battery(11.1)), supply_error::none);
    EXPECT_EQ(check_supply(battery(11.1, 0.05, 0.5)), supply_error::none);
    EXPECT_EQ(check_supply(battery(0)), supply_error::volts_not_positive);
    EXPECT_EQ(check_supply(battery(std::nan(""))), supply_error::volts_not_positive);
    EXPECT_EQ(check_supply(battery(11.1, -0.01)), supply_error::resistance_negative);
    EXPECT_EQ(check_supply(battery(11.1, 0, 0)), supply_error::throttle_out_of_range);
    EXPECT_EQ(check_supply(battery(11.1, 0, 1.01)), supply_error::throttle_out_of_range);
}

// The sample propeller (10x6, NACA 4412) on the 1000 rpm/V motor: at the
// reported rpm an analysis of its own gives the propeller's torque, which the
// motor's equations must give too (within 0.1 %, the promise to users; the
// match keeps 0.01 %); current, powers and efficiencies follow from them.
TEST_F(Match, TorquesBalanceAtTheReportedRpm) {
    motor m;
    ASSERT_EQ(load_motor("motors/outrunner_2820_1000kv.mot", m), motor_error::none);
    analysis_options robust;
    robust.solver = solver_kind::robust;
    const struct {
        analysis_options options;
        supply s;
        double velocity;
    } cases[] = {
        {analysis_options(), battery(11.1), 10},
        {analysis_options(), battery(11.1, 0.1, 0.8), 15},
        {robust, battery(11.1), 0},  // static thrust: only the robust solver
        {robust, battery(14.8, 0.05, 0.7), 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.velocity);
        const match_point p = match_motor(prop, env, m, c.s, c.options, c.velocity);
        ASSERT_EQ(p.outcome, match_outcome::matched) << match_outcome_text(p.outcome);
        const double rpm = p.motor.rpm;
        EXPECT_GT(rpm, 0);
        EXPECT_LT(rpm, no_load_rpm(m, c.s));
        const tot_res own = analysed(prop, env, c.options, rpm, c.velocity);
        const motor_state mine = motor_at(m, c.s, rpm);
        EXPECT_NEAR(own.torque(), mine.torque, 1e-3 * mine.torque);
        EXPECT_NEAR(own.torque(), mine.torque, match_tolerance * mine.torque);
        EXPECT_EQ(p.propeller.thrust(), own.thrust());
        EXPECT_EQ(p.propeller.torque(), own.torque());
        EXPECT_EQ(p.motor.current, mine.current);
        const double supply_power = c.s.volts * c.s.throttle * mine.current;
        EXPECT_NEAR(p.motor.electric_power, supply_power, 1e-9 * supply_power);
        EXPECT_NEAR(p.motor.efficiency, mine.shaft_power / (mine.voltage * mine.current), 1e-12);
        EXPECT_NEAR(p.prop_efficiency * mine.shaft_power, own.thrust() * c.velocity,
                    1e-3 * mine.shaft_power);
        EXPECT_NEAR(p.total_efficiency, own.thrust() * c.velocity / supply_power, 1e-9);
        EXPECT_NEAR(p.grams_per_watt, own.thrust() / 9.80665 * 1000 / supply_power, 1e-9);
        // The rpm is written with six digits and is exactly what it says.
        EXPECT_EQ(rpm, to_double(fmt_g(rpm)));
        EXPECT_FALSE(p.over_limit);
    }
}

TEST_F(Match, CurrentLimitIsFlagged) {
    motor m = small_motor();
    m.max_current = 1;
    const match_point p = match_motor(prop, env, m, battery(11.1), analysis_options(), 10);
    ASSERT_EQ(p.outcome, match_outcome::matched);
    EXPECT_GT(p.motor.current, 1);
    EXPECT_TRUE(p.over_limit);
    m.max_current = 0;  // no limit
    EXPECT_FALSE(match_motor(prop, env, m, battery(11.1), analysis_options(), 10).over_limit);
    m.max_current = p.motor.current * 1.01;
    EXPECT_FALSE(match_motor(prop, env, m, battery(11.1), analysis_options(), 10).over_limit);
}

TEST_F(Match, WithoutRootSaysWhy) {
    analysis_options robust;
    robust.solver = solver_kind::robust;
    robust.extend_polar = true;
    // Far too weak: a stall current of 0.22 A turns the 10x6 at no speed
    // its polar covers (the blades stall below them).
    motor weak = small_motor();
    weak.kv = 20000;
    weak.resistance = 50;
    weak.no_load_current = 0;
    // Far too strong for the flight speed: at 60 m/s a 10x6 windmills up to
    // far beyond a 100 rpm/V motor's no-load speed on 3 V.
    motor slow = small_motor();
    slow.kv = 100;
    motor broken = small_motor();
    broken.kv = 0;
    const struct {
        motor m;
        supply s;
        analysis_options options;
        double velocity;
        match_outcome outcome;
    } cases[] = {
        {weak, battery(11.1), analysis_options(), 10, match_outcome::motor_too_weak},
        {slow, battery(3), robust, 60, match_outcome::motor_too_strong},
        // At velocity 0 the fixed-point iteration fails at every station.
        {small_motor(), battery(11.1), analysis_options(), 0, match_outcome::analysis_failed},
        // 0.5 A no-load current through 0.1 ohm needs 0.05 V.
        {small_motor(), battery(0.04), analysis_options(), 10, match_outcome::motor_cannot_turn},
        {broken, battery(11.1), analysis_options(), 10, match_outcome::bad_motor},
        {small_motor(), battery(11.1, 0, 2), analysis_options(), 10, match_outcome::bad_supply},
    };
    for (const auto& c : cases) {
        const match_point p = match_motor(prop, env, c.m, c.s, c.options, c.velocity);
        EXPECT_EQ(p.outcome, c.outcome) << match_outcome_text(p.outcome);
    }
}

TEST_F(Match, SweepKeepsTheOrderOfTheVelocities) {
    const std::vector<double> velocities = {20, 12, 16};
    const std::vector<match_point> points =
        match_motor(prop, env, small_motor(), battery(11.1), analysis_options(), velocities, 2);
    ASSERT_EQ(points.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(points[i].velocity, velocities[i]);
        const match_point one =
            match_motor(prop, env, small_motor(), battery(11.1), analysis_options(), velocities[i]);
        EXPECT_EQ(points[i].motor.rpm, one.motor.rpm);
    }
    // Faster flight unloads the propeller (above its stalled speeds): the
    // motor turns faster.
    EXPECT_GT(points[0].motor.rpm, points[2].motor.rpm);
    EXPECT_GT(points[2].motor.rpm, points[1].motor.rpm);
}

// With the polars the stations hold (none reloaded from the files), the
// point is the one of the reloading match; a station flagged without polar
// fails as in the analysis, and its loss moves the point.
TEST_F(Match, WithTheStationsPolarsAsTheFilesGiveThem) {
    propeller held = prop;
    std::vector<char> loaded;
    analysis::load_polars(held, loaded);
    const motor m = small_motor();
    for (double velocity : {8.0, 16.0}) {
        SCOPED_TRACE(velocity);
        const match_point reloaded =
            match_motor(prop, env, m, battery(11.1), analysis_options(), velocity);
        const match_point kept =
            match_motor(held, loaded, env, m, battery(11.1), analysis_options(), velocity);
        ASSERT_EQ(kept.outcome, match_outcome::matched);
        EXPECT_EQ(kept.motor.rpm, reloaded.motor.rpm);
        EXPECT_EQ(kept.propeller.thrust(), reloaded.propeller.thrust());
        EXPECT_EQ(kept.motor.current, reloaded.motor.current);
    }
    std::vector<char> one_missing = loaded;
    one_missing[3] = 0;
    const match_point without =
        match_motor(held, one_missing, env, m, battery(11.1), analysis_options(), 12.0);
    ASSERT_EQ(without.outcome, match_outcome::matched);
    EXPECT_EQ(without.propeller.errors(), 1);
    EXPECT_GT(without.motor.rpm,
              match_motor(held, loaded, env, m, battery(11.1), analysis_options(), 12.0).motor.rpm);
}

TEST(MatchOutcome, NamesOfTheirOwn) {
    std::vector<std::string> names;
    for (int o = 0; o <= static_cast<int>(match_outcome::bad_supply); ++o)
        names.push_back(match_outcome_name(static_cast<match_outcome>(o)));
    EXPECT_EQ(names.front(), "matched");
    EXPECT_EQ(names[static_cast<int>(match_outcome::motor_too_strong)], "motor_too_strong");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "unknown"), names.end());
}

// The motor's efficiency on a fixed voltage peaks where the current is
// sqrt(I0 U / R), at (1 - I0/I)(1 - I R/U) (M. Drela, "First-Order DC
// Electric Motor Model", 2007): for 1000 rpm/V, 0.06 ohm, 1 A on 11.1 V at
// 13.6015 A, 85.8362 %, 10283.9 rpm.
TEST(Motor, EfficiencyPeaksWhereTheModelPutsIt) {
    motor m = small_motor();
    m.resistance = 0.06;
    m.no_load_current = 1;
    double best_rpm = 0, best = 0;
    for (double rpm = 0; rpm < 11100; rpm += 0.1) {
        const double eff = motor_at(m, battery(11.1), rpm).efficiency;
        if (eff > best) best = eff, best_rpm = rpm;
    }
    EXPECT_NEAR(best, 0.858362, 1e-6);
    EXPECT_NEAR(best_rpm, 10283.9, 0.2);
    EXPECT_NEAR(motor_at(m, battery(11.1), best_rpm).current, 13.6015, 1e-3);
}
