// What the module's Airfoil and Propeller hold beyond the model's objects:
// the file an airfoil came from, and for each station of a propeller whether
// it has a polar (as a polar file read when the propeller was loaded).
#ifndef TWIRLO_PYTHON_MODEL_H
#define TWIRLO_PYTHON_MODEL_H

#include <pybind11/numpy.h>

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

// The module's propeller of a propeller made by the model (designed,
// imported): the polars of its stations read from their files, as a loaded
// propeller has them.
py_propeller with_polars(const propeller& prop);

using in_array = pybind11::array_t<double, pybind11::array::c_style | pybind11::array::forcecast>;

// A one-dimensional array's values; `what` names it in the ValueError.
std::vector<double> values_of(const in_array& a, const char* what);
// The values as a new one-dimensional array.
pybind11::array_t<double> to_array(const std::vector<double>& v);

}  // namespace twirlo_python

#endif
