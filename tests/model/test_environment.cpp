// The operating point and its environment file (.env).
#include <gtest/gtest.h>

#include "core/environment.h"
#include "test_support.h"

namespace {

// Fields stand in the order of the lines in the file, which is not the constructor's order
// (velocity, rpm, density, viscosity); swapping the two still compiles, as all are doubles.
struct values {
    double density, viscosity, rpm, velocity;
};

// Compares exactly, without tolerance: the values expected after a load must be the very doubles
// their decimal text stands for.
void expect_values(const environment& e, const values& v) {
    EXPECT_EQ(e.density(), v.density);
    EXPECT_EQ(e.viscosity(), v.viscosity);
    EXPECT_EQ(e.rpm(), v.rpm);
    EXPECT_EQ(e.velocity(), v.velocity);
}

const values defaults = {1.225, 1.7894e-05, 3000, 10};

}  // namespace

TEST(Environment, ConstructorsAndSetters) {
    expect_values(environment(), defaults);
    // Four doubles in the order velocity, rpm, density, viscosity.
    expect_values(environment(15, 2500, 1.1, 2e-05), {1.1, 2e-05, 2500, 15});
    environment e;
    EXPECT_EQ(e.density(-1), 0);  // stored without any check
    EXPECT_EQ(e.viscosity(0), 0);
    EXPECT_EQ(e.rpm(-3000), 0);
    EXPECT_EQ(e.velocity(0), 0);
    expect_values(e, {-1, 0, -3000, 0});
}

TEST(EnvironmentFile, SaveWritesFourLinesWithSixDigits) {
    scratch_dir dir;
    ASSERT_EQ(environment().save("default.env"), 0);
    EXPECT_EQ(read_file("default.env"), "1.225\n1.7894e-05\n3000\n10\n");

    // Velocity is the first argument but the last line: -0.5 ends the file. Six significant
    // digits, not decimals, turn 1234.5678 into 1234.57.
    environment e(-0.5, 1234.5678, 0, 1.23456789e-05);
    ASSERT_EQ(e.save("rounded.env"), 0);
    EXPECT_EQ(read_file("rounded.env"), "0\n1.23457e-05\n1234.57\n-0.5\n");
    // A save followed by a load therefore gives the rounded values back, not those of e.
    environment back;
    ASSERT_EQ(back.load("rounded.env"), 0);
    expect_values(back, {0, 1.23457e-05, 1234.57, -0.5});

    // Longer than the new text, so that a save which only wrote over the beginning would leave a
    // tail.
    write_file("old.env", "a much longer content than the new one\n\n\n\n\n");
    ASSERT_EQ(environment().save("old.env"), 0);
    EXPECT_EQ(read_file("old.env"), "1.225\n1.7894e-05\n3000\n10\n");  // truncated

    EXPECT_EQ(environment().save("no/such/dir/x.env"), 1);
    EXPECT_FALSE(file_exists("no/such/dir/x.env"));
}

// Fields are filled in file order and any white space separates them. Those not reached keep their
// value, and the result is 0 even if nothing was read.
TEST(EnvironmentFile, LoadReadsUpToTheFirstFieldWithoutNumber) {
    // No content below holds a 9, so a 9 in the expected values marks a field that load left
    // alone.
    const values start = {9, 9, 9, 9};
    const struct {
        const char* content;
        values expected;
    } cases[] = {
        {"1.2 1.8e-05 2500 15", {1.2, 1.8e-05, 2500, 15}},  // one line
        {"1.2\r\n1.8e-005\r\n2500\r\n15\r\n", {1.2, 1.8e-05, 2500, 15}},
        {"\n\t1.2\n\n  1.8e-05\t2500\n15\n", {1.2, 1.8e-05, 2500, 15}},
        {"1.1\n2e-05\n", {1.1, 2e-05, 9, 9}},                // short file
        {"1.1\nword\n2500\n15\n", {1.1, 9, 9, 9}},           // stops at the word
        {"1.1\n2e-05\n2500x\n15\n", {1.1, 2e-05, 2500, 9}},  // "x" ends the reading
        {"1 2 3 4 5 6\n", {1, 2, 3, 4}},                     // surplus ignored
        {"", {9, 9, 9, 9}},
        {"density\n1.2\n", {9, 9, 9, 9}},
    };
    scratch_dir dir;
    for (const auto& c : cases) {
        write_file("in.env", c.content);
        environment e(start.velocity, start.rpm, start.density, start.viscosity);
        EXPECT_EQ(e.load("in.env"), 0) << c.content;
        SCOPED_TRACE(c.content);
        expect_values(e, c.expected);
    }
}

TEST(EnvironmentFile, MissingFileChangesNothing) {
    scratch_dir dir;
    // Four different values, so that a mix-up of fields would show.
    environment e(1, 2, 3, 4);
    EXPECT_EQ(e.load("missing.env"), 1);
    expect_values(e, {3, 4, 2, 1});
    expect_values(environment("missing.env"), defaults);

    // The constructor starts from the defaults: a file with density alone leaves the other three
    // at theirs.
    write_file("partial.env", "1.3\n");
    expect_values(environment("partial.env"), {1.3, 1.7894e-05, 3000, 10});
}
