// DXF export of the blade: the exact file of a small propeller, edge lines
// around stations without a contour, and a check of the file by ezdxf.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/propeller.h"
#include "test_support.h"

namespace {

// The fixed head as (group code, value) pairs.
const char* const head_pairs[] = {"999 DXF export from TWIRLO",
                                  "0 SECTION",
                                  "2 HEADER",
                                  "9 $ACADVER",
                                  "1 AC1006",
                                  "9 $INSBASE",
                                  "10 0.0",
                                  "20 0.0",
                                  "30 0.0",
                                  "9 $EXTMIN",
                                  "10 0.0",
                                  "20 0.0",
                                  "30 0.0",
                                  "9 $EXTMAX",
                                  "10 10000.0",
                                  "20 10000.0",
                                  "30 10000.0",
                                  "9 $LINMIN",
                                  "10 0.0",
                                  "20 0.0",
                                  "30 0.0",
                                  "9 $LINMAX",
                                  "10 10000.0",
                                  "20 10000.0",
                                  "30 10000.0",
                                  "0 ENDSEC",
                                  "0 SECTION",
                                  "2 TABLES",
                                  "0 TABLE",
                                  "2 LTYPE",
                                  "70 1",
                                  "0 LTYPE",
                                  "2 CONTINUOUS",
                                  "70 64",
                                  "3 Solid line",
                                  "72 65",
                                  "73 0",
                                  "40 0.000000",
                                  "0 ENDTAB",
                                  "0 TABLE",
                                  "2 LAYER",
                                  "70 3",
                                  "0 LAYER",
                                  "2 LE",
                                  "70 64",
                                  "62 3",
                                  "6 CONTINUOUS",
                                  "0 LAYER",
                                  "2 TE",
                                  "70 64",
                                  "62 1",
                                  "6 CONTINUOUS",
                                  "0 LAYER",
                                  "2 STA",
                                  "70 64",
                                  "62 5",
                                  "6 CONTINUOUS",
                                  "0 ENDTAB",
                                  "0 TABLE",
                                  "2 STYLE",
                                  "70 0",
                                  "0 ENDTAB",
                                  "0 ENDSEC",
                                  "0 SECTION",
                                  "2 BLOCKS",
                                  "0 ENDSEC",
                                  "0 SECTION",
                                  "2 ENTITIES"};

// Each pair splits at its first blank only, so a value may hold blanks itself: "999 DXF export
// from TWIRLO" becomes the line "999" and the line "DXF export from TWIRLO". Every pair thus gives
// two lines, which keeps group codes on even indices counted from 0.
std::string head_text() {
    std::string text;
    for (const std::string pair : head_pairs) {
        const std::size_t blank = pair.find(' ');
        text += pair.substr(0, blank) + "\n" + pair.substr(blank + 1) + "\n";
    }
    return text;
}

// No newline follows EOF: the exact comparison of the whole file depends on it.
const std::string tail_text = "0\nENDSEC\n0\nEOF";

// Cuts at each newline and drops the newline itself. Text ending in a newline gives no empty last
// line, while an unfinished last line is kept: "0\nEOF" gives "0" and "EOF".
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    // Catches the rest after the last newline, here the EOF of tail_text.
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// One LINE entity: layer and the six coordinates X1 Y1 Z1 X2 Y2 Z2 as text.
std::string line_entity(const std::string& layer, const std::vector<std::string>& c) {
    // Needs six elements in c, which are not checked. The entity is 18 lines long, nine code and
    // value pairs; read_lines_of relies on exactly this layout.
    return "0\nLINE\n8\n" + layer + "\n62\n256\n10\n" + c[0] + "\n20\n" + c[1] + "\n30\n" + c[2] +
           "\n11\n" + c[3] + "\n21\n" + c[4] + "\n31\n" + c[5] + "\n";
}

// The coordinates stay text, so the tests also pin how a number is written: "-7.5", not "-7.50".
struct entity {
    std::string layer;
    std::vector<std::string> coords;
};

// The LINE entities of a file in the order written.
std::vector<entity> read_lines_of(const std::string& file) {
    const std::vector<std::string> l = read_lines(file);
    std::vector<entity> found;
    // Steps by two to look at group codes only, never at a value that happens to be "0". The last
    // line of an entity is at i + 17, so the bound keeps all reads below inside the vector; adding
    // on the left avoids the unsigned wrap that size() - 17 would give for a short file.
    for (std::size_t i = 0; i + 17 < l.size(); i += 2) {
        if (l[i] != "0" || l[i + 1] != "LINE") continue;
        entity e{l[i + 3], {}};
        // Values stand on every second line from i + 7 on: X1 at i + 7, Y1 at i + 9, up to Z2 at i
        // + 17.
        for (std::size_t k = 0; k < 6; ++k) e.coords.push_back(l[i + 7 + 2 * k]);
        found.push_back(e);
    }
    return found;
}

// A layer without lines gets no entry, so comparing the whole map also shows that no unexpected
// layer was written.
std::map<std::string, int> count_layers(const std::string& file) {
    std::map<std::string, int> counts;
    for (const entity& e : read_lines_of(file)) ++counts[e.layer];
    return counts;
}

// An airfoil file name.af naming name.dat with the given contour lines (the
// polar file is not needed for the drawing).
void write_airfoil(const std::string& name, const std::string& contour_lines) {
    // The .af file holds three lines: the name, the coordinates file and the polar file. The .pol
    // file named here is not created.
    write_file(name + ".af", name + "\n" + name + ".dat\n" + name + ".pol\n");
    write_file(name + ".dat", name + "\n" + contour_lines);
}

// A closed contour from the trailing edge (1, 0) over the upper point to the leading edge (0, 0)
// and back. Four points give three line segments per station.
const std::string four_points = "1 0\n0.5 0.05\n0 0\n1 0\n";

// Writes a.af and a.dat under relative names, so callers make their scratch_dir first. The second
// station has half the chord, a right angle and both offsets, so scaling, rotation and shift all
// show in the expected coordinates.
propeller two_station_propeller() {
    write_airfoil("a", four_points);
    propeller prop;
    prop.clear();
    prop.add_station(0.1, 0.1, 0, 0, 0, "a.af");
    prop.add_station(0.2, 0.05, 90, 0.01, 0.02, "a.af");
    return prop;
}

}  // namespace

