// Number formatting and line reading shared by every file format of the
// program. Numbers are always written and read with "." as the decimal point,
// whatever the user's locale.
#ifndef TWIRLO_TEXTIO_H
#define TWIRLO_TEXTIO_H

#include <istream>
#include <string>

// A double as printf's "%g" writes it: six significant digits, the shorter of
// fixed and exponent notation, trailing zeros removed.
std::string fmt_g(double value);

// Reads one line without its line end; a CR before the LF is dropped.
// Returns false at the end of the input when nothing was read.
bool read_line(std::istream& in, std::string& line);

// strtod rule: skips leading white space and takes the longest numeric prefix.
// On success advances p past the number and returns true; otherwise leaves p
// unchanged, stores 0 and returns false.
bool scan_double(const char*& p, double& value);

// atof / atoi rules on a whole line: 0 where no number stands.
double to_double(const std::string& text);
int to_int(const std::string& text);

#endif
