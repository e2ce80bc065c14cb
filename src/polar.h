// Airfoil polar: lift and drag coefficients over the angle of attack at
// several Reynolds numbers, with linear interpolation in both, the polar file
// (.pol), and the generation of a polar by driving XFOIL.
#ifndef TWIRLO_POLAR_H
#define TWIRLO_POLAR_H

#include <functional>
#include <map>
#include <string>

// Coefficients at one angle of attack.
class data_aoa {
public:
    data_aoa() = default;
    data_aoa(double cl, double cd) : cl_(cl), cd_(cd) {}
    double cl() const { return cl_; }
    double cd() const { return cd_; }

private:
    double cl_ = 0;
    double cd_ = 0;
};

// The table of one Reynolds number, keyed by angle of attack in degrees.
class data_rnr {
public:
    data_rnr();
    data_rnr(double aoa, const data_aoa& values);
    data_rnr(const data_rnr& other);
    data_rnr& operator=(const data_rnr& other);

    int add_data(double aoa, double cl, double cd);
    int get_cl_cd(double aoa, double& cl, double& cd) const;
    int rewind();
    int read_aoa_cl_cd(double& aoa, double& cl, double& cd);

    const std::map<double, data_aoa>& entries() const { return entries_; }

private:
    std::map<double, data_aoa> entries_;
    std::map<double, data_aoa>::const_iterator cursor_;
};

// Reports the Reynolds number step (1-based) of a running polar generation.
using polar_progress = std::function<void(int step, int steps)>;

class polar {
public:
    polar() = default;
    explicit polar(const std::string& filename);

    int add_data(double re, double aoa, double cl, double cd);
    int get_cl_cd(double re, double aoa, double& cl, double& cd) const;
    int clear();

    int save(const std::string& filename);
    int load(const std::string& filename);

    // Runs XFOIL for every Reynolds number step and adds what it delivers.
    int create(const std::string& coordinates_file, int panels, double le_te, double ncrit,
               int iterations, double rnr_from, int rnr_steps, double rnr_to, double aoa_from,
               double aoa_to_pos, double aoa_to_neg, double aoa_inc,
               const polar_progress& progress = polar_progress());

    const std::map<double, data_rnr>& tables() const { return tables_; }

private:
    std::map<double, data_rnr> tables_;
};

#endif
