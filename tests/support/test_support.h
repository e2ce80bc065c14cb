// Helpers shared by the tests: a scratch working directory and small file
// utilities.
#ifndef TWIRLO_TEST_SUPPORT_H
#define TWIRLO_TEST_SUPPORT_H

#include <string>
#include <vector>

// Creates a fresh empty directory and makes it the working directory for the
// lifetime of the object; the previous working directory is restored and the
// directory removed afterwards.
class scratch_dir {
public:
    scratch_dir();
    ~scratch_dir();
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string previous_;
};

void write_file(const std::string& name, const std::string& content);
std::string read_file(const std::string& name);
// The file's lines without their line ends.
std::vector<std::string> read_lines(const std::string& name);
bool file_exists(const std::string& name);

// Directory of the source tree and of the build tree.
std::string source_dir();
std::string binary_dir();

#endif
