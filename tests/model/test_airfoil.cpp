// Airfoil record: coordinates reading and writing, the airfoil file, placing
// contour points as a blade section, and the CTB contour generator.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/airfoil.h"
#include "test_support.h"

namespace {

// The stored contour, read back through get_point with chord 1 and angle 0.
std::vector<point> contour(airfoil& foil) {
    // Walking the contour moves the foil's own cursor, which is why the parameter is not const;
    // afterwards the cursor is at the end.
    std::vector<point> pts;
    double x = 0;
    double y = 0;
    for (foil.rewind(); !foil.at_end(); foil.next_point()) {
        foil.get_point(1, 0, x, y);
        // get_point measures x from the quarter chord, so a stored x of 1 comes back as 0.75;
        // adding 0.25 restores the stored value.
        pts.emplace_back(x + 0.25, y);
    }
    return pts;
}

void expect_points(const std::vector<point>& got, const std::vector<point>& want,
                   double tol = 1e-12) {
    // Stops this helper when the sizes differ, since the loop below indexes want by the size of
    // got. The calling test goes on.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, tol) << "point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, tol) << "point " << i;
    }
}

// Two rows at 100000 for the angles 0 and 2, each followed by cl and cd; an angle between them has
// to be interpolated.
const char* const example_polar = "100000 0 0.2 0.01\n100000 2 0.4 0.012\n";

}  // namespace

// Fresh records hold placeholder texts rather than empty names, and even after rewind the cursor
// is at the end, because there is no first point.
TEST(Airfoil, NewAirfoilHasDefaults) {
    airfoil foil;
    EXPECT_EQ(foil.name(), "new created");
    EXPECT_EQ(foil.selig_filename(), "not set");
    EXPECT_EQ(foil.polar_filename(), "not set");
    foil.rewind();
    EXPECT_EQ(foil.at_end(), 1);
    // 7 is a marker that no calculation here would give, so an unwanted write to x would show.
    double x = 7;
    double y = 7;
    EXPECT_EQ(foil.get_point(1, 0, x, y), 1);  // no point under the cursor: nothing written
    EXPECT_EQ(x, 7);
}

TEST(Selig, CoordinateLinesAreReadByTheRules) {
    struct selig_case {
        const char* what;
        std::string body;  // the lines after the name line
        std::vector<point> points;
    };
    // The tail is 1012 blanks, so the first line of the last case has 8 + 1012 = 1020 characters.
    // The second gets one more blank and is dropped as a whole, although its numbers stand at the
    // front.
    const std::string long_tail(1020 - 8, ' ');  // "0.3 0.01" is 8 characters
    const std::vector<selig_case> cases = {
        {"lines without two leading numbers and out-of-bounds points are skipped",
         "1.0 0.0\n61. 61.\n0.5 0.05\nabc\n2.0 0.0\n0.5 1.0\n",
         {{1, 0}, {0.5, 0.05}}},
        {"blank lines, headings and lone numbers are no points",
         "\n   \nupper surface\n0.5\n0.4 0.03\n",
         {{0.4, 0.03}}},
        {"bounds are strict",
         "-0.5 0\n0 1\n1.5 0\n0 -1\n-0.49 0.99\n1.49 -0.99\n",
         {{-0.49, 0.99}, {1.49, -0.99}}},
        {"white space, exponents, signs and trailing text",
         "  0.2\t0.01\n1e-1 -2E-2 tail\n+0.5 +0.1\n",
         {{0.2, 0.01}, {0.1, -0.02}, {0.5, 0.1}}},
        {"CR LF line ends", "1 0\r\n0 0\r\n", {{1, 0}, {0, 0}}},
        {"an explicit (0, 0) is a point", "0 0\n0.0 0.0\n", {{0, 0}, {0, 0}}},
        {"1020 characters are read, 1021 skipped",
         "0.3 0.01" + long_tail + "\n0.3 0.02" + long_tail + " \n",
         {{0.3, 0.01}}},
    };
    for (const selig_case& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir dir;
        write_file("a.dat", "NACA 2412\n" + c.body);
        airfoil foil;
        EXPECT_EQ(foil.load_selig("a.dat"), 0);
        EXPECT_EQ(foil.name(), "NACA 2412");
        // After loading, the cursor is on the first point without a call to rewind. This has to be
        // checked before contour(), which moves it.
        EXPECT_EQ(foil.at_end(), c.points.empty() ? 1 : 0);  // cursor on the first point
        expect_points(contour(foil), c.points);
    }
}

