// Files keep "." as the decimal point whatever locale the program runs in:
// a global C++ locale with a decimal comma and digit grouping changes nothing
// that is written or read.
#include <gtest/gtest.h>

#include <locale>
#include <string>

#include "core/environment.h"
#include "core/polar.h"
#include "core/propeller.h"
#include "core/results.h"
#include "test_support.h"

namespace {

// Swaps the global C++ locale for one with foreign number punctuation around a test, then saves an
// environment, a polar, a propeller and results and compares the text exactly. The environment and
// polar are also loaded back while that locale is active. SetUp must run before any file is
// opened, since streams take the global locale when constructed.
struct comma_decimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The character with value 3, not the digit: groups of three, so 1234.5 would print as
    // 1.234,5.
    std::string do_grouping() const override { return "\3"; }
};

class CommaLocale : public ::testing::Test {
protected:
    void SetUp() override {
        // The new locale owns the facet and deletes it; global() returns the locale it replaces.
        previous_ = std::locale::global(std::locale(std::locale::classic(), new comma_decimal));
    }
    // Without this, later tests in the same process would inherit the comma.
    void TearDown() override { std::locale::global(previous_); }

    scratch_dir dir;
    std::locale previous_;
};

TEST_F(CommaLocale, EveryFileKeepsTheDecimalPoint) {
    environment env(12.5, 1234.5, 1.225, 1.7894e-05);
    ASSERT_EQ(env.save("a.env"), 0);
    EXPECT_EQ(read_file("a.env"), "1.225\n1.7894e-05\n1234.5\n12.5\n");
    environment back;
    ASSERT_EQ(back.load("a.env"), 0);
    EXPECT_DOUBLE_EQ(back.rpm(), 1234.5);

    polar pol;
    pol.add_data(150000, 2.5, 0.45, 0.0125);
    ASSERT_EQ(pol.save("a.pol"), 0);
    EXPECT_EQ(read_file("a.pol"), "150000 2.5 0.45 0.0125\n");
    polar pol_back;
    ASSERT_EQ(pol_back.load("a.pol"), 0);
    double cl = 0, cd = 0;
    // One entry makes the range a single point, so a misread Reynolds number or angle fails the
    // lookup.
    EXPECT_EQ(pol_back.get_cl_cd(150000, 2.5, cl, cd), 0);
    EXPECT_DOUBLE_EQ(cl, 0.45);

    propeller prop;
    prop.diameter(0.254);
    ASSERT_EQ(prop.save("a.prop"), 0);
    EXPECT_EQ(read_lines("a.prop")[2], "0.254");

    results res;
    res.clear();
    res.add_data(3000.5, 10, 1.5, 0.25, 1234.5, 0.5, 0.75, 0.125, 0.0625, 0);
    ASSERT_EQ(res.save_csv("a.csv"), 0);
    EXPECT_EQ(read_lines("a.csv")[1], "3000.5;10;1.5;0.25;1234.5;0.5;0.75;0.125;0.0625;0");
}

}  // namespace
