// The operating point of an analysis and its environment file (.env): density,
// viscosity, rpm and velocity, one number per line.
#include "environment.h"

#include <fstream>
#include <iterator>

#include "textio.h"

environment::environment() = default;

environment::environment(double velocity, double rpm, double density, double viscosity)
    : density_(density), viscosity_(viscosity), rpm_(rpm), velocity_(velocity) {}

environment::environment(const std::string& filename) { load(filename); }

int environment::save(const std::string& filename) const {
    std::ofstream out(filename, std::ios::binary | std::ios::trunc);
    if (!out) return 1;
    out << fmt_g(density_) + '\n' + fmt_g(viscosity_) + '\n' + fmt_g(rpm_) + '\n' +
               fmt_g(velocity_) + '\n';
    return 0;
}

// The four numbers may stand on one line or on several, separated by any
// white space. Reading stops at the first field that holds no number: that
// field and the ones after it keep their values.
int environment::load(const std::string& filename) {
    std::ifstream in(filename, std::ios::binary);
    if (!in) return 1;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const char* p = text.c_str();
    double* fields[] = {&density_, &viscosity_, &rpm_, &velocity_};
    double value;
    for (double* field : fields) {
        if (!scan_double(p, value)) break;
        *field = value;
    }
    return 0;
}