// An empty file and a missing one are different things: the empty file loads with success and
// clears both name and points, while the missing one returns 1 and changes neither.
TEST(Selig, EmptyAndMissingFiles) {
    scratch_dir dir;
    write_file("empty.dat", "");
    airfoil foil;
    // Without a point to begin with, the count of 0 below would not show that loading clears the
    // contour.
    foil.add_point(0.5, 0.5);
    EXPECT_EQ(foil.load_selig("empty.dat"), 0);
    EXPECT_EQ(foil.name(), "");
    EXPECT_EQ(foil.points(), 0);

    foil.name("kept");
    foil.add_point(0.5, 0.5);
    EXPECT_EQ(foil.load_selig("missing.dat"), 1);
    EXPECT_EQ(foil.name(), "kept");
    EXPECT_EQ(foil.points(), 1);

    // The free function gives the same guarantee for its output arguments: on failure the caller's
    // name and both points stay.
    std::string name = "kept";
    std::vector<point> pts(2);
    EXPECT_EQ(read_selig("missing.dat", name, pts), 1);
    EXPECT_EQ(name, "kept");
    EXPECT_EQ(pts.size(), 2u);
}

TEST(Selig, SaveWritesNameAndPoints) {
    scratch_dir dir;
    airfoil foil;
    foil.name("test");
    foil.add_point(1, 0);
    foil.add_point(0.5, 0.05);
    EXPECT_EQ(foil.save_selig("t.dat"), 0);
    EXPECT_EQ(read_file("t.dat"), "test\n1 0\n0.5 0.05\n");
    // Saving leaves the cursor at the end, so a caller that wants to read points afterwards has to
    // rewind first.
    EXPECT_EQ(foil.at_end(), 1);
    EXPECT_EQ(foil.save_selig("no/such/dir/t.dat"), 1);
}

// Saving rounds the coordinates to text, so the contours are compared with a tolerance. A value
// between 0.1 and 1 written with six digits is off by at most 5e-7, well inside the 5e-6 allowed
// here. The name is a line of its own and has to come back exactly.
TEST(Selig, GeneratedContourSurvivesSaveAndLoad) {
    scratch_dir dir;
    airfoil foil;
    foil.create_ctb(0.1, 0.4, 0.01);
    ASSERT_EQ(foil.save_selig("ctb.dat"), 0);
    airfoil back;
    ASSERT_EQ(back.load_selig("ctb.dat"), 0);
    EXPECT_EQ(back.name(), foil.name());
    expect_points(contour(back), contour(foil), 5e-6);  // six significant digits
}

// The point is shifted by a quarter chord, scaled by the chord and then turned; a positive angle
// lifts the leading edge. At chord 2 and angle 0, x = 1 gives 2 * (1 - 0.25) = 1.5. At 90 degrees
// the leading edge lands at y = 0.25 and the trailing edge at y = -0.75.
TEST(Airfoil, GetPointPlacesSectionAboutQuarterChord) {
    struct placement {
        double chord, angle;
        point in, out;
    };
    const std::vector<placement> cases = {
        {2, 0, {1, 0}, {1.5, 0}},        {1, 90, {1, 0}, {0, -0.75}},    {1, 90, {0, 0}, {0, 0.25}},
        {1, 0, {0.3, 0.1}, {0.05, 0.1}}, {0.5, -90, {1, 0}, {0, 0.375}},
    };
    for (const placement& c : cases) {
        airfoil foil;
        foil.add_point(c.in.x, c.in.y);
        foil.rewind();
        double x = 0;
        double y = 0;
        EXPECT_EQ(foil.get_point(c.chord, c.angle, x, y), 0);
        EXPECT_NEAR(x, c.out.x, 1e-12) << c.chord << " " << c.angle;
        EXPECT_NEAR(y, c.out.y, 1e-12) << c.chord << " " << c.angle;
        EXPECT_EQ(foil.at_end(), 0);  // the cursor does not move
    }
}

