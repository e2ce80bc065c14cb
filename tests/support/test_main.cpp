// Entry point of every test program.
//
// Under ctest the tests that need an X display share a private X server that
// the test fixture starts; it writes the server's display number to the file
// named by TWIRLO_TEST_DISPLAY_FILE. That display is used whatever DISPLAY
// says: a server that resets between two test programs (as xvfb-run's does)
// refuses the program that connects during the reset.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (const char* file = std::getenv("TWIRLO_TEST_DISPLAY_FILE")) {
        std::ifstream in(file);
        std::string number;
        if (!(in >> number) || number.find_first_not_of("0123456789") != std::string::npos) {
            std::fprintf(stderr, "no display number in %s (did the test X server start?)\n", file);
            return 1;
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
