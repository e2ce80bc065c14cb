// Number formatting and line reading shared by every file format of the
// program. Numbers are always written and read with "." as the decimal point,
// whatever the user's locale.
#ifndef TWIRLO_TEXTIO_H
#define TWIRLO_TEXTIO_H

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>

// A double as printf's "%g" writes it: six significant digits, the shorter of
// fixed and exponent notation, trailing zeros removed.
std::string fmt_g(double value);
// The same appended to out.
void append_g(std::string& out, double value);

// Reads one line without its line end; a CR before the LF is dropped.
// Returns false at the end of the input when nothing was read.
bool read_line(std::istream& in, std::string& line);

// The largest file that any reader takes; a larger one is no input of the
// program and is refused as if it could not be opened.
constexpr std::size_t max_text_size = std::size_t(1) << 30;  // 1 GiB

// Reads a whole file into text in one piece: the one way every reader opens
// a file. Only a regular file (or a symbolic link to one) of at most
// max_text_size bytes is read; a directory, a FIFO, a device or a missing
// file count as a file that cannot be opened, and no open blocks. Returns
// false then, and text is left as it was.
bool load_text(const std::string& filename, std::string& text);

// The lines of a text held in memory, handed out one by one by the same rules
// as read_line: without the line end, a CR before the LF dropped, nothing
// after the last line end. The text must outlive the object.
class text_lines {
public:
    explicit text_lines(std::string_view text) : rest_(text) {}
    bool next(std::string_view& line);

private:
    std::string_view rest_;
};

// strtod rule: skips leading white space and takes the longest numeric prefix
// of the text [p, end). On success advances p past the number and returns
// true; otherwise leaves p unchanged, stores 0 and returns false. Nothing at
// or behind end is read.
bool scan_double(const char*& p, const char* end, double& value);
// The same on a text that ends with its terminating NUL.
bool scan_double(const char*& p, double& value);

// atof / atoi rules on a whole line: 0 where no number stands.
double to_double(const std::string& text);
int to_int(const std::string& text);

#endif