TEST(AirfoilFile, LoadReadsCoordinatesAndPolar) {
    scratch_dir dir;
    // The record has three lines: a name, the coordinates file and the polar file. The name x is
    // replaced by the first line of the coordinates file.
    write_file("a.af", "x\na.dat\na.pol\n");
    write_file("a.dat", "NACA 2412\n1 0\n0.5 0.05\n0 0\n");
    write_file("a.pol", example_polar);
    airfoil foil;
    EXPECT_EQ(foil.load("a.af"), 0);
    EXPECT_EQ(foil.name(), "NACA 2412");
    EXPECT_EQ(foil.selig_filename(), "a.dat");
    EXPECT_EQ(foil.polar_filename(), "a.pol");
    EXPECT_EQ(foil.points(), 3);
    double cl = 0;
    double cd = 0;
    EXPECT_EQ(foil.polar_data.get_cl_cd(100000, 1, cl, cd), 0);
    // Angle 1 lies halfway between the rows for 0 and 2, so cl is (0.2 + 0.4) / 2 = 0.3.
    EXPECT_NEAR(cl, 0.3, 1e-12);

    // The constructor that takes a file name loads the record too, but has no return value to
    // report a failure.
    airfoil from_ctor("a.af");
    EXPECT_EQ(from_ctor.name(), "NACA 2412");
    EXPECT_EQ(from_ctor.points(), 3);
}

// The result tells which step failed: 1 the record itself, 2 the coordinates, 3 the polar. What
// was read before the failure stays in the object, and the same foil goes through all cases, so
// each check also depends on the state the previous load left.
TEST(AirfoilFile, LoadFailuresLeaveThePartialState) {
    scratch_dir dir;
    write_file("a.dat", "NACA 2412\n1 0\n0 0\n");
    write_file("nopolar.af", "x\na.dat\nmissing.pol\n");
    write_file("nodat.af", "x\nmissing.dat\na.pol\n");
    write_file("short.af", "only a name\n");
    write_file("a.pol", example_polar);

    airfoil foil;
    // A row unlike those in a.pol, used below to tell whether the old polar is still there.
    foil.polar_data.add_data(5, 0, 1, 1);
    EXPECT_EQ(foil.load("nopolar.af"), 3);
    EXPECT_EQ(foil.name(), "NACA 2412");
    EXPECT_EQ(foil.points(), 2);
    double cl = 0;
    double cd = 0;
    EXPECT_EQ(foil.polar_data.get_cl_cd(5, 0, cl, cd), 0);  // the polar kept its content
    EXPECT_EQ(cl, 1);

    // Coordinates come before the polar, so their failure ends the load. Both file names and the
    // record's name are already taken over, and the two old points are gone.
    EXPECT_EQ(foil.load("nodat.af"), 2);
    EXPECT_EQ(foil.name(), "x");
    EXPECT_EQ(foil.selig_filename(), "missing.dat");
    EXPECT_EQ(foil.polar_filename(), "a.pol");
    EXPECT_EQ(foil.points(), 0);
    // a.pol exists and is named in the record, yet the old row still answers, because the polar is
    // not reached.
    EXPECT_EQ(foil.polar_data.get_cl_cd(5, 0, cl, cd), 0);

    // The first missing line reads as empty, later fields keep their values.
    EXPECT_EQ(foil.load("short.af"), 2);
    EXPECT_EQ(foil.name(), "only a name");
    EXPECT_EQ(foil.selig_filename(), "");
    // This value is left from nodat.af, as the record ended before its third line.
    EXPECT_EQ(foil.polar_filename(), "a.pol");

    // The failed load before left no points; this one shows that a missing record leaves the
    // contour alone.
    foil.add_point(0.5, 0);
    EXPECT_EQ(foil.load("missing.af"), 1);
    EXPECT_EQ(foil.name(), "only a name");
    EXPECT_EQ(foil.points(), 1);
}

TEST(AirfoilFile, SaveAndLoadKeepTheFileNames) {
    scratch_dir dir;
    // The blank in the file name checks that a whole line is taken as the name, not just its first
    // word.
    write_file("c d.dat", "Clark Y\n1 0\n");
    write_file("p.pol", example_polar);
    airfoil foil;
    foil.name("my foil");
    foil.selig_filename("c d.dat");
    foil.polar_filename("p.pol");
    EXPECT_EQ(foil.save("f.af"), 0);
    EXPECT_EQ(read_file("f.af"), "my foil\nc d.dat\np.pol\n");
    EXPECT_EQ(foil.save("no/such/dir/f.af"), 1);

    // The same record with CR LF ends; a CR left on a name would make the files impossible to
    // find.
    write_file("crlf.af", "my foil\r\nc d.dat\r\np.pol\r\n");
    for (const char* file : {"f.af", "crlf.af"}) {
        airfoil back;
        EXPECT_EQ(back.load(file), 0) << file;
        EXPECT_EQ(back.name(), "Clark Y") << file;  // the coordinates file names it
        EXPECT_EQ(back.selig_filename(), "c d.dat") << file;
        EXPECT_EQ(back.polar_filename(), "p.pol") << file;
    }
}

