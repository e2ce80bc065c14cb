// Locale-independent number text: std::to_chars and std::from_chars always
// use "." as the decimal point.
#include "textio.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

std::string fmt_g(double value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
    return std::string(buf, res.ptr);
}

bool read_line(std::istream& in, std::string& line) {
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

namespace {

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

bool is_hex_digit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// "0x" followed by a hexadecimal mantissa, as strtod reads it.
bool starts_hex(const char* s) {
    return s[0] == '0' && (s[1] == 'x' || s[1] == 'X') &&
           (is_hex_digit(s[2]) || (s[2] == '.' && is_hex_digit(s[3])));
}

// For a number in [s, end) that does not fit a double: true when it is too
// small (strtod gives 0), false when too large (strtod gives HUGE_VAL). The
// sign of its order of magnitude decides; digit_bits is 4 for hexadecimal
// digits and the exponent counts bits, else both count decimal places.
bool is_tiny(const char* s, const char* end, bool hex) {
    const char exp_char = hex ? 'p' : 'e';
    const int digit_order = hex ? 4 : 1;
    long order = 0;
    bool seen_digit = false, after_point = false;
    const char* q = s;
    for (; q < end && std::tolower(static_cast<unsigned char>(*q)) != exp_char; ++q) {
        if (*q == '.') {
            after_point = true;
        } else if (!seen_digit && *q == '0') {
            if (after_point) order -= digit_order;
        } else if (!seen_digit) {
            seen_digit = true;
            if (after_point) order -= digit_order;
        } else if (!after_point) {
            order += digit_order;
        }
    }
    long exponent = 0;
    bool negative = false;
    if (q < end) ++q;
    if (q < end && (*q == '+' || *q == '-')) negative = *q++ == '-';
    for (; q < end; ++q) exponent = std::min(exponent * 10 + (*q - '0'), 1000000L);
    return order + (negative ? -exponent : exponent) < 0;
}

}  // namespace

bool scan_double(const char*& p, double& value) {
    const char* s = p;
    while (is_space(*s)) ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') {
        negative = *s == '-';
        ++s;
    }
    // from_chars takes no sign but its own '-' and no "0x": both are handled
    // here, and a second sign is no number.
    const bool hex = starts_hex(s);
    if (hex) s += 2;
    const char* end = s + std::strlen(s);
    double magnitude = 0;
    std::from_chars_result res{s, std::errc::invalid_argument};
    if (*s != '-' && *s != '+')
        res = std::from_chars(s, end, magnitude,
                              hex ? std::chars_format::hex : std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // res.ptr already stands behind the number.
        magnitude = is_tiny(s, res.ptr, hex) ? 0.0 : HUGE_VAL;
        res.ec = std::errc();
    }
    if (res.ec != std::errc() || res.ptr == s) {
        value = 0;
        return false;
    }
    value = negative ? -magnitude : magnitude;
    p = res.ptr;
    return true;
}

double to_double(const std::string& text) {
    const char* p = text.c_str();
    double v = 0;
    scan_double(p, v);
    return v;
}

int to_int(const std::string& text) {
    const char* p = text.c_str();
    while (is_space(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    long long v = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        v = v * 10 + (*p - '0');
        if (v > INT_MAX) break;  // atoi's result is undefined past this; keep it bounded
    }
    if (negative) v = -v;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}
