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

// Sets an environment variable (unsets it when value is nullptr) for the
// object's lifetime; restores (or unsets) it afterwards.
class env_override {
public:
    env_override(const std::string& name, const char* value);
    ~env_override();
    env_override(const env_override&) = delete;
    env_override& operator=(const env_override&) = delete;

private:
    std::string name_;
    bool had_ = false;
    std::string old_;
};

// Sets PATH for the object's lifetime.
class path_override : public env_override {
public:
    explicit path_override(const std::string& path) : env_override("PATH", path.c_str()) {}
};

// Makes the XFOIL stand-in answer to the name "xfoil" in <working dir>/bin and
// keep its records in the working directory (XFOIL_STANDIN_DIR); returns the
// absolute path of that directory.
std::string install_xfoil_standin();

// The XFOIL stand-in alone on PATH and a DISPLAY that only names one, so
// that XFOIL runs start no X server, for the object's lifetime.
class standin_only {
public:
    standin_only() : path_(install_xfoil_standin()), display_("DISPLAY", ":standin") {}

private:
    path_override path_;
    env_override display_;
};

// Writes <output>.fixture, an XFOIL output file that the stand-in copies to
// `output`: twelve heading lines, then one 70-character data line per angle
// (cl 0.5, cd 0.01).
void write_xfoil_fixture(const std::string& output, const std::vector<double>& angles);

// Whether process pid has ended, or ends within a few seconds (a killed
// process may take a moment to go; one that has ended but was not reaped yet
// counts as ended).
bool process_ends(int pid);

// Makes the sample data folder data/ of the source tree the working
// directory for the lifetime of the object (tests that read it write nothing
// into it).
class in_data_dir {
public:
    in_data_dir();
    ~in_data_dir();
    in_data_dir(const in_data_dir&) = delete;
    in_data_dir& operator=(const in_data_dir&) = delete;

private:
    std::string previous_;
};

// Whether the tests run in continuous integration (CI=true), where everything
// the tests need is installed and they run as root.
bool in_ci();

// Skips a test whose tool or privilege is missing here; in continuous
// integration, where it is never missing, the test fails instead.
#define SKIP_OR_FAIL_IN_CI(reason)                                                    \
    do {                                                                              \
        if (in_ci()) GTEST_FAIL() << (reason) << " (continuous integration runs it)"; \
        GTEST_SKIP() << (reason);                                                     \
    } while (0)

// Directory of the source tree and of the build tree.
std::string source_dir();
std::string binary_dir();

#endif
