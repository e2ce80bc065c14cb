// Numbers the model shares. Included by the sources that need them only, so
// that no user of the model headers gets these names.
#ifndef TWIRLO_CONSTANTS_H
#define TWIRLO_CONSTANTS_H

#include <cmath>

// π, the double nearest to it, which is what 2·acos(0) gives (a test checks
// that). A constant, so that constants of other units made from it never see
// it unset, whatever order their initialisation takes.
inline constexpr double pi = 3.14159265358979323846;

#endif
