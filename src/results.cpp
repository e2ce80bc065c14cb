// Result records of an analysis, per station and per operating point, and the
// results file (.csv): a header line and one ";"-separated line per record.
#include "results.h"

#include <fstream>

#include "textio.h"

// ---------------------------------------------------------------------------
// Station results

sta_res::sta_res(double thrust, double torque, double rnr, double aoa, double cl, int error)
    : thrust_(thrust), torque_(torque), rnr_(rnr), aoa_(aoa), cl_(cl), error_(error) {}

// Appends at the end and leaves the cursor alone, so a walk in progress will reach the new station
// too.
int station_results::add_sta_res(double thrust, double torque, double rnr, double aoa, double cl,
                                 int error) {
    if (list_.size() >= list_.max_size()) return 1;
    list_.emplace_back(thrust, torque, rnr, aoa, cl, error);
    return 0;
}

int station_results::clear() {
    list_.clear();
    cursor_ = 0;
    return 0;
}

int station_results::rewind() {
    cursor_ = 0;
    return 0;
}

int station_results::at_end() const { return cursor_ >= list_.size() ? 1 : 0; }

// Moves without a bounds check and may step one past the last station, which is the state at_end()
// reports. A walk is rewind(), then station() and next_station() while at_end() gives 0.
void station_results::next_station() { ++cursor_; }

sta_res& station_results::station() { return list_[cursor_]; }

// ---------------------------------------------------------------------------
// Totals

tot_res::tot_res(double rpm, double velocity, double thrust, double torque, double power,
                 double adv_ratio, double eff, double ct, double cp, int errors)
    : rpm_(rpm), velocity_(velocity), thrust_(thrust), torque_(torque), power_(power),
      adv_ratio_(adv_ratio), eff_(eff), ct_(ct), cp_(cp), errors_(errors) {}

// Starts with one all-zero record so that data() has something to return before any add_data().
// Later records go behind it; only clear() removes it.
results::results() { list_.emplace_back(0, 0, 0, 0, 0, 0, 0, 0, 0, 0); }

int results::add_data(double rpm, double velocity, double thrust, double torque, double power,
                      double adv_ratio, double eff, double ct, double cp, int errors) {
    if (list_.size() >= list_.max_size()) return 1;
    list_.emplace_back(rpm, velocity, thrust, torque, power, adv_ratio, eff, ct, cp, errors);
    return 0;
}

int results::clear() {
    list_.clear();
    cursor_ = 0;
    return 0;
}

int results::rewind() {
    cursor_ = 0;
    return 0;
}

// Unlike next_station(), stops on the last record: with 3 records and the cursor at 2, 2 + 1 >= 3
// returns 1 and the cursor stays. Adding 1 to the cursor also covers an empty list.
int results::next() {
    if (cursor_ + 1 >= list_.size()) return 1;
    ++cursor_;
    return 0;
}

// Needs a cursor below the list size, so after clear() a record must be added first.
tot_res& results::data() { return list_[cursor_]; }

namespace {

std::string csv_line(const tot_res& r) {
    std::string line;
    // The order must match the header in save_csv(). Values keep six significant digits: 1234567
    // becomes 1.23457e+06.
    for (double v : {r.rpm(), r.velocity(), r.thrust(), r.torque(), r.power(), r.adv_ratio(),
                     r.eff(), r.ct(), r.cp()})
        line += fmt_g(v) + ';';
    return line + std::to_string(r.errors()) + '\n';
}

}  // namespace

int results::save_csv(const std::string& filename) {
    std::ofstream out(filename, std::ios::binary | std::ios::trunc);
    if (!out) return 1;
    std::string text = "rpm;velocity;thrust;torque;power;adv-ratio;efficiency;Ct;Cp;errors\n";
    // Walks with the shared cursor, which ends at list_.size(); data() needs a rewind()
    // afterwards.
    for (cursor_ = 0; cursor_ < list_.size(); ++cursor_) text += csv_line(list_[cursor_]);
    out << text;
    return 0;
}
