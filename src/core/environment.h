// The operating point of an analysis: air density, dynamic viscosity,
// rotational speed and flight velocity, and its environment file (.env).
#ifndef TWIRLO_ENVIRONMENT_H
#define TWIRLO_ENVIRONMENT_H

#include <string>

class file_store;

class environment {
public:
    environment();
    environment(double velocity, double rpm, double density, double viscosity);
    explicit environment(const std::string& filename);

    double density() const { return density_; }
    double viscosity() const { return viscosity_; }
    double rpm() const { return rpm_; }
    double velocity() const { return velocity_; }
    int density(double v) {
        density_ = v;
        return 0;
    }
    int viscosity(double v) {
        viscosity_ = v;
        return 0;
    }
    int rpm(double v) {
        rpm_ = v;
        return 0;
    }
    int velocity(double v) {
        velocity_ = v;
        return 0;
    }

    int save(const std::string& filename) const;
    // Reads the file through the store's parsed files; without one, reads it.
    int load(const std::string& filename, file_store& files);
    int load(const std::string& filename);

private:
    double density_ = 1.225;
    double viscosity_ = 1.7894e-05;
    double rpm_ = 3000;
    double velocity_ = 10;
};

// Whether the file holds what an environment file holds: four numbers and
// nothing else.
bool is_environment_file(const std::string& filename);

#endif
