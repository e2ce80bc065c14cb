// Number text and line reading: fmt_g must write what printf's "%g" writes,
// scan_double must read what strtod reads, to_int follows atoi.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include "core/textio.h"
#include "test_support.h"

namespace {

// Gives the reference text for fmt_g. The 64 bytes are ample, since "%g" keeps six significant
// digits: a long result such as "-4.94066e-324" takes 13 characters.
std::string printf_g(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

}  // namespace

// The table holds values where "%g" changes form: 999999 still fits in six digits, 999999.5 rounds
// up to 1e+06, and 0.00001 is the first power of ten below 0.0001 to take an exponent.
TEST(FmtG, WritesLikePrintfG) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1.7894e-05, "1.7894e-05"},
        {1234567, "1.23457e+06"},
        {1e6, "1e+06"},
        {999999, "999999"},
        {999999.5, "1e+06"},
        {0.1, "0.1"},
        {1.225, "1.225"},
        {3000, "3000"},
        {0, "0"},
        {-0.0, "-0"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {1234.5678, "1234.57"},
        {-12.3456789, "-12.3457"},
        {1e100, "1e+100"},
        {5e-324, "4.94066e-324"},
        {inf, "inf"},
        {-inf, "-inf"},
        {nan, "nan"},
        {-nan, "-nan"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fmt_g(c.value), c.text) << c.text;
        // The fixed text above pins the wanted form; this second check ties it to the C library
        // the tests run with.
        EXPECT_EQ(fmt_g(c.value), printf_g(c.value)) << c.text;
    }
}

TEST(FmtG, AgreesWithPrintfAcrossMagnitudesAndRounding) {
    // Mantissas near the rounding edges of six digits, over the whole range.
    const double mantissas[] = {1, 1.5, 9.999995, 9.9999949, 1.0000049, 3.14159265, 7.77777777};
    // 9.9999949 rounds down to 9.99999, while 9.999995 lies at the edge where a carry makes 10 and
    // raises the exponent. The step of 7 gives 89 exponents from -310 to 306, so the largest
    // product stays finite.
    for (double m : mantissas)
        for (int e = -310; e <= 308; e += 7) {
            // At the lowest exponents the product is subnormal and has lost digits. That does no
            // harm, because both formatters get the same v.
            const double v = m * std::pow(10.0, e);
            ASSERT_EQ(fmt_g(v), printf_g(v)) << v;
            ASSERT_EQ(fmt_g(-v), printf_g(-v)) << v;
        }
}

