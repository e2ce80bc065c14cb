// Polars of other programs imported: XFOIL's polar-save files made here by
// the real XFOIL, XFLR5 exports, the header checks and the merge.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/polar.h"
#include "core/polar_import.h"
#include "core/textio.h"
#include "platform/process.h"
#include "test_support.h"

namespace {

std::string xfoil_header(const char* re, const char* mach, const char* ncrit) {
    return std::string(
               " \n       XFOIL         Version 6.99\n \n Calculated polar for: NACA 0012\n \n"
               " 1 1 Reynolds number fixed          Mach number fixed\n \n"
               " xtrf =   1.000 (top)        1.000 (bottom)\n") +
           " Mach =   " + mach + "     Re =     " + re + "     Ncrit =   " + ncrit +
           "\n \n"
           "   alpha    CL        CD       CDp       CM     Top_Xtr  Bot_Xtr\n"
           "  ------ -------- --------- --------- -------- -------- --------\n";
}

// The Reynolds number is written in XFOIL's split form: "0.250 e 6" has to be read as 250000, not
// as 0.25. The headings "Top Xtr" and "Bot Xtr" contain a blank, so splitting the heading line at
// blanks gives more words than there are columns.
const char* const xflr5_text =
    "xflr5 v6.47\n\n Calculated polar for: NACA 4412\n\n"
    " 1 1 Reynolds number fixed          Mach number fixed\n\n"
    " xtrf =   1.000 (top)        1.000 (bottom)\n"
    " Mach =   0.000     Re =     0.250 e 6     Ncrit =   9.000\n\n"
    "  alpha     CL        CD       CDp       Cm    Top Xtr  Bot Xtr   Cpmin    Chinge    XCp\n"
    " ------- -------- --------- --------- -------- ------- ------- -------- --------- ---------\n"
    "  -2.000   0.2120   0.00890   0.00310  -0.1000  0.7000  0.2000  -0.7000   0.0000   0.3000\n"
    "   0.000   0.4400   0.00800   0.00300  -0.1050  0.6000  0.9000  -0.9000   0.0000   0.2700\n";

// The same airfoil at twice the Reynolds number, with commas between the columns and single blanks
// in the header lines.
const char* const xflr5_csv =
    "XFLR5 v6.47\nCalculated polar for: NACA 4412\n1 1 Reynolds number fixed Mach number fixed\n"
    "xtrf = 1.000 (top) 1.000 (bottom)\nMach = 0.000 Re = 0.500 e 6 Ncrit = 9.000\n"
    "alpha,CL,CD,CDp,Cm,Top Xtr,Bot Xtr,Cpmin,Chinge,XCp\n"
    "-2.000,0.2300,0.00800,0.00300,-0.1000,0.7000,0.2000,-0.7000,0.0000,0.3000\n"
    "0.000,0.4600,0.00700,0.00300,-0.1050,0.6000,0.9000,-0.9000,0.0000,0.2700\n";

// A polar_import_problem converts to false when nothing went wrong, hence ASSERT_FALSE around each
// successful read and merge.
TEST(PolarImport, Xflr5TextAndCsv) {
    imported_polar text, csv;
    ASSERT_FALSE(read_polar_export(xflr5_text, text));
    ASSERT_FALSE(read_polar_export(xflr5_csv, csv));
    EXPECT_EQ(polar_source::xflr5, text.source);
    EXPECT_EQ("NACA 4412", text.airfoil);
    EXPECT_DOUBLE_EQ(250000, text.reynolds);
    EXPECT_DOUBLE_EQ(500000, csv.reynolds);
    EXPECT_DOUBLE_EQ(9, csv.ncrit);
    ASSERT_EQ(2u, csv.points.size());
    EXPECT_DOUBLE_EQ(-2, csv.points[0].aoa);
    EXPECT_DOUBLE_EQ(0.23, csv.points[0].cl);
    EXPECT_DOUBLE_EQ(0.008, csv.points[0].cd);
    polar merged;
    std::size_t which = 0;
    // The files are given with the higher Reynolds number first, and the merged polar still
    // interpolates between them. The -1 asks for no particular Ncrit, so these files with Ncrit 9
    // pass.
    ASSERT_FALSE(merge_polars({csv, text}, -1, merged, which));
    double cl = 0, cd = 0;
    ASSERT_EQ(0, merged.get_cl_cd(375000, 0, cl, cd));  // halfway between both files
    // At 0 degrees the files hold cl 0.44 and 0.46, cd 0.008 and 0.007; 375000 lies midway between
    // 250000 and 500000, which gives the means 0.45 and 0.0075.
    EXPECT_NEAR(0.45, cl, 1e-12);
    EXPECT_NEAR(0.0075, cd, 1e-12);
}

// The expected line is counted from 1 and names the line that reveals the problem; 0 stands for a
// problem that belongs to no single line, as when the column heading never comes.
struct broken_case {
    const char* what;
    std::string text;
    polar_import_error error;
    int line;
};

TEST(PolarImport, BrokenFiles) {
    const std::string good = xfoil_header("0.100 e 6", "0.000", "9.000");
    const std::vector<broken_case> cases = {
        {"no heading", "100000 0 0.2 0.01\n", polar_import_error::not_a_polar_export, 1},
        {"no rows", good, polar_import_error::no_rows, 11},
        {"bad row", good + "   0.000   0.0000   0.01538\n   1.000   x   0.01474   0.00592\n",
         polar_import_error::bad_row, 14},
        {"varying Reynolds number",
         " \n       XFOIL         Version 6.99\n 2 2 Reynolds number ~ 1/sqrt(CL)      Mach number "
         "fixed\n",
         polar_import_error::varying_reynolds, 3},
        {"no columns",
         " \n       XFOIL         Version 6.99\n Calculated polar for: x\n"
         " Mach = 0.000  Re = 0.100 e 6  Ncrit = 9.0\n",
         polar_import_error::no_columns, 0},
        {"no Ncrit",
         " \n       XFOIL\n Calculated polar for: x\n Mach = 0.000  Re = 0.100 e 6\n"
         " alpha CL CD\n 0 0.1 0.01\n",
         polar_import_error::no_ncrit, 5},
    };
    for (const broken_case& c : cases) {
        SCOPED_TRACE(c.what);
        imported_polar p;
        const polar_import_problem problem = read_polar_export(c.text, p);
        EXPECT_EQ(c.error, problem.code) << polar_import_problem_text(problem);
        EXPECT_EQ(c.line, problem.line);
    }
}

// Files of different Mach numbers or Ncrit are not merged; the one that
// differs is named.
TEST(PolarImport, MachAndNcritMustAgree) {
    // All three files share this one valid row, so the merge can object to nothing but the header
    // values.
    const std::string row = "   0.000   0.0000   0.01538   0.00658  -0.0000   0.9424   0.9424\n";
    imported_polar a, b, c;
    ASSERT_FALSE(read_polar_export(xfoil_header("0.100 e 6", "0.000", "9.000") + row, a));
    ASSERT_FALSE(read_polar_export(xfoil_header("0.200 e 6", "0.100", "9.000") + row, b));
    // XFOIL can state Ncrit separately for the top and bottom side; two equal values are read as
    // the one value 7.
    ASSERT_FALSE(read_polar_export(xfoil_header("0.300 e 6", "0.000", "7.000  7.000") + row, c));
    EXPECT_DOUBLE_EQ(7, c.ncrit);
    polar merged;
    std::size_t which = 0;
    EXPECT_EQ(polar_import_error::mach_differs, merge_polars({a, b}, -1, merged, which).code);
    // The index counts from 0 in the list given to merge_polars: the first file sets the standard,
    // and the second is reported as the one that differs.
    EXPECT_EQ(1u, which);
    EXPECT_EQ(polar_import_error::ncrit_differs, merge_polars({a, c}, -1, merged, which).code);
    EXPECT_EQ(1u, which);
    // A requested Ncrit is checked even for a single file: a has 9 and is refused when 7 is asked
    // for, while c with 7 is accepted.
    EXPECT_EQ(polar_import_error::ncrit_differs, merge_polars({a}, 7, merged, which).code);
    EXPECT_FALSE(merge_polars({c}, 7, merged, which));
}

// The real XFOIL writes two polar-save files of a NACA 0012 (Reynolds
// numbers 200000 and 100000, angles 0 to 3); merged, they give a polar file
// whose lines are the files' alpha, CL and CD under their Reynolds numbers,
// written with "%g" and sorted by Reynolds number and angle.
TEST(PolarImport, RealXfoilPolarSaveFiles) {
    if (find_on_path("xfoil").empty()) GTEST_SKIP() << "xfoil is not installed";
    scratch_dir dir;
    // The higher Reynolds number is run and merged first, so the saved file can match only if the
    // merge sorts by Reynolds number.
    const char* const files[2] = {"re200k.txt", "re100k.txt"};
    const char* const reynolds[2] = {"200000", "100000"};
    for (int i = 0; i < 2; ++i) {
        // The script is fed to XFOIL as its keyboard input, so the blank lines matter: the one
        // after "n 9" leaves the VPAR menu, the one after the file name declines a dump file, and
        // the one after "aseq" leaves OPER so that "quit" is understood.
        write_file("run.xfb", std::string("naca 0012\noper\nvpar\nn 9\n\niter\n100\nv ") +
                                  reynolds[i] + "\npacc\n" + files[i] + "\n\naseq 0 3 1\n\nquit\n");
        spawn_options run;
        run.argv = {"xfoil"};
        run.input_file = "run.xfb";
        run.output_file = "xfoil.log";
        child_process xfoil;
        std::string error;
        ASSERT_TRUE(xfoil.start(run, error)) << error;
        const exit_info end = xfoil.wait_for(120, nullptr);
        ASSERT_EQ(exit_kind::exited, end.kind);
        // A normal exit does not prove that a polar was written, so the file itself is checked and
        // XFOIL's log shown if it is absent.
        ASSERT_TRUE(file_exists(files[i])) << read_file("xfoil.log");
    }
    // The files as the test reads them: the rows below the dashes, alpha,
    // CL and CD the first three columns.
    std::vector<std::string> expected;
    // Runs backwards to put 100000 ahead of 200000, the order of the merged file.
    for (int i = 1; i >= 0; --i) {
        const std::vector<std::string> lines = read_lines(files[i]);
        bool rows = false;
        for (const std::string& line : lines) {
            if (line.find("------") != std::string::npos) {
                rows = true;
                continue;
            }
            // Skips everything up to the dashes, and blank lines after them, which would otherwise
            // fail the extraction below.
            if (!rows || line.find_first_not_of(' ') == std::string::npos) continue;
            std::istringstream in(line);
            double alpha, cl, cd;
            ASSERT_TRUE(in >> alpha >> cl >> cd) << line;
            char text[200];
            // The Reynolds number is copied as text; "%g" prints the same for it, since six
            // significant digits are just enough for 100000 and 200000.
            std::snprintf(text, sizeof text, "%s %g %g %g", reynolds[i], alpha, cl, cd);
            expected.push_back(text);
        }
    }
    ASSERT_GE(expected.size(), 6u);  // most of the eight points converge
    std::vector<imported_polar> polars(2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(files[i]);
        std::string text;
        ASSERT_TRUE(load_text(files[i], text));
        ASSERT_FALSE(read_polar_export(text, polars[static_cast<std::size_t>(i)]));
        EXPECT_EQ(polar_source::xfoil, polars[static_cast<std::size_t>(i)].source);
        EXPECT_DOUBLE_EQ(9, polars[static_cast<std::size_t>(i)].ncrit);
        EXPECT_DOUBLE_EQ(0, polars[static_cast<std::size_t>(i)].mach);
    }
    polar merged;
    std::size_t which = 0;
    // Asks for the Ncrit that the script set with "n 9"; a file with another value would be
    // refused here.
    ASSERT_FALSE(merge_polars(polars, 9, merged, which));
    ASSERT_EQ(0, merged.save("naca0012.pol"));
    EXPECT_EQ(expected, read_lines("naca0012.pol"));
}

}  // namespace
