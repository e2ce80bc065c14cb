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

// Sets PATH for the object's lifetime; restores (or unsets) it afterwards.
class path_override {
public:
    explicit path_override(const std::string& path);
    ~path_override();
    path_override(const path_override&) = delete;
    path_override& operator=(const path_override&) = delete;

private:
    bool had_ = false;
    std::string old_;
};

// Makes the XFOIL stand-in answer to the name "xfoil" in <working dir>/bin;
// returns the absolute path of that directory.
std::string install_xfoil_standin();

// Writes <output>.fixture, an XFOIL output file that the stand-in copies to
// `output`: twelve heading lines, then one 70-character data line per angle
// (cl 0.5, cd 0.01).
void write_xfoil_fixture(const std::string& output, const std::vector<double>& angles);

// Directory of the source tree and of the build tree.
std::string source_dir();
std::string binary_dir();

#endif