TEST(ScanDouble, ReadsLikeStrtod) {
    // Each input with the value strtod gives and how many characters it takes.
    const double inf = HUGE_VAL;
    // A length of 0 marks input that must be refused. Partial forms keep their longest valid
    // start: "1e+" reads as 1 and leaves "e+", "infinit" takes only "inf", and "0x1.8p" is 1 +
    // 8/16 = 1.5 with the "p" left over.
    const struct {
        const char* text;
        double value;
        int length;
    } cases[] = {
        {"1.5", 1.5, 3},
        {"  -2.5e3x", -2500, 8},
        {"\t\n 7 8", 7, 4},
        {"+.5", 0.5, 3},
        {"5.", 5, 2},
        {"1e", 1, 1},
        {"1e+", 1, 1},
        {"1e5.5", 1e5, 3},
        {"12abc", 12, 2},
        {"1,5", 1, 1},
        {"1.7894e-005", 1.7894e-05, 11},  // three exponent digits
        {"1e-400", 0, 6},                 // underflow gives 0
        {"1000e-400", 0, 9},
        {"4e-320", 4e-320, 6},  // subnormal
        {"1e400", inf, 5},      // overflow gives HUGE_VAL
        {"-1e400", -inf, 6},
        {"0.01e311", inf, 8},
        {"inf", inf, 3},
        {"-Infinity", -inf, 9},
        {"infinit", inf, 3},
        {"0x1A", 26, 4},
        {"0X1P-2", 0.25, 6},
        {"-0x.8", -0.5, 5},
        {"0x1p99999", inf, 9},
        {"0x", 0, 1},
        {"0xg", 0, 1},
        {"0x1.8p", 1.5, 5},
        // no number at all
        {"", 0, 0},
        {"   ", 0, 0},
        {"abc", 0, 0},
        {".", 0, 0},
        {"-.e1", 0, 0},
        {"e5", 0, 0},
        {"--5", 0, 0},
        {"+-5", 0, 0},
        {"- 5", 0, 0},
    };
    for (const auto& c : cases) {
        const char* p = c.text;
        // 99 is the value of no case, so a refused input passes only if scan_double itself sets
        // the value to 0.
        double value = 99;
        const bool ok = scan_double(p, value);
        EXPECT_EQ(ok, c.length > 0) << '"' << c.text << '"';
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        EXPECT_EQ(p - c.text, c.length) << '"' << c.text << '"';
        // The same answer as strtod itself (the tests run in the C locale).
        char* end;
        // strtod sets end to the start of the text when it finds no number, so the comparison of p
        // with end covers the refused inputs too.
        const double expected = std::strtod(c.text, &end);
        EXPECT_EQ(value, expected) << '"' << c.text << '"';
        // 0 and -0 compare equal, so the sign needs a check of its own, for instance if a negative
        // number underflows.
        EXPECT_EQ(std::signbit(value), std::signbit(expected)) << '"' << c.text << '"';
        EXPECT_EQ(p, end) << '"' << c.text << '"';
    }
}

// NaN is unequal even to itself, so these inputs cannot go in the table above and are checked with
// isnan, the sign bit and the end position.
TEST(ScanDouble, ReadsNanAndSignedZero) {
    for (const char* text : {"nan", "NaN", "nan(123)x", "-nan"}) {
        const char* p = text;
        double value = 0;
        ASSERT_TRUE(scan_double(p, value)) << text;
        EXPECT_TRUE(std::isnan(value)) << text;
        char* end;
        const double expected = std::strtod(text, &end);
        EXPECT_EQ(std::signbit(value), std::signbit(expected)) << text;
        EXPECT_EQ(p, end) << text;
    }
    const char* p = "-0";
    double value = 1;
    ASSERT_TRUE(scan_double(p, value));
    EXPECT_TRUE(value == 0 && std::signbit(value));
}

// Each successful read leaves p just behind its number, and the next one skips the blanks or tab
// in front of it, so a line can be read with no splitting beforehand.
TEST(ScanDouble, SuccessiveReadsWalkALine) {
    const char* p = "100000   1.5\t0.3 0.01 word";
    double v[4];
    for (double& x : v) ASSERT_TRUE(scan_double(p, x));
    EXPECT_EQ(v[0], 100000);
    EXPECT_EQ(v[1], 1.5);
    EXPECT_EQ(v[2], 0.3);
    EXPECT_EQ(v[3], 0.01);
    double x = 7;
    // p stands on the blank before "word" here. The failed read must give back that blank as well,
    // not just stop at the "w".
    const char* before = p;
    EXPECT_FALSE(scan_double(p, x));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(p, before);  // a failed read does not move
}