// Copies and moves alike carry every field and start on their first point.
TEST(Airfoil, CopyAndMoveCarryEverythingWithCursorOnFirstPoint) {
    const auto make = [] {
        airfoil foil;
        foil.name("n");
        foil.selig_filename("s");
        foil.polar_filename("p");
        foil.add_point(1, 0);
        foil.add_point(0, 0);
        foil.polar_data.add_data(1000, 0, 0.5, 0.01);
        foil.next_point();
        foil.next_point();  // the cursor on the end position
        return foil;
    };
    airfoil foil = make();
    airfoil copy(foil);
    airfoil assigned;
    assigned = foil;
    // Each move gets a source of its own, since a moved-from foil cannot be counted on to hold its
    // content. None of the sources is looked at again.
    airfoil source = make();
    airfoil moved(std::move(source));
    airfoil move_assigned;
    airfoil source2 = make();
    move_assigned = std::move(source2);
    for (airfoil* a : {&copy, &assigned, &moved, &move_assigned}) {
        EXPECT_EQ(a->name(), "n");
        EXPECT_EQ(a->selig_filename(), "s");
        EXPECT_EQ(a->polar_filename(), "p");
        EXPECT_EQ(a->at_end(), 0);
        double x = 0;
        double y = 0;
        a->get_point(1, 0, x, y);
        // The first stored point is (1, 0), so reading x = 1 proves the cursor position, not just
        // that it is somewhere before the end.
        EXPECT_NEAR(x + 0.25, 1, 1e-15);
        double cl = 0;
        double cd = 0;
        EXPECT_EQ(a->polar_data.get_cl_cd(1000, 0, cl, cd), 0);
        EXPECT_EQ(cl, 0.5);
    }
    // The copy owns its points: adding a third one to it leaves two in the original.
    copy.add_point(0.5, 0.5);
    EXPECT_EQ(foil.points(), 2);
}

// The contour has 2 * 91 points: the upper side from the trailing edge to the leading edge, then
// the lower side back. The stations follow x = (1 + cos(a)) / 2 in steps of 2 degrees, so they
// crowd at both ends: index 1 gives 0.999695, index 45 gives 0.5.
TEST(Ctb, DefaultSectionOfTheGenerationTab) {
    airfoil foil;
    EXPECT_EQ(foil.create_ctb(0.1, 0.4, 0.01), 0);
    EXPECT_EQ(foil.name(), "CTB - camber: 0.1 - pos: 0.4 - thickness: 0.01");
    // Generating leaves the cursor at the end, unlike loading.
    EXPECT_EQ(foil.at_end(), 1);
    const std::vector<point> pts = contour(foil);
    ASSERT_EQ(pts.size(), 182u);
    EXPECT_NEAR(pts[0].x, 1, 1e-12);
    EXPECT_NEAR(pts[0].y, 0.005, 1e-12);
    EXPECT_NEAR(pts[1].x, 0.999695, 1e-6);
    EXPECT_NEAR(pts[1].y, 0.0051015, 1e-7);
    EXPECT_NEAR(pts[45].x, 0.5, 1e-12);
    // Behind the camber maximum the line is m / (1 - p)^2 * (1 - 2p + 2px - x^2). With m = 0.1, p
    // = 0.4 and x = 0.5 that is 0.1 / 0.36 * 0.35 = 0.097222, and half the thickness, 0.005, comes
    // on top.
    EXPECT_NEAR(pts[45].y, 0.102222, 1e-6);
    EXPECT_NEAR(pts[90].x, 0, 1e-12);
    EXPECT_NEAR(pts[90].y, 0.005, 1e-12);
    EXPECT_NEAR(pts[91].x, 0, 1e-12);
    // Indices 90 and 91 share x = 0 but differ by the full thickness, so the leading edge is
    // blunt, as is the trailing edge.
    EXPECT_NEAR(pts[91].y, -0.005, 1e-12);
    EXPECT_NEAR(pts[181].x, 1, 1e-12);
    EXPECT_NEAR(pts[181].y, -0.005, 1e-12);
    // Lower side mirrors the upper side's stations, one thickness below.
    for (std::size_t i = 0; i < 91; ++i) {
        EXPECT_EQ(pts[i].x, pts[181 - i].x);
        EXPECT_NEAR(pts[i].y - pts[181 - i].y, 0.01, 1e-12);
    }
}

