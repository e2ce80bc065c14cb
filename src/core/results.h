// Result records of an analysis: per station (sta_res, station_results) and
// per operating point (tot_res, results), and the results file (.csv).
#ifndef TWIRLO_RESULTS_H
#define TWIRLO_RESULTS_H

#include <string>
#include <string_view>
#include <vector>

#include "core/savefile.h"

// The error code of a station result; the values are the numbers stored and
// shown in the analysis tab's legend.
struct station_error {
    enum code : int {
        none = 0,
        reynolds_out_of_range = 1,  // the Reynolds number lies outside the polar
        aoa_out_of_range = 2,       // the angle of attack lies outside the polar
        too_many_iterations = 3,    // no convergence within the allowed passes
        polar_not_loaded = 4,       // the station's polar file cannot be read
    };
};

class sta_res {
public:
    sta_res() = default;
    sta_res(double thrust, double torque, double rnr, double aoa, double cl, int error);

    double thrust() const { return thrust_; }
    double torque() const { return torque_; }
    double rnr() const { return rnr_; }
    double aoa() const { return aoa_; }
    double cl() const { return cl_; }
    int error() const { return error_; }
    void thrust(double v) { thrust_ = v; }
    void torque(double v) { torque_ = v; }
    void rnr(double v) { rnr_ = v; }
    void aoa(double v) { aoa_ = v; }
    void cl(double v) { cl_ = v; }
    void error(int v) { error_ = v; }
    // The coefficients came from beyond the polar's table (extended polar).
    bool extended() const { return extended_; }
    void extended(bool v) { extended_ = v; }

private:
    double thrust_ = 0, torque_ = 0, rnr_ = 0, aoa_ = 0, cl_ = 0;
    int error_ = station_error::none;
    bool extended_ = false;
};

class station_results {
public:
    station_results() = default;

    int add_sta_res(double thrust, double torque, double rnr, double aoa, double cl, int error);
    int add_sta_res(const sta_res& r);
    int clear();
    int rewind();
    int at_end() const;
    void next_station();
    // The record at the cursor; an all-zero scratch record when the cursor
    // stands on none (an empty list, or the end position).
    sta_res& station();
    int size() const { return static_cast<int>(list_.size()); }

private:
    std::vector<sta_res> list_;
    std::size_t cursor_ = 0;
    sta_res spare_;
};

// One station of an analysis with its place on the blade, as the station
// table shows it.
struct station_row {
    double radius = 0;
    double chord = 0;
    double angle = 0;
    sta_res res{};
    // The station carries no load by the model (the tip and hub loss factor
    // is 0 there): its zeros are no data.
    bool no_load = false;
};

// Writes the station table: a header line and one ";"-separated line per row.
// 0 when written, 1 when the file cannot be opened.
int save_station_csv(const std::string& filename, const std::vector<station_row>& rows);
// Its header line and one row as its line there, both without the line end.
std::string station_csv_header();
std::string station_csv_row(const station_row& r);

class tot_res {
public:
    tot_res() = default;
    tot_res(double rpm, double velocity, double thrust, double torque, double power,
            double adv_ratio, double eff, double ct, double cp, int errors);

    double rpm() const { return rpm_; }
    double velocity() const { return velocity_; }
    double thrust() const { return thrust_; }
    double torque() const { return torque_; }
    double power() const { return power_; }
    double adv_ratio() const { return adv_ratio_; }
    double eff() const { return eff_; }
    double ct() const { return ct_; }
    double cp() const { return cp_; }
    int errors() const { return errors_; }
    void rpm(double v) { rpm_ = v; }
    void velocity(double v) { velocity_ = v; }
    void thrust(double v) { thrust_ = v; }
    void torque(double v) { torque_ = v; }
    void power(double v) { power_ = v; }
    void adv_ratio(double v) { adv_ratio_ = v; }
    void eff(double v) { eff_ = v; }
    void ct(double v) { ct_ = v; }
    void cp(double v) { cp_ = v; }
    void errors(int v) { errors_ = v; }
    // The number of stations whose coefficients came from beyond their polar's
    // table; they count as solved, not in errors.
    int extended() const { return extended_; }
    void extended(int v) { extended_ = v; }

private:
    double rpm_ = 0, velocity_ = 0, thrust_ = 0, torque_ = 0, power_ = 0, adv_ratio_ = 0, eff_ = 0,
           ct_ = 0, cp_ = 0;
    int errors_ = 0;
    int extended_ = 0;
};

// What reading a results file gave.
enum results_load {
    results_loaded = 0,   // the records were read
    results_no_file = 1,  // the file cannot be opened
    results_not_csv = 2,  // the first line is not the results header
};

class results {
public:
    results();  // holds one all-zero record

    int add_data(double rpm, double velocity, double thrust, double torque, double power,
                 double adv_ratio, double eff, double ct, double cp, int errors);
    int add_data(const tot_res& r);
    int clear();
    int rewind();
    int next();
    // The record at the cursor; an all-zero scratch record when the cursor
    // stands on none (an empty list, or the end position).
    tot_res& data();
    int size() const { return static_cast<int>(list_.size()); }
    // Writes the results file; its lines are made on up to `workers`
    // threads (0 or less: one per core), the file is the same.
    int save_csv(const std::string& filename, int workers = 1);
    // Reads a results file as save_csv writes it (LF or CR LF, "nan" and
    // "inf" values) in place of the list's records; on failure the list is
    // left as it was. Returns a results_load code.
    int load_csv(const std::string& filename);
    // The records, in list order.
    const std::vector<tot_res>& records() const { return list_; }

private:
    std::vector<tot_res> list_;
    std::size_t cursor_ = 0;
    tot_res spare_;
};

// The header line of a results file and one record as its line there, both
// without the line end: the fields separated by ";".
std::string results_csv_header();
std::string results_csv_row(const tot_res& r);
// The record's line with its line end, appended to out.
void append_results_csv_line(std::string& out, const tot_res& r);

// A results file written as its records come, so that memory stays the same
// however many there are: the header, then the lines in the order they are
// added, the file put in place by commit (the save helper's atomic save).
// The file is the one results::save_csv writes for the same records. When
// the file cannot be created at the start, commit says so as save_csv would.
class results_writer {
public:
    explicit results_writer(const std::string& filename);
    // A ready line (append_results_csv_line).
    void add_line(std::string_view line);
    void add(const tot_res& r);
    // The save's result, as save_csv returns it. Once only.
    int commit();

private:
    void flush_if_full();

    save_file file_;
    std::string buffer_;
};

#endif
