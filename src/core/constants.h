// Numbers the model shares. Included by the sources that need them only, so
// that no user of the model headers gets these names.
#ifndef TWIRLO_CONSTANTS_H
#define TWIRLO_CONSTANTS_H

#include <cmath>

// π, as 2·acos(0).
inline const double pi = 2 * std::acos(0.0);

#endif