// Random decimals of every shape: signs, leading zeros, points, exponents,
// more digits than a double holds. The value and the end must be strtod's.
TEST(ScanDouble, RandomDecimalsRoundLikeStrtod) {
    // The fixed seed makes a failing text come up again on the next run of the same build.
    std::mt19937 rng(20261216);
    // Both bounds are included, so pick(0, 3) == 0 holds in about a quarter of the cases.
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int k = 0; k < 100000; ++k) {
        std::string text(pick(0, 2), ' ');
        const int sign = pick(0, 3);
        if (sign < 2) text += sign == 0 ? '-' : '+';
        // The digits that follow may bring a second point, which must end the number: "0.00" and
        // then "12.5" reads as 0.0012 and stops before ".5".
        if (pick(0, 3) == 0) text += "0." + std::string(pick(0, 25), '0');
        const int digits = pick(1, 24);
        // A point at 0 comes before the first digit. One at `digits` comes after the last, where
        // the loop does not reach, so it is added behind the loop.
        const int point = pick(-1, digits);  // -1: no point
        for (int i = 0; i < digits; ++i) {
            if (i == point) text += '.';
            text += static_cast<char>('0' + pick(0, 9));
        }
        if (point == digits) text += '.';
        if (pick(0, 1) == 0) {
            text += pick(0, 1) ? 'e' : 'E';
            const int exp_sign = pick(0, 2);
            if (exp_sign < 2) text += exp_sign == 0 ? '-' : '+';
            // Half of the exponents are drawn up to 30, where rounding matters most, and half up
            // to 400, which reaches overflow and underflow. Leading zeros in the exponent must not
            // change it.
            text += std::string(pick(0, 2), '0') + std::to_string(pick(0, pick(0, 1) ? 30 : 400));
        }
        // The tail must stay unread: " 0.5" is a number of its own, and an "e" without digits is
        // no exponent. At least one digit was written before it, so every text holds a number.
        text += pick(0, 1) ? " 0.5" : "e";
        const char* p = text.c_str();
        double value = 99;
        ASSERT_TRUE(scan_double(p, value)) << text;
        char* end;
        const double expected = std::strtod(text.c_str(), &end);
        ASSERT_EQ(value, expected) << text;
        ASSERT_EQ(std::signbit(value), std::signbit(expected)) << text;
        ASSERT_EQ(p, end) << text;
    }
}

// With an end pointer the scan stops there, as strtod on the text cut at
// that point; the text lies in a buffer of exactly that size.
TEST(ScanDouble, StopsAtTheEndOfTheGivenText) {
    // The cuts fall inside a number, where reading on would change the answer: "1.5e10" cut to 4
    // characters is 1.5 with the "e" left over, cut to 5 it is 15, and "1e400" cut to 4 is 1e40
    // instead of an overflow.
    const struct {
        const char* text;
        std::size_t size;
    } cases[] = {
        {"12345", 2}, {"1.5e10", 4}, {"1.5e10", 5}, {"  \n7", 3},  {"0x1p3", 2},
        {"0x1p3", 3}, {"0x.8", 3},   {"-", 1},      {"-5", 1},     {"inf", 2},
        {"1e400", 4}, {"7", 0},      {"0.25 9", 4}, {"nan(1)", 5}, {"1e-400", 5},
    };
    for (const auto& c : cases) {
        const std::string cut(c.text, c.size);
        std::unique_ptr<char[]> buffer(new char[c.size + 1]);
        std::copy(cut.begin(), cut.end(), buffer.get());
        const char* const begin = buffer.get();
        const char* p = begin;
        double value = 99;
        const bool ok = scan_double(p, begin + c.size, value);
        char* end;
        const double expected = std::strtod(cut.c_str(), &end);
        EXPECT_EQ(ok, end != cut.c_str()) << '"' << cut << '"';
        EXPECT_TRUE(value == expected || (std::isnan(value) && std::isnan(expected))) << cut;
        // The two texts lie in different memory, so the distances from their starts are compared,
        // not the pointers.
        EXPECT_EQ(p - begin, end - cut.c_str()) << '"' << cut << '"';
    }
}

