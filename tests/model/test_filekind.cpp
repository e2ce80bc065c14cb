// Files of one kind given where another is expected are told; the program's
// own files, the samples and the test fixtures all fit their kind.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/filekind.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Runs short sample texts through check_text_kind, which compares a text with the kind its caller
// expects and returns a verdict of two parts: the result, and the kind the text resembles. The
// verdicts then go to kind_problem_text, whose wording is compared whole. A last group uses
// check_file_kind, which takes a path instead of a text, on the files of the source tree and on a
// path that does not exist. The sample texts are shared by several cases, so changing one shifts
// what those cases prove.
const char* const xfoil_file =
    " \n       XFOIL         Version 6.99\n \n Calculated polar for: NACA 0012\n \n"
    " 1 1 Reynolds number fixed          Mach number fixed\n \n"
    " xtrf =   1.000 (top)        1.000 (bottom)\n"
    " Mach =   0.000     Re =     0.100 e 6     Ncrit =   9.000\n \n"
    "   alpha    CL        CD       CDp       CM     Top_Xtr  Bot_Xtr\n"
    "  ------ -------- --------- --------- -------- -------- --------\n"
    "   0.000   0.0000   0.01538   0.00658  -0.0000   0.9424   0.9424\n";

const char* const environment_file = "1.225\n1.7894e-05\n3000\n10\n";
// One value a line: name, blade count, diameter and station count, then a blank line and one
// station block that starts with radius, chord and angle and ends with the airfoil file.
const char* const propeller_file = "p\n2\n0.254\n1\n\n0.1\n0.02\n20\n0\n0\nfoil.af\n";
const char* const coordinates_file = "NACA 0012\n1 0\n0.5 0.06\n0 0\n0.5 -0.06\n1 0\n";
// Rows of Reynolds number, angle, lift and drag: four numbers, as many as an environment file
// holds, but here on one line.
const char* const polar_file = "100000 0 0.2 0.01\n100000 2 0.4 0.012\n";

// expected is the kind the caller asks for; result and looks_like are the verdict wanted.
// looks_like is compared for passing texts too, so a new row must state it even when the result is
// fits.
struct kind_case {
    const char* what;
    std::string text;
    file_kind expected;
    kind_check result;
    file_kind looks_like;
};

TEST(FileKind, WrongKindsAreTold) {
    // looks_like may differ from the expected kind while the result is still fits: the environment
    // on one line resembles a polar row, yet passes as an environment. A station count of 3 with
    // no station after it gives no_stations, just as a count of 0 does. In the case named XFOIL,
    // propeller_file + 1 drops the leading "p", so that the first line becomes "XFOIL test" and
    // the rest stays a propeller.
    const std::vector<kind_case> cases = {
        {"XFOIL polar as polar", xfoil_file, file_kind::polar, kind_check::wrong_kind,
         file_kind::xfoil_polar},
        {"XFLR5 export as polar", "xflr5 v6.47\n\n Calculated polar for: x\n", file_kind::polar,
         kind_check::wrong_kind, file_kind::xflr5_polar},
        {"environment as propeller", environment_file, file_kind::propeller, kind_check::wrong_kind,
         file_kind::environment},
        {"propeller as environment", propeller_file, file_kind::environment, kind_check::wrong_kind,
         file_kind::propeller},
        {"coordinates as airfoil", coordinates_file, file_kind::airfoil, kind_check::wrong_kind,
         file_kind::coordinates},
        {"coordinates as polar", coordinates_file, file_kind::polar, kind_check::wrong_kind,
         file_kind::coordinates},
        {"geometry table as propeller", "r/R c/R beta\n0.2 0.1 30\n", file_kind::propeller,
         kind_check::wrong_kind, file_kind::geometry_table},
        {"results as polar", "rpm;velocity;thrust;torque;power;adv-ratio;efficiency;Ct;Cp;errors\n",
         file_kind::polar, kind_check::wrong_kind, file_kind::results},
        {"polar as propeller", polar_file, file_kind::propeller, kind_check::wrong_kind,
         file_kind::polar},
        {"no stations", "p\n2\n0.254\n0\n", file_kind::propeller, kind_check::no_stations,
         file_kind::propeller},
        {"declared stations missing", "p\n2\n0.254\n3\n", file_kind::propeller,
         kind_check::no_stations, file_kind::propeller},
        // What fits, or is not clear, passes.
        {"propeller", propeller_file, file_kind::propeller, kind_check::fits, file_kind::propeller},
        {"propeller named XFOIL", std::string("XFOIL test") + (propeller_file + 1),
         file_kind::propeller, kind_check::fits, file_kind::propeller},
        {"environment", environment_file, file_kind::environment, kind_check::fits,
         file_kind::environment},
        {"environment on one line", "1.2 1.8e-05 2500 15\n", file_kind::environment,
         kind_check::fits, file_kind::polar},
        {"polar", polar_file, file_kind::polar, kind_check::fits, file_kind::polar},
        {"empty polar", "", file_kind::polar, kind_check::fits, file_kind::unknown},
        {"odd text as environment", "no numbers here\n", file_kind::environment, kind_check::fits,
         file_kind::unknown},
        {"airfoil", "naca\nnaca.dat\nnaca.pol\n", file_kind::airfoil, kind_check::fits,
         file_kind::airfoil},
    };
    for (const kind_case& c : cases) {
        SCOPED_TRACE(c.what);
        const kind_verdict v = check_text_kind(c.text, c.expected);
        EXPECT_EQ(c.result, v.result);
        EXPECT_EQ(c.looks_like, v.looks_like);
    }
}