TEST(Dxf, TwoStationFileLineByLine) {
    scratch_dir dir;
    propeller prop = two_station_propeller();
    // Moves the cursor off the first station, so that the last check shows the export leaves it at
    // station 1.
    prop.goto_station(2);
    ASSERT_EQ(prop.save_dxf("blade.dxf"), 0);
    // Millimetres, with Z = -radius and the quarter chord as origin: at station 1 the point (1, 0)
    // gives X = 0.75 * 100 = 75. At station 2 it lies 0.75 * 50 = 37.5 behind the quarter chord;
    // the 90 degrees turn that to -Y, and the offsets add 10 to X and take 20 from Y: (10, -57.5).
    // The edge lines come between the two contours.
    const std::string expected =
        head_text() + line_entity("STA", {"75", "0", "-100", "25", "5", "-100"}) +
        line_entity("STA", {"25", "5", "-100", "-25", "0", "-100"}) +
        line_entity("STA", {"-25", "0", "-100", "75", "0", "-100"}) +
        line_entity("LE", {"-25", "0", "-100", "10", "-7.5", "-200"}) +
        line_entity("TE", {"75", "0", "-100", "10", "-57.5", "-200"}) +
        line_entity("STA", {"10", "-57.5", "-200", "12.5", "-32.5", "-200"}) +
        line_entity("STA", {"12.5", "-32.5", "-200", "10", "-7.5", "-200"}) +
        line_entity("STA", {"10", "-7.5", "-200", "10", "-57.5", "-200"}) + tail_text;
    // Compared by lines first, since a failure then points to the differing line instead of
    // printing two long texts.
    EXPECT_EQ(read_lines("blade.dxf"), split_lines(expected));
    EXPECT_EQ(read_file("blade.dxf"), expected);  // also: nothing after "EOF"
    EXPECT_EQ(prop.nr_of_station(), 1);
}