TEST(ToDoubleAndToInt, FollowAtofAndAtoi) {
    EXPECT_EQ(to_double(" 2.5e1 rest"), 25);
    EXPECT_EQ(to_double("word"), 0);
    EXPECT_EQ(to_double(""), 0);
    // Only decimal digits count for to_int, so "0x10" gives 0, whereas scan_double reads
    // hexadecimal. The least int is written as -2147483647 - 1 because 2147483648 does not fit an
    // int before the minus is applied.
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"12", 12},
        {"  -3", -3},
        {"+4", 4},
        {"3.9", 3},
        {"7 8", 7},
        {"abc", 0},
        {"", 0},
        {"0x10", 0},
        {"+-1", 0},
        {"- 1", 0},
        {"\t42\r", 42},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_int(c.text), c.value) << '"' << c.text << '"';
        EXPECT_EQ(to_int(c.text), std::atoi(c.text)) << '"' << c.text << '"';
    }
    // Past the int range atoi is undefined; the result stays at the bound.
    EXPECT_EQ(to_int("99999999999999"), 2147483647);
    EXPECT_EQ(to_int("-99999999999999"), -2147483647 - 1);
}

TEST(ReadLine, DropsLineEndsOfEitherKind) {
    // Only a "\r" directly before "\n" belongs to the line end; the one within "in\rside" is text.
    // "last" has no line end and still counts as a line.
    std::istringstream in("first\r\nsecond\n\r\n\nin\rside\r\nlast");
    std::vector<std::string> lines;
    std::string line;
    while (read_line(in, line)) lines.push_back(line);
    const std::vector<std::string> expected = {"first", "second", "", "", "in\rside", "last"};
    EXPECT_EQ(lines, expected);
}

TEST(ReadLine, FalseOnlyWhenNothingIsLeft) {
    std::istringstream empty("");
    std::string line = "old";
    EXPECT_FALSE(read_line(empty, line));
    std::istringstream one("a\n");
    EXPECT_TRUE(read_line(one, line));
    EXPECT_EQ(line, "a");
    EXPECT_FALSE(read_line(one, line));  // nothing after the last line end
}

// text_lines splits a text held in memory exactly as read_line splits a stream.
TEST(TextLines, SplitsLikeReadLine) {
    // The last text is built with its length, 5, because a plain literal would end at the NUL and
    // lose "y\nz".
    const std::string texts[] = {"first\r\nsecond\n\r\n\nin\rside\r\nlast",
                                 "",
                                 "\n",
                                 "a\n",
                                 "a\r",
                                 "\r\n\r\n",
                                 std::string("x\0y\nz", 5)};
    for (const std::string& text : texts) {
        std::istringstream in(text);
        std::vector<std::string> expected;
        std::string line;
        while (read_line(in, line)) expected.push_back(line);
        text_lines lines(text);
        std::vector<std::string> got;
        // next hands out views, so each line is copied into a string of its own before the next
        // call.
        std::string_view view;
        while (lines.next(view)) got.emplace_back(view);
        EXPECT_EQ(got, expected);
        // Asking again after the end must keep giving false.
        EXPECT_FALSE(lines.next(view));
    }
}

TEST(LoadText, ReadsTheWholeFileUnchanged) {
    scratch_dir dir;
    std::string big;
    // Numbers divisible by 3 end in "\n" and the others in "\r\n", so any change of line ends
    // would show. With the tail below, the file comes to 27234 bytes.
    for (int i = 0; i < 5000; ++i) big += std::to_string(i) + (i % 3 ? "\r\n" : "\n");
    // The length 11 takes in the literal's closing NUL, so the text has one NUL inside and another
    // as its last byte. A read that treats NUL as the end would come out short.
    big += std::string("nul\0inside", 11);
    write_file("big.txt", big);
    write_file("empty.txt", "");
    std::string text = "old";
    ASSERT_TRUE(load_text("big.txt", text));
    EXPECT_EQ(text, big);
    // text still holds the big file here, so an empty result shows that loading replaces the old
    // content even when there is nothing to read.
    ASSERT_TRUE(load_text("empty.txt", text));
    EXPECT_EQ(text, "");
    text = "kept";
    EXPECT_FALSE(load_text("missing.txt", text));
    EXPECT_EQ(text, "kept");
}
