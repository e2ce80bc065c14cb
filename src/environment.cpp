// The operating point of an analysis and its environment file (.env): density,
// viscosity, rpm and velocity, one number per line.
#include "environment.h"

#include "savefile.h"
#include "textio.h"

environment::environment() = default;

environment::environment(double velocity, double rpm, double density, double viscosity)
    : density_(density), viscosity_(viscosity), rpm_(rpm), velocity_(velocity) {}

environment::environment(const std::string& filename) { load(filename); }

int environment::save(const std::string& filename) const {
    return to_result(save_text(filename, fmt_g(density_) + '\n' + fmt_g(viscosity_) + '\n' +
                                             fmt_g(rpm_) + '\n' + fmt_g(velocity_) + '\n'));
}

// The four numbers may stand on one line or on several, separated by any
// white space. Reading stops at the first field that holds no number: that
// field and the ones after it keep their values.
int environment::load(const std::string& filename) {
    std::string text;
    if (!load_text(filename, text)) return 1;
    const char* p = text.c_str();
    double* fields[] = {&density_, &viscosity_, &rpm_, &velocity_};
    double value;
    for (double* field : fields) {
        if (!scan_double(p, value)) break;
        *field = value;
    }
    return 0;
}