TEST(FileKind, MessageSaysWhatToDo) {
    const kind_verdict xfoil = check_text_kind(xfoil_file, file_kind::polar);
    EXPECT_EQ(
        "\"a.pol\" looks like an XFOIL polar file, not a polar file: import it with "
        "twirlo-cli import-polar (in the window: \"import...\" on Polardata Calculation)",
        kind_problem_text("a.pol", file_kind::polar, xfoil));
    // A kind without an import command of its own gets the general advice, built from the name of
    // the kind found.
    const kind_verdict env = check_text_kind(environment_file, file_kind::propeller);
    EXPECT_EQ(
        "\"e.prop\" looks like an environment file, not a propeller file: give it where an "
        "environment file is asked for",
        kind_problem_text("e.prop", file_kind::propeller, env));
    // A default-constructed verdict stands for no problem and gives an empty text.
    EXPECT_EQ("", kind_problem_text("x", file_kind::polar, kind_verdict()));
}

// Every file of the samples and of the batch fixtures fits the kind of its
// extension: the check refuses none of the program's own files.
TEST(FileKind, OwnFilesFit) {
    // Extensions are matched exactly, with the dot and in lower case; a file with another
    // extension is skipped, not failed.
    const std::map<std::string, file_kind> by_extension = {
        {".prop", file_kind::propeller}, {".env", file_kind::environment},
        {".af", file_kind::airfoil},     {".dat", file_kind::coordinates},
        {".pol", file_kind::polar},      {".ba", file_kind::batch_analysis},
        {".bp", file_kind::batch_polar}};
    int checked = 0;
    for (const char* folder : {"/data", "/tests/fixtures"}) {
        for (const fs::directory_entry& e :
             fs::recursive_directory_iterator(source_dir() + folder)) {
            const auto kind = by_extension.find(e.path().extension().string());
            // This must come before kind->second is read, since the end iterator may not be
            // dereferenced.
            if (!e.is_regular_file() || kind == by_extension.end()) continue;
            SCOPED_TRACE(e.path().string());
            const kind_verdict v = check_file_kind(e.path().string(), kind->second);
            EXPECT_EQ(kind_check::fits, v.result) << file_kind_name(v.looks_like);
            ++checked;
        }
    }
    // Without this the test would pass if the extensions matched nothing, as the loop would then
    // compare no file. At least 41 files must have been checked.
    EXPECT_GT(checked, 40);
}

// A file that cannot be read is left to the reader, which says so.
TEST(FileKind, UnreadableFilePasses) {
    EXPECT_EQ(kind_check::fits, check_file_kind("/nonexistent/x.pol", file_kind::polar).result);
}

}  // namespace
