// Locale-independent number text: std::to_chars and std::from_chars always
// use "." as the decimal point, and from_chars rounds as strtod does.
#include "core/textio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

void append_g(std::string& out, double value) {
    if (std::isnan(value)) {
        out += std::signbit(value) ? "-nan" : "nan";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
    out.append(buf, res.ptr);
}

std::string fmt_g(double value) {
    std::string text;
    append_g(text, value);
    return text;
}

bool read_line(std::istream& in, std::string& line) {
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool load_text(const std::string& filename, std::string& text) {
    // The type is checked before the open (a FIFO would block it) and again
    // on what was opened, non-blocking, in case the name changed meanwhile.
    struct stat st;
    if (::stat(filename.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<unsigned long long>(st.st_size) > max_text_size)
        return false;
    const int fd = ::open(filename.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    std::string read;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<unsigned long long>(st.st_size) <= max_text_size;
    if (ok) {
        read.resize(static_cast<std::size_t>(st.st_size));
        std::size_t have = 0;
        // The file may grow or shrink while it is read: read to its end,
        // but never past the limit.
        for (;;) {
            if (have == read.size()) {
                if (read.size() > max_text_size) {
                    ok = false;
                    break;
                }
                read.resize(std::min(read.size() + 16384, max_text_size + 1));
            }
            const ssize_t n = ::read(fd, &read[have], read.size() - have);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ok = false;
            if (n <= 0) break;
            have += static_cast<std::size_t>(n);
        }
        read.resize(have);
    }
    ::close(fd);
    if (!ok) return false;
    text.swap(read);
    return true;
}

bool text_lines::next(std::string_view& line) {
    if (rest_.empty()) return false;
    const std::size_t end = rest_.find('\n');
    if (end == std::string_view::npos) {
        line = rest_;
        rest_ = std::string_view();
    } else {
        line = rest_.substr(0, end);
        rest_.remove_prefix(end + 1);
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
}

namespace {

// White space as strtod skips it in the C locale; the first test settles
// every printing character.
bool is_space(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= ' ' && (u == ' ' || (u >= '\t' && u <= '\r'));
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_hex_digit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// "0x" followed by a hexadecimal mantissa in [s, end), as strtod reads it.
bool starts_hex(const char* s, const char* end) {
    if (end - s < 3 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')) return false;
    return is_hex_digit(s[2]) || (end - s >= 4 && s[2] == '.' && is_hex_digit(s[3]));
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

// The number at s without its sign: decimal, hexadecimal, infinity, NaN.
// Returns nullptr when no number stands at s.
const char* scan_general(const char* s, const char* end, double& magnitude) {
    // from_chars takes no sign but its own '-' and no "0x": both are handled
    // here, and a second sign is no number.
    const bool hex = starts_hex(s, end);
    if (hex) s += 2;
    std::from_chars_result res{s, std::errc::invalid_argument};
    if (s < end && *s != '-' && *s != '+')
        res = std::from_chars(s, end, magnitude,
                              hex ? std::chars_format::hex : std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // res.ptr already stands behind the number.
        magnitude = is_tiny(s, res.ptr, hex) ? 0.0 : HUGE_VAL;
        res.ec = std::errc();
    }
    if (res.ec != std::errc() || res.ptr == s) return nullptr;
    return res.ptr;
}

}  // namespace

bool scan_double(const char*& p, const char* end, double& value) {
    const char* s = p;
    while (s < end && is_space(*s)) ++s;
    bool negative = false;
    if (s < end && (*s == '+' || *s == '-')) {
        negative = *s == '-';
        ++s;
    }
    double magnitude = 0;
    const char* const stop = scan_general(s, end, magnitude);
    if (stop == nullptr) {
        value = 0;
        return false;
    }
    value = negative ? -magnitude : magnitude;
    p = stop;
    return true;
}

bool scan_double(const char*& p, double& value) {
    return scan_double(p, p + std::strlen(p), value);
}

bool scan_whole(std::string_view text, double& value) {
    const char* p = text.data();
    const char* const end = p + text.size();
    if (!scan_double(p, end, value)) return false;
    while (p < end && is_space(*p)) ++p;
    return p == end;
}

double to_double(const std::string& text) {
    const char* p = text.data();
    double v = 0;
    scan_double(p, p + text.size(), v);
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
    for (; is_digit(*p); ++p) {
        v = v * 10 + (*p - '0');
        if (v > INT_MAX) break;  // atoi's result is undefined past this; keep it bounded
    }
    if (negative) v = -v;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}