TEST(Ctb, SpecialSections) {
    airfoil plate;
    // Without camber only half the thickness is left: 0.02 gives 0.01 above and 0.01 below the
    // chord.
    plate.create_ctb(0, 0.4, 0.02);
    const std::vector<point> flat = contour(plate);
    for (std::size_t i = 0; i < flat.size(); ++i)
        EXPECT_NEAR(flat[i].y, i < 91 ? 0.01 : -0.01, 1e-15);

    airfoil thin;
    thin.create_ctb(0.1, 0.4, 0);
    const std::vector<point> line = contour(thin);
    for (std::size_t i = 0; i < 91; ++i) EXPECT_NEAR(line[i].y, line[181 - i].y, 1e-15);

    airfoil front;
    // Position 0 puts the maximum at the leading edge, so no part lies in front of it and no
    // division by the position may spoil the result. At x = 0.5 the arc is 0.1 * (1 - 0.25) =
    // 0.075.
    front.create_ctb(0.1, 0, 0);
    const std::vector<point> arc = contour(front);
    EXPECT_NEAR(arc[90].y, 0.1, 1e-12);  // m * (1 - x^2) at the leading edge
    EXPECT_NEAR(arc[45].y, 0.075, 1e-12);

    airfoil rounded;
    // The name carries six significant digits, so foils with slightly different values can end up
    // with the same name.
    rounded.create_ctb(0.123456789, 0.4, 0.01);
    EXPECT_EQ(rounded.name(), "CTB - camber: 0.123457 - pos: 0.4 - thickness: 0.01");
}

// Generating twice still gives 182 points, neither 364 nor one more for the point added by hand.
// File names and polar stay, so they may no longer belong to the new shape.
TEST(Ctb, ReplacesTheContourOnly) {
    airfoil foil;
    foil.selig_filename("s.dat");
    foil.polar_filename("p.pol");
    foil.polar_data.add_data(1000, 0, 0.5, 0.01);
    foil.add_point(0.5, 0.5);
    foil.create_ctb(0.1, 0.4, 0.01);
    foil.create_ctb(0.05, 0.3, 0.02);
    EXPECT_EQ(foil.points(), 182);
    EXPECT_EQ(foil.selig_filename(), "s.dat");
    EXPECT_EQ(foil.polar_filename(), "p.pol");
    double cl = 0;
    double cd = 0;
    EXPECT_EQ(foil.polar_data.get_cl_cd(1000, 0, cl, cd), 0);
}

// Values whose contour holds points that are not finite numbers are
// reported, and such a contour is never written to a coordinates file: the
// old file stays. Every other position gives finite points.
TEST(Ctb, ContourThatIsNotFiniteIsNeverWritten) {
    scratch_dir dir;
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct ctb_case {
        double camber, position, thickness;
        bool finite;
    };
    // Position 1 fails because the rear part divides by (1 - position)^2; at 0.999 that divisor is
    // 1e-6 and the points are still finite. Positions outside the chord, -0.5 and 1.5, are
    // accepted.
    const ctb_case cases[] = {
        {0.1, 1, 0.01, false},   {0.1, 0.4, inf, false}, {nan, 0.4, 0.01, false},
        {0.1, 0.4, nan, false},  {0.1, 0, 0.01, true},   {0.1, 0.999, 0.01, true},
        {0.1, -0.5, 0.01, true}, {0.1, 1.5, 0.01, true},
    };
    for (const ctb_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.camber) + " " + std::to_string(c.position) + " " +
                     std::to_string(c.thickness));
        // Written anew for each case, because a finite case overwrites it.
        write_file("old.dat", "old\n1 0\n");
        airfoil foil;
        EXPECT_EQ(foil.create_ctb(c.camber, c.position, c.thickness),
                  c.finite ? 0 : airfoil::ctb_not_finite);
        // The points are stored even when the result reports them as not finite, so a caller has
        // to look at the return value.
        EXPECT_EQ(foil.points(), 182);
        // Saving checks the points by itself, so a caller that ignored the result of create_ctb
        // still cannot replace a good file.
        EXPECT_EQ(foil.save_selig("old.dat"), c.finite ? 0 : airfoil::selig_not_finite);
        const std::string written = read_file("old.dat");
        // Works in both directions: a finite contour must have replaced the old text, any other
        // must have left it as it was.
        EXPECT_EQ(written == "old\n1 0\n", !c.finite);
        EXPECT_EQ(written.find("nan"), std::string::npos);
        EXPECT_EQ(written.find("inf"), std::string::npos);
    }
}
