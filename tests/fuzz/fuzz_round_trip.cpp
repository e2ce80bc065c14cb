// Every file format, round trip: what a reader takes, its writer saves; that
// file read again and saved again must give the same bytes (a writer and its
// reader agree, whatever the input was). The first byte picks the format.
#include <cstdlib>
#include <string>

#include "batch/batchmodes.h"
#include "core/airfoil.h"
#include "core/environment.h"
#include "core/polar.h"
#include "core/propeller.h"
#include "core/results.h"
#include "core/textio.h"
#include "fuzz_file.h"

namespace {

// Loads `in` into a new object, saves it to `out`; false when either fails.
template <class Object, class Load, class Save>
bool load_save(const std::string& in, const std::string& out, Load load, Save save) {
    Object object;
    if ((object.*load)(in) != 0) return false;
    return (object.*save)(out) == 0;
}

template <class Object, class Load, class Save>
void round_trip(const std::string& input, Load load, Save save) {
    const std::string first = input + ".1", second = input + ".2";
    if (!load_save<Object>(input, first, load, save)) return;
    if (!load_save<Object>(first, second, load, save)) std::abort();  // its own file refused
    std::string a, b;
    if (!load_text(first, a) || !load_text(second, b) || a != b) std::abort();
}

int save_csv(results& r, const std::string& name) { return r.save_csv(name); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string& input = fuzz_file(data + 1, size - 1);
    switch (data[0] % 8) {
    case 0:
        round_trip<environment>(input, &environment::load, &environment::save);
        break;
    case 1:
        round_trip<polar>(input, &polar::load, &polar::save);
        break;
    case 2:
        round_trip<airfoil>(input, &airfoil::load_selig, &airfoil::save_selig);
        break;
    case 3:
        round_trip<airfoil>(input, &airfoil::load, &airfoil::save);
        break;
    case 4:
        round_trip<propeller>(input, &propeller::load, &propeller::save);
        break;
    case 5:
        round_trip<batch_analysis>(input, &batch_analysis::load, &batch_analysis::save);
        break;
    case 6:
        round_trip<batch_polar>(input, &batch_polar::load, &batch_polar::save);
        break;
    case 7: {
        const std::string first = input + ".1", second = input + ".2";
        results r;
        if (r.load_csv(input) != 0 || save_csv(r, first) != 0) break;
        results again;
        if (again.load_csv(first) != 0 || save_csv(again, second) != 0) std::abort();
        std::string a, b;
        if (!load_text(first, a) || !load_text(second, b) || a != b) std::abort();
        break;
    }
    }
    return 0;
}
