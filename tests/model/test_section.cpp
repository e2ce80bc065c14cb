// NACA four-digit sections against the published ordinates, and the
// blade-angle offset of a section measured on its flat lower side.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/airfoil.h"
#include "core/section.h"
#include "test_support.h"

namespace {

// Linear interpolation of y at x on one side (points in ascending x).
double height_at(const std::vector<point>& side, double x) {
    for (std::size_t i = 1; i < side.size(); ++i)
        if (side[i - 1].x <= x && x <= side[i].x)
            return side[i - 1].y +
                   (side[i].y - side[i - 1].y) * (x - side[i - 1].x) / (side[i].x - side[i - 1].x);
    ADD_FAILURE() << "x " << x << " not on the side";
    return 0;
}

}  // namespace

// NACA 4412 ordinates, percent of chord: I. H. Abbott, A. E. von Doenhoff,
// "Theory of Wing Sections", 1959, Appendix II. The table is for the open
// trailing edge (last coefficient -0.1015); the closed edge (-0.1036) takes
// 5 t 0.0021 x^4 = 0.00126 x^4 off the half thickness, which the tolerance
// allows for on top of the table's rounding and method (0.015 % of chord:
// the generator with -0.1015 meets the table within 0.011 %).
TEST(Naca4, OrdinatesOfTheNaca4412) {
    const struct {
        double x, upper, lower;
    } table[] = {{1.25, 2.44, -1.43}, {2.5, 3.39, -1.95}, {5, 4.73, -2.49},  {7.5, 5.76, -2.74},
                 {10, 6.59, -2.86},   {15, 7.89, -2.88},  {20, 8.80, -2.74}, {25, 9.41, -2.50},
                 {30, 9.76, -2.26},   {40, 9.80, -1.80},  {50, 9.19, -1.40}, {60, 8.14, -1.00},
                 {70, 6.69, -0.65},   {80, 4.89, -0.39},  {90, 2.71, -0.22}, {95, 1.47, -0.16}};
    naca4 s;
    ASSERT_EQ(parse_naca4("4412", s), naca4_error::none);
    EXPECT_DOUBLE_EQ(s.camber, 0.04);
    EXPECT_DOUBLE_EQ(s.position, 0.4);
    EXPECT_DOUBLE_EQ(s.thickness, 0.12);
    const int per_side = 201;  // fine enough that linear interpolation adds < 2e-5
    const std::vector<point> c = naca4_contour(s, per_side);
    ASSERT_EQ(c.size(), 2u * per_side - 1);
    const std::vector<point> upper(c.rbegin() + per_side - 1, c.rend());
    const std::vector<point> lower(c.begin() + per_side - 1, c.end());
    for (const auto& row : table) {
        const double x = row.x / 100;
        const double tol = 1.5e-4 + 0.00126 * std::pow(x, 4);
        EXPECT_NEAR(height_at(upper, x), row.upper / 100, tol) << "upper at " << row.x;
        EXPECT_NEAR(height_at(lower, x), row.lower / 100, tol) << "lower at " << row.x;
    }
    // Selig order, edges closed, the leading edge once.
    EXPECT_EQ(c.front().x, 1);
    EXPECT_EQ(c.front().y, 0);
    EXPECT_EQ(c.back().y, 0);
    EXPECT_EQ(c[per_side - 1].x, 0);
    EXPECT_EQ(c[per_side - 1].y, 0);
}

TEST(Naca4, SymmetricSectionAndCosineSpacing) {
    naca4 s;
    ASSERT_EQ(parse_naca4("0012", s), naca4_error::none);
    const std::vector<point> c = naca4_contour(s, 5);
    ASSERT_EQ(c.size(), 9u);
    const double pi = 2 * std::acos(0.0);
    for (int i = 0; i < 5; ++i) {
        const point& up = c[static_cast<std::size_t>(4 - i)];
        const point& lo = c[static_cast<std::size_t>(4 + i)];
        EXPECT_NEAR(up.x, 0.5 * (1 - std::cos(pi * i / 4)), 1e-15);
        EXPECT_EQ(up.x, lo.x);
        EXPECT_EQ(up.y, -lo.y);
    }
    // Half thickness at x = 0.5: 5 * 0.12 * (0.2969 sqrt(.5) - 0.063 - 0.0879 + 0.0355375 -
    // 0.006475).
    EXPECT_NEAR(c[2].y, 0.6 * (0.2969 * std::sqrt(0.5) - 0.063 - 0.0879 + 0.0355375 - 0.006475),
                1e-15);
}

TEST(Naca4, RefusedDesignations) {
    naca4 s;
    const struct {
        const char* digits;
        naca4_error error;
    } cases[] = {{"441", naca4_error::not_four_digits},
                 {"44123", naca4_error::not_four_digits},
                 {"44a2", naca4_error::not_four_digits},
                 {"4400", naca4_error::no_thickness},
                 {"4012", naca4_error::camber_position},
                 {"0412", naca4_error::camber_position},
                 {"2412", naca4_error::none}};
    for (const auto& c : cases) EXPECT_EQ(parse_naca4(c.digits, s), c.error) << c.digits;
}

TEST(Naca4, AirfoilKeepsItsFilesAndRoundTripsThroughSelig) {
    scratch_dir dir;
    airfoil foil;
    foil.polar_filename("p.pol");
    EXPECT_EQ(create_naca4(foil, "4412x", 81), naca4_error::not_four_digits);
    EXPECT_EQ(foil.points(), 0);
    ASSERT_EQ(create_naca4(foil, "4412", 81), naca4_error::none);
    EXPECT_EQ(foil.name(), "NACA 4412");
    EXPECT_EQ(foil.points(), 161);
    EXPECT_EQ(foil.polar_filename(), "p.pol");
    ASSERT_EQ(foil.save_selig("n.dat"), 0);
    airfoil back;
    ASSERT_EQ(back.load_selig("n.dat"), 0);
    EXPECT_EQ(back.points(), 161);
    EXPECT_EQ(back.name(), "NACA 4412");
}

// A NACA 4412 on its flat lower side: the bitangent touches near x 0.18 and
// at the trailing edge; its chord line stands about 1.9 degrees nose-up
// (atan(0.028 / 0.82)).
TEST(FlatSideOffset, Naca4412AndSimpleShapes) {
    naca4 s;
    parse_naca4("4412", s);
    EXPECT_NEAR(flat_side_offset(naca4_contour(s, naca4_default_points)), 1.96, 0.02);
    // The sample coordinates (open trailing edge) give nearly the same.
    airfoil sample;
    ASSERT_EQ(sample.load_selig(source_dir() + "/data/airfoils/coordinates/naca4412.dat"), 0);
    EXPECT_NEAR(flat_side_offset(sample), 1.88, 0.02);
    // A flat plate with a wedge below: lower side from (0, 0) down to
    // (0.3, -0.03) and back up to (1, 0): it rests on (0.3, -0.03)-(1, 0).
    const std::vector<point> wedge = {{1, 0}, {0.5, 0.02}, {0, 0}, {0.3, -0.03}, {1, 0}};
    EXPECT_NEAR(flat_side_offset(wedge), std::atan2(0.03, 0.7) * 180 / (2 * std::acos(0.0)), 1e-12);
    // A flat-bottomed section: no offset.
    const std::vector<point> flat = {{1, 0}, {0.3, 0.1}, {0, 0}, {0.5, 0}, {1, 0}};
    EXPECT_EQ(flat_side_offset(flat), 0);
    EXPECT_EQ(flat_side_offset({{1, 0}, {0, 0}}), 0);
}
