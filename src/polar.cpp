// Airfoil polar tables with their bilinear lookup, and the polar file (.pol):
// one entry per line, "Reynolds number, angle, cl, cd".
#include "polar.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "process.h"
#include "textio.h"

// ---------------------------------------------------------------------------
// data_rnr: the table of one Reynolds number

data_rnr::data_rnr() : cursor_(entries_.end()) {}

data_rnr::data_rnr(double aoa, const data_aoa& values) {
    entries_.emplace(aoa, values);
    cursor_ = entries_.begin();
}

data_rnr::data_rnr(const data_rnr& other) : entries_(other.entries_), cursor_(entries_.begin()) {}

data_rnr& data_rnr::operator=(const data_rnr& other) {
    if (this != &other) entries_ = other.entries_;
    cursor_ = entries_.begin();
    return *this;
}

int data_rnr::add_data(double aoa, double cl, double cd) {
    if (entries_.size() >= entries_.max_size()) return 2;
    // A NaN key cannot be ordered: it would look equal to every angle and
    // block all further entries, so it is refused like a duplicate.
    if (std::isnan(aoa)) return 1;
    return entries_.emplace(aoa, data_aoa(cl, cd)).second ? 0 : 1;
}

int data_rnr::get_cl_cd(double aoa, double& cl, double& cd) const {
    if (!std::isfinite(aoa)) return 1;
    auto hi = entries_.lower_bound(aoa);
    if (hi == entries_.end()) return 1;  // above the largest angle, or no entries
    if (hi->first == aoa) {
        cl = hi->second.cl();
        cd = hi->second.cd();
        return 0;
    }
    if (hi == entries_.begin()) return 1;  // below the smallest angle
    auto lo = std::prev(hi);
    double f = (aoa - lo->first) / (hi->first - lo->first);
    cl = lo->second.cl() + f * (hi->second.cl() - lo->second.cl());
    cd = lo->second.cd() + f * (hi->second.cd() - lo->second.cd());
    return 0;
}

int data_rnr::rewind() {
    cursor_ = entries_.begin();
    return 0;
}

int data_rnr::read_aoa_cl_cd(double& aoa, double& cl, double& cd) {
    if (cursor_ == entries_.end()) {
        cursor_ = entries_.begin();  // the next call starts a new pass
        return 1;
    }
    aoa = cursor_->first;
    cl = cursor_->second.cl();
    cd = cursor_->second.cd();
    ++cursor_;
    return 0;
}

// ---------------------------------------------------------------------------
// polar: the tables of all Reynolds numbers

polar::polar(const std::string& filename) { load(filename); }

int polar::add_data(double re, double aoa, double cl, double cd) {
    if (tables_.size() >= tables_.max_size()) return 3;
    if (std::isnan(re) || std::isnan(aoa)) return 1;  // cannot be ordered, see data_rnr
    auto it = tables_.lower_bound(re);
    if (it != tables_.end() && it->first == re) return it->second.add_data(aoa, cl, cd);
    tables_.emplace_hint(it, re, data_rnr(aoa, data_aoa(cl, cd)));
    return 0;
}

int polar::get_cl_cd(double re, double aoa, double& cl, double& cd) const {
    if (!std::isfinite(re)) return 1;
    auto hi = tables_.lower_bound(re);
    if (hi == tables_.end()) return 1;  // above the largest Reynolds number, or no tables
    if (hi->first != re && hi == tables_.begin()) return 1;  // below the smallest
    if (!std::isfinite(aoa)) return 2;
    if (hi->first == re) return hi->second.get_cl_cd(aoa, cl, cd) == 0 ? 0 : 2;
    auto lo = std::prev(hi);
    double cl_lo, cd_lo, cl_hi, cd_hi;
    if (lo->second.get_cl_cd(aoa, cl_lo, cd_lo) != 0) return 2;
    if (hi->second.get_cl_cd(aoa, cl_hi, cd_hi) != 0) return 2;
    double g = (re - lo->first) / (hi->first - lo->first);
    cl = cl_lo + g * (cl_hi - cl_lo);
    cd = cd_lo + g * (cd_hi - cd_lo);
    return 0;
}

int polar::clear() {
    tables_.clear();
    return 0;
}

// ---------------------------------------------------------------------------
// Polar file

int polar::save(const std::string& filename) {
    std::ofstream out(filename, std::ios::binary | std::ios::trunc);
    if (!out) return 1;
    std::string text;
    for (auto& [re, table] : tables_) {
        const std::string re_text = fmt_g(re) + ' ';
        double aoa, cl, cd;
        table.rewind();
        while (table.read_aoa_cl_cd(aoa, cl, cd) == 0)
            text += re_text + fmt_g(aoa) + ' ' + fmt_g(cl) + ' ' + fmt_g(cd) + '\n';
    }
    out << text;
    return 0;
}