TEST(Dxf, EdgeLinesRunThroughStationsWithoutContour) {
    scratch_dir dir;
    write_airfoil("a", four_points);
    write_airfoil("b", four_points);
    // The airfoil file exists but its coordinates file does not, which leaves the middle station
    // without a contour.
    write_file("lost.af", "lost\nmissing.dat\nmissing.pol\n");
    propeller prop;
    prop.clear();
    prop.add_station(0.1, 0.1, 0, 0, 0, "a.af");
    prop.add_station(0.2, 0.1, 0, 0, 0, "lost.af");
    prop.add_station(0.3, 0.1, 0, 0, 0, "b.af");
    // The export reads each coordinates file again: b.dat now holds 3 points.
    write_file("b.dat", "b\n1 0\n0 0\n1 0\n");
    ASSERT_EQ(prop.save_dxf("blade.dxf"), 0);

    // STA: three segments from a.dat, none from the lost airfoil, two from the shortened b.dat.
    // Three stations have two gaps, hence two lines for each edge.
    EXPECT_EQ(count_layers("blade.dxf"),
              (std::map<std::string, int>{{"STA", 5}, {"LE", 2}, {"TE", 2}}));
    std::vector<std::vector<std::string>> le;
    for (const entity& e : read_lines_of("blade.dxf"))
        if (e.layer == "LE") le.push_back(e.coords);
    // Asserted because the next lines index both elements.
    ASSERT_EQ(le.size(), 2u);
    // The middle station still gets its edge point, X = -0.25 * 100 = -25 at Z = -200, from its
    // chord, angle and offsets. The two lines therefore meet there instead of skipping to the
    // third station.
    EXPECT_EQ(le[0], (std::vector<std::string>{"-25", "0", "-100", "-25", "0", "-200"}));
    EXPECT_EQ(le[1], (std::vector<std::string>{"-25", "0", "-200", "-25", "0", "-300"}));
    prop.goto_station(3);
    // The contour read during the export stays in the station's airfoil.
    EXPECT_EQ(prop.station().foil.points(), 3);
}

TEST(Dxf, SmallPropellersAndFailures) {
    scratch_dir dir;
    write_airfoil("a", four_points);
    propeller prop;
    prop.clear();
    // No stations is not an error: the file is written with head and tail and an empty entity
    // section.
    ASSERT_EQ(prop.save_dxf("none.dxf"), 0);
    EXPECT_EQ(read_file("none.dxf"), head_text() + tail_text);

    prop.add_station(0.1, 0.1, 0, 0, 0.01, "a.af");
    ASSERT_EQ(prop.save_dxf("one.dxf"), 0);
    const std::vector<entity> lines = read_lines_of("one.dxf");
    // Three contour segments and no LE or TE line, as an edge line needs two stations.
    ASSERT_EQ(lines.size(), 3u);
    for (const entity& e : lines) {
        EXPECT_EQ(e.layer, "STA");
        EXPECT_EQ(e.coords[2], "-100");
        EXPECT_EQ(e.coords[5], "-100");
    }
    // Leading edge (0, 0) with the offset y of 0.01 m lies at X = -25, Y = -10.
    EXPECT_EQ(lines[1].coords[3], "-25");
    // The second segment ends at the leading edge, so its elements 3 and 4 are that point's X and
    // Y. A positive offset y lowers Y.
    EXPECT_EQ(lines[1].coords[4], "-10");

    // A file that cannot be opened is reported as 1, and the missing directories are not created.
    EXPECT_EQ(prop.save_dxf("no/such/dir/x.dxf"), 1);
    EXPECT_FALSE(file_exists("no/such/dir/x.dxf"));
}

TEST(Dxf, EzdxfReadsAndAuditsTheFile) {
    // Probes the same interpreter that runs the check below, so a module installed for another
    // Python does not count.
    if (std::system("/usr/bin/python3 -c 'import ezdxf' 2>/dev/null") != 0)
        SKIP_OR_FAIL_IN_CI("python3-ezdxf is not installed");
    scratch_dir dir;
    propeller prop = two_station_propeller();
    ASSERT_EQ(prop.save_dxf("blade.dxf"), 0);
    // Sorting the layer names fixes the order of the output, which is compared as text. Audit
    // messages are printed so that a failure shows them.
    write_file("check.py",
               "import collections, ezdxf\n"
               "doc = ezdxf.readfile('blade.dxf')\n"
               "auditor = doc.audit()\n"
               "print('errors', len(auditor.errors))\n"
               "for e in auditor.errors: print('error', e.message)\n"
               "layers = collections.Counter(e.dxf.layer for e in doc.modelspace().query('LINE'))\n"
               "for name in sorted(layers): print(name, layers[name])\n");
    // Standard error goes to the same file, so a Python traceback appears in the message of the
    // assertion below.
    const int rc = std::system("/usr/bin/python3 check.py > out.txt 2>&1");
    const std::string out = read_file("out.txt");
    ASSERT_EQ(rc, 0) << out;
    // Two stations with three segments each give 6 STA lines; the one gap between them gives one
    // LE and one TE line.
    EXPECT_EQ(out, "errors 0\nLE 1\nSTA 6\nTE 1\n");
}
