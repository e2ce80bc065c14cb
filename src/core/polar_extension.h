// Lift and drag beyond a polar's table: angles of attack outside a table's
// range continue smoothly to +-180 degrees, Reynolds numbers outside the
// tables use the nearest table.
//
// Past the last angle of a table the coefficients follow Viterna and
// Corrigan (L. A. Viterna, R. D. Corrigan, "Fixed pitch rotor performance of
// large horizontal axis wind turbines", NASA CP-2230, 1982), fitted so that
// they start at the table's last point and reach the flat plate at 90 degrees
// (cl 0, cd cd_max); beyond 90 degrees the flat plate: a normal force
// coefficient cd_max sin(aoa), with the drag falling back to the table's
// smaller end drag at 180 degrees. Below the first angle the same, mirrored.
#ifndef TWIRLO_POLAR_EXTENSION_H
#define TWIRLO_POLAR_EXTENSION_H

#include "core/polar.h"

// Viterna and Corrigan's drag coefficient of a blade broadside to the flow,
// 1.11 + 0.018 AR for the blade's aspect ratio AR, and 2.01 beyond AR 50.
double broadside_drag(double aspect_ratio);

// As polar::get_cl_cd inside the tables, where it sets `extended` to false.
// Elsewhere it returns 0 with the continued coefficients and sets `extended`
// to true. It fails only as the lookup inside does for what no table can
// answer: 1 for an empty polar or a Reynolds number that is not a number, 2
// for an angle that is not a number; cl, cd and extended are then unchanged.
// With `hint` (or null) the lookup inside starts its searches there (see
// polar::lookup_hint); the answers are the same.
int extended_cl_cd(const polar& pol, double re, double aoa, double cd_max, double& cl, double& cd,
                   bool& extended, polar::lookup_hint* hint = nullptr);

#endif
