// Airfoil polar tables with their bilinear lookup, and the polar file (.pol):
// one entry per line, "Reynolds number, angle, cl, cd".
#include "polar.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "process.h"
#include "savefile.h"
#include "textio.h"

// ---------------------------------------------------------------------------
// data_rnr: the table of one Reynolds number

data_rnr::data_rnr() = default;

data_rnr::data_rnr(double aoa, const data_aoa& values) { entries_.try_emplace(aoa, values); }

data_rnr::data_rnr(const data_rnr& other) : entries_(other.entries_), cursor_(0) {}

data_rnr& data_rnr::operator=(const data_rnr& other) {
    if (this != &other) entries_ = other.entries_;
    cursor_ = 0;
    return *this;
}

data_rnr::data_rnr(data_rnr&& other) noexcept
    : entries_(std::move(other.entries_)), cursor_(other.cursor_) {
    other.entries_.clear();
    other.cursor_ = 0;
}

data_rnr& data_rnr::operator=(data_rnr&& other) noexcept {
    if (this != &other) {
        entries_ = std::move(other.entries_);
        cursor_ = other.cursor_;
        other.entries_.clear();
        other.cursor_ = 0;
    }
    return *this;
}

int data_rnr::add_data(double aoa, double cl, double cd) {
    if (entries_.size() >= entries_.max_size()) return 2;
    // A NaN key cannot be ordered: it would look equal to every angle and
    // block all further entries, so it is refused like a duplicate.
    if (std::isnan(aoa)) return 1;
    const auto [at, added] = entries_.try_emplace(aoa, cl, cd);
    if (!added) return 1;
    // The cursor stays on its entry (or on the end position).
    if (static_cast<std::size_t>(at - entries_.begin()) <= cursor_) ++cursor_;
    return 0;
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
    cursor_ = 0;
    return 0;
}

int data_rnr::read_aoa_cl_cd(double& aoa, double& cl, double& cd) {
    if (cursor_ >= entries_.size()) {
        cursor_ = 0;  // the next call starts a new pass
        return 1;
    }
    const auto& entry = *(entries_.begin() + static_cast<std::ptrdiff_t>(cursor_));
    aoa = entry.first;
    cl = entry.second.cl();
    cd = entry.second.cd();
    ++cursor_;
    return 0;
}

// ---------------------------------------------------------------------------
// polar: the tables of all Reynolds numbers

polar::polar(const std::string& filename) { load(filename); }

int polar::add_data(double re, double aoa, double cl, double cd) {
    from_source_ = false;
    if (tables_.size() >= tables_.max_size()) return 3;
    if (std::isnan(re) || std::isnan(aoa)) return 1;  // cannot be ordered, see data_rnr
    const data_aoa values(cl, cd);
    const auto [table, added] = tables_.try_emplace(re, aoa, values);
    return added ? 0 : table->second.add_data(aoa, cl, cd);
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
    source_.clear();
    from_source_ = false;
    return 0;
}

// ---------------------------------------------------------------------------
// Polar file

int polar::save(const std::string& filename) {
    save_file out(filename);
    if (!out.opened()) return to_result(save_status::not_opened);
    std::string text;
    for (auto& [re, table] : tables_) {
        const std::string re_text = fmt_g(re) + ' ';
        double aoa, cl, cd;
        table.rewind();
        while (table.read_aoa_cl_cd(aoa, cl, cd) == 0)
            text += re_text + fmt_g(aoa) + ' ' + fmt_g(cl) + ' ' + fmt_g(cd) + '\n';
    }
    return to_result(out.commit(text));
}

namespace {

// One entry of a polar file: Reynolds number, angle, cl, cd.
struct polar_entry {
    double v[4];
};

// The four numbers at the start of a polar line; false when the line does
// not start with four numbers (blank line, heading, comment).
bool parse_polar_line(std::string_view line, polar_entry& e) {
    const char* p = line.data();
    const char* const end = p + line.size();
    for (double& x : e.v)
        if (!scan_double(p, end, x)) return false;
    return true;
}

// Reynolds number first, then angle.
bool key_less(const polar_entry& a, const polar_entry& b) {
    return a.v[0] < b.v[0] || (a.v[0] == b.v[0] && a.v[1] < b.v[1]);
}

// The entries of a polar file's text in ascending order of key, so that
// every table grows at its end. Lines out of order are sorted, stably: among
// equal keys the line read first still wins. NaN keys, which add_data
// refuses anyway, are left out before, as they cannot be sorted.
std::vector<polar_entry> sorted_entries(const std::string& text) {
    std::vector<polar_entry> read;
    read.reserve(text.size() / 16);  // the usual line is longer than that
    text_lines lines(text);
    std::string_view line;
    polar_entry e;
    while (lines.next(line)) {
        if (parse_polar_line(line, e) && !std::isnan(e.v[0]) && !std::isnan(e.v[1]))
            read.push_back(e);
    }
    if (!std::is_sorted(read.begin(), read.end(), key_less))
        std::stable_sort(read.begin(), read.end(), key_less);
    return read;
}

}  // namespace

// The file is read in one piece. When it holds the very text that the tables
// were made from, unchanged since, converting it again would give the same
// tables: only the read cursors go back to the first entries, as after a
// conversion.
int polar::load(const std::string& filename) {
    std::string text;
    if (!load_text(filename, text)) return 1;
    if (from_source_ && text == source_) {
        for (auto& table : tables_) table.second.rewind();
        return 0;
    }
    const std::vector<polar_entry> read = sorted_entries(text);
    clear();
    // One run of lines per Reynolds number; its first line makes the table,
    // which is the last one then.
    for (auto run = read.begin(); run != read.end();) {
        const double re = run->v[0];
        const auto next = std::find_if(run, read.end(),
                                       [re](const polar_entry& x) { return x.v[0] != re; });
        add_data(re, run->v[1], run->v[2], run->v[3]);
        (tables_.end() - 1)->second.reserve(static_cast<std::size_t>(next - run));
        for (++run; run != next; ++run) add_data(re, run->v[1], run->v[2], run->v[3]);
    }
    source_ = std::move(text);
    from_source_ = true;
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

// One command or answer per line; numbers are written without the stream
// (no locale grouping or decimal comma).
bool write_script(const xfoil_case& c, const xfoil_sweep& s) {
    std::ofstream out(s.script);
    if (!out) return false;
    out << "load " << c.coordinates_file << '\n';
    if (c.panels != 0) {
        out << "ppar\n"
            << "n " << std::to_string(c.panels) << '\n'
            << "t " << fmt_g(c.le_te) << '\n'
            << "\n\n";
    }
    out << "oper\n"
        << "vpar\n"
        << "n " << fmt_g(c.ncrit) << '\n'
        << '\n'
        << "iter\n"
        << std::to_string(c.iterations) << '\n'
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
    std::string text;
    if (!load_text(output, text)) return false;
    text_lines in(text);
    std::string_view view;
    std::string line;
    for (int i = 0; i < xfoil_heading_lines && in.next(view); ++i) {
    }
    while (in.next(view)) {
        line.assign(view);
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
