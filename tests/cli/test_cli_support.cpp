// What the command's messages are made of, checked without running the
// program: the time left of the progress line.
#include <gtest/gtest.h>

#include "cli/cli_support.h"

TEST(CliSupport, DurationTextCarriesMinutesIntoHours) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0:00"},       {59.4, "0:59"},    {59.6, "1:00"},
        {61, "1:01"},      {3599, "59:59"},   {3600, "1:00:00"},
        {4500, "1:15:00"}, {7199, "1:59:59"}, {36061, "10:01:01"},
    };
    for (const auto& c : cases) EXPECT_EQ(cli::duration_text(c.seconds), c.text) << c.seconds;
}
