// What the module's Airfoil and Propeller hold beyond the model's objects:
// the file an airfoil came from, and for each station of a propeller whether
// it has a polar (as a polar file read when the propeller was loaded).
#ifndef TWIRLO_PYTHON_MODEL_H
#define TWIRLO_PYTHON_MODEL_H

#include <string>
#include <vector>

#include "core/airfoil.h"
#include "core/propeller.h"

namespace twirlo_python {

struct py_airfoil {
    airfoil foil;
    std::string file;        // the airfoil file it was loaded from or saved to; "" for none
    bool has_polar = false;  // its polar was read from its polar file or given
};

struct py_propeller {
    propeller prop;
    // Per station, hub to tip: whether the station has a polar. A station
    // without one fails with error 4 (polar not loaded) in an analysis.
    std::vector<char> loaded;
};

}  // namespace twirlo_python

#endif
