// The operating point of an analysis and its environment file (.env): density,
// viscosity, rpm and velocity, one number per line.
#include "core/environment.h"

#include <memory>

#include "core/filecache.h"
#include "core/savefile.h"
#include "core/textio.h"

environment::environment() = default;

environment::environment(double velocity, double rpm, double density, double viscosity)
    : density_(density), viscosity_(viscosity), rpm_(rpm), velocity_(velocity) {}

environment::environment(const std::string& filename) { load(filename); }

int environment::save(const std::string& filename) const {
    return to_result(save_text(filename, fmt_g(density_) + '\n' + fmt_g(viscosity_) + '\n' +
                                             fmt_g(rpm_) + '\n' + fmt_g(velocity_) + '\n'));
}

namespace {

// The numbers at the start of an environment file, up to four.
struct environment_file {
    double values[4] = {0, 0, 0, 0};
    int count = 0;
    bool nothing_else = false;  // only white space follows the numbers
};

std::shared_ptr<const environment_file> parse_environment_file(const std::string& text) {
    auto file = std::make_shared<environment_file>();
    const char* p = text.c_str();
    while (file->count < 4 && scan_double(p, file->values[file->count])) ++file->count;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    file->nothing_else = p == text.c_str() + text.size();
    return file;
}

constexpr file_reader<environment_file> environment_reader(file_format::environment,
                                                           parse_environment_file);

}  // namespace

bool is_environment_file(const std::string& filename) {
    file_store files;
    const std::shared_ptr<const environment_file> file = environment_reader.get(files, filename);
    return file && file->count == 4 && file->nothing_else;
}

// The four numbers may stand on one line or on several, separated by any
// white space. Reading stops at the first field that holds no number: that
// field and the ones after it keep their values.
int environment::load(const std::string& filename) {
    file_store files;
    return load(filename, files);
}

int environment::load(const std::string& filename, file_store& files) {
    const std::shared_ptr<const environment_file> file = environment_reader.get(files, filename);
    if (!file) return 1;
    double* fields[] = {&density_, &viscosity_, &rpm_, &velocity_};
    for (int i = 0; i < file->count; ++i) *fields[i] = file->values[i];
    return 0;
}