namespace {

// The four numbers at the start of a polar line; false when the line does
// not start with four numbers (blank line, heading, comment).
bool parse_polar_line(const std::string& line, double (&v)[4]) {
    const char* p = line.c_str();
    for (double& x : v)
        if (!scan_double(p, x)) return false;
    return true;
}

}  // namespace

int polar::load(const std::string& filename) {
    std::ifstream in(filename, std::ios::binary);
    if (!in) return 1;
    clear();
    std::string line;
    double v[4];
    while (read_line(in, line))
        if (parse_polar_line(line, v)) add_data(v[0], v[1], v[2], v[3]);
    return 0;
}

// polar::create (the XFOIL driver) follows below.

// ---- Polar generation with XFOIL ----------------------------------------
// Each Reynolds number is run as two XFOIL sweeps, upward from the start
// angle and downward from one increment below it. The two runs are
// independent, so both are started at once; their output files are read
// afterwards, upward sweep first, so that a duplicate angle keeps the upward
// value.

namespace {

const char* const xfoil_program = "xfoil";
const int xfoil_heading_lines = 12;
const std::size_t xfoil_min_data_length = 62;
const std::size_t xfoil_question_mark_span = 63;

// What both scripts of one Reynolds number share.
struct xfoil_case {
    std::string coordinates_file;
    int panels;
    double le_te;
    double ncrit;
    int iterations;
    double reynolds;
};

// One sweep direction: its script, its output file and its angles.
struct xfoil_sweep {
    const char* script;
    const char* output;
    double from;
    double to;
    double inc;
};

double step_reynolds(double from, double to, int steps, int k) {
    if (steps < 2) return from;
    return from + ((to - from) * k) / (steps - 1);
}

bool write_script(const xfoil_case& c, const xfoil_sweep& s) {
    std::ofstream out(s.script);
    if (!out) return false;
    out << "load " << c.coordinates_file << '\n';
    if (c.panels != 0) {
        out << "ppar\n"
            << "n " << c.panels << '\n'
            << "t " << fmt_g(c.le_te) << '\n'
            << "\n\n";
    }
    out << "oper\n"
        << "vpar\n"
        << "n " << fmt_g(c.ncrit) << '\n'
        << '\n'
        << "iter\n"
        << c.iterations << '\n'
        << "v " << fmt_g(c.reynolds) << '\n'
        << "pacc\n"
        << s.output << '\n'
        << '\n'
        << "as " << fmt_g(s.from) << ' ' << fmt_g(s.to) << ' ' << fmt_g(s.inc) << '\n'
        << '\n'
        << "quit\n";
    return true;
}

// XFOIL marks unconverged or overflowing values with "?"; such lines and
// short lines are no data.
bool is_data_line(const std::string& line) {
    if (line.size() < xfoil_min_data_length) return false;
    std::size_t span = std::min(line.size(), xfoil_question_mark_span);
    return line.find('?') >= span;
}

bool read_output(polar& target, double reynolds, const char* output) {
    std::ifstream in(output);
    if (!in) return false;
    std::string line;
    for (int i = 0; i < xfoil_heading_lines && read_line(in, line); ++i) {
    }
    while (read_line(in, line)) {
        if (!is_data_line(line)) continue;
        const char* p = line.c_str();
        double aoa = 0, cl = 0, cd = 0;
        scan_double(p, aoa);
        scan_double(p, cl);
        scan_double(p, cd);
        target.add_data(reynolds, aoa, cl, cd);
    }
    return true;
}

}  // namespace

int polar::create(const std::string& coordinates_file, int panels, double le_te, double ncrit,
                  int iterations, double rnr_from, int rnr_steps, double rnr_to, double aoa_from,
                  double aoa_to_pos, double aoa_to_neg, double aoa_inc,
                  const polar_progress& progress) {
    const xfoil_sweep sweeps[2] = {
        {"xfoil_pos.xfb", "polars_pos.tmp", aoa_from, aoa_to_pos, aoa_inc},
        {"xfoil_neg.xfb", "polars_neg.tmp", aoa_from - aoa_inc, -aoa_to_neg, aoa_inc}};
    for (int k = 0; k < rnr_steps; ++k) {
        if (progress) progress(k + 1, rnr_steps);
        const xfoil_case c{coordinates_file, panels, le_te, ncrit, iterations,
                           step_reynolds(rnr_from, rnr_to, rnr_steps, k)};
        for (const xfoil_sweep& s : sweeps) {
            std::error_code ec;
            std::filesystem::remove(s.output, ec);
        }
        for (const xfoil_sweep& s : sweeps) {
            if (!write_script(c, s)) return 1;
        }
        {
            child_process runs[2];
            for (int i = 0; i < 2; ++i) runs[i].start(xfoil_program, sweeps[i].script);
        }  // both runs end here
        for (const xfoil_sweep& s : sweeps) {
            if (!read_output(*this, c.reynolds, s.output)) return 1;
        }
    }
    return 0;
}
