// Why a file cannot be read or written, in the system's words, for the front
// ends' messages.
#ifndef TWIRLO_FILEPROBLEM_H
#define TWIRLO_FILEPROBLEM_H

#include <string>

// The system's text of an errno value ("No such file or directory").
std::string system_text(int error);
// Why a file cannot be read; "" when it seems readable.
std::string read_problem(const std::string& file);
// Why a file cannot be written; "" when nothing is seen against it.
std::string write_problem(const std::string& file);

#endif
