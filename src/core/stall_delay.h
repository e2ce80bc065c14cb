// Rotational stall delay: the lift (and drag) of a rotating blade section
// differ from the section's two-dimensional polar where the flow separates;
// the inboard sections keep more lift than the polar gives. Two published
// corrections of the polar's coefficients:
//
//   Snel: H. Snel, R. Houwink, J. Bosschers, "Sectional prediction of lift
//   coefficients on rotating wind turbine blades in stall", ECN-C--93-052,
//   1994:  cl_3D = cl_2D + 3 (c/r)^2 (cl_inviscid - cl_2D); drag unchanged.
//
//   Du and Selig: Z. Du, M. S. Selig, "A 3-D stall-delay model for horizontal
//   axis wind turbine performance prediction", AIAA-98-0021, 1998:
//     cl_3D = cl_2D + f_cl (cl_inviscid - cl_2D)
//     cd_3D = cd_2D - f_cd (cd_2D - cd_0)
//   with Lambda = omega R / sqrt(V^2 + (omega R)^2) and a = b = d = 1,
//     f_cl = 1/(2 pi) [1.6 (c/r)/0.1267 (a - (c/r)^(d R/(Lambda r)))
//                                      / (b + (c/r)^(d R/(Lambda r))) - 1]
//     f_cd = the same with the exponent d R/(2 Lambda r).
//
// cl_inviscid = 2 pi (alpha - alpha_0), the thin-airfoil lift of the
// section's zero-lift angle alpha_0 (from the polar at the station's
// Reynolds number); cd_0 is the polar's drag there.
//
// How the program applies them (its own choices, documented in the README):
// both corrections add only what separation took: they act on the side of
// positive lift (alpha > alpha_0) and only where the polar's lift falls short
// of cl_inviscid; Du and Selig's factors are not used below 0 (outboard,
// where (c/r) is small, their formula turns negative). The models were made
// for moderately separated flow: their effect fades linearly from full at
// an angle of attack of 30 degrees to nothing at 50 degrees.
#ifndef TWIRLO_STALL_DELAY_H
#define TWIRLO_STALL_DELAY_H

#include <vector>

#include "core/polar.h"

enum class stall_delay_model {
    none,
    snel,
    du_selig,
};

// Snel's factor on the lift deficit: 3 (c/r)^2.
double snel_factor(double chord_over_radius);

// Du and Selig's factors f_cl and f_cd (not limited), for c/r, R/r and Lambda.
double du_selig_lift_factor(double chord_over_radius, double tip_over_radius, double lambda);
double du_selig_drag_factor(double chord_over_radius, double tip_over_radius, double lambda);

// Where a rotating section is: c/r, R/r and Lambda (Du and Selig's
// tip-speed ratio, omega R / sqrt(V^2 + (omega R)^2)).
struct rotating_section {
    double chord_over_radius = 0;
    double tip_over_radius = 1;
    double lambda = 1;
};

// The section's zero-lift angle (degrees) and the drag there at a Reynolds
// number: found in each table of the polar (the first angle where the lift
// turns from negative to positive, linear between the table's points) and
// interpolated linearly in the Reynolds number; the nearest table outside
// the polar's Reynolds numbers. A table whose lift never changes sign gives
// the angle of its lift nearest to 0.
class zero_lift {
public:
    explicit zero_lift(const polar& pol);
    void at(double re, double& aoa0, double& cd0) const;
    // The least and the greatest zero-lift angle and drag there that at()
    // gives at any Reynolds number.
    void range(double& aoa0_lo, double& aoa0_hi, double& cd0_lo, double& cd0_hi) const;
    bool empty() const { return rows_.empty(); }

private:
    struct row {
        double re, aoa0, cd0;
    };
    std::vector<row> rows_;
};

// Whether the section's numbers let the corrections be made (c/r > 0 and
// finite, Lambda finite); where not, the polar's coefficients stand.
bool corrects(const rotating_section& section);

// Corrects cl and cd of the polar at angle of attack aoa (degrees) by the
// model. aoa0 and cd0 from zero_lift.
void stall_delay_correct(stall_delay_model model, const rotating_section& section, double aoa,
                         double aoa0, double cd0, double& cl, double& cd);

// The least and greatest lift and drag coefficients of some angles.
struct coefficient_range {
    double cl_lo, cl_hi, cd_lo, cd_hi;
};

// Bounds of what stall_delay_correct makes of coefficients: c bounds the
// polar's at the angles of attack aoa_lo..aoa_hi and is widened to hold the
// corrected ones, at a zero-lift angle of at least aoa0_lo and a drag there
// of at least cd0_lo.
void stall_delay_bounds(stall_delay_model model, const rotating_section& section, double aoa_lo,
                        double aoa_hi, double aoa0_lo, double cd0_lo, coefficient_range& c);

#endif
