// Airfoil polar tables with their bilinear lookup, and the polar file (.pol):
// one entry per line, "Reynolds number, angle, cl, cd".
#include "core/polar.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "core/batchjobs.h"
#include "core/filecache.h"
#include "core/savefile.h"
#include "core/textio.h"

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
    std::size_t hint = sorted_table<data_aoa>::no_hint;
    return get_cl_cd(aoa, cl, cd, hint);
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

const polar::table_set& polar::no_tables() {
    static const table_set none;
    return none;
}

// Shared tables are never changed: a polar that holds the only reference
// (nobody else can take one meanwhile, the cache included) changes them in
// place, any other copies them first. Tables are always made non-const, so
// changing the only copy is sound.
polar::table_set& polar::own_tables() {
    if (!tables_)
        tables_ = std::make_shared<table_set>();
    else if (tables_.use_count() > 1)
        tables_ = std::make_shared<table_set>(*tables_);
    return const_cast<table_set&>(*tables_);
}

int polar::add_data(double re, double aoa, double cl, double cd) {
    if (tables().size() >= tables().max_size()) return 3;
    if (std::isnan(re) || std::isnan(aoa)) return 1;  // cannot be ordered, see data_rnr
    const data_aoa values(cl, cd);
    const auto [table, added] = own_tables().try_emplace(re, aoa, values);
    return added ? 0 : table->second.add_data(aoa, cl, cd);
}

int polar::get_cl_cd(double re, double aoa, double& cl, double& cd) const {
    lookup_hint hint;
    return get_cl_cd(re, aoa, cl, cd, hint);
}

int polar::clear() {
    tables_.reset();
    return 0;
}

// ---------------------------------------------------------------------------
// Polar file

int polar::save(const std::string& filename) {
    save_file out(filename);
    if (!out.opened()) return to_result(save_status::not_opened);
    // Numbers are rounded to six digits on the way out, so two entries may
    // come out under one (Reynolds number, angle): the file then holds the
    // first only, where the reader's order puts it, so that it reads back as
    // it was written and saves again unchanged. Without such entries this is
    // the tables' own order.
    struct line {
        double re, aoa;
        std::string text;
    };
    std::vector<line> lines;
    for (const auto& [re, table] : tables()) {
        const std::string re_text = fmt_g(re);
        const double re_out = to_double(re_text);
        for (const auto& [aoa, values] : table.entries()) {
            const std::string aoa_text = fmt_g(aoa);
            lines.push_back({re_out, to_double(aoa_text),
                             re_text + ' ' + aoa_text + ' ' + fmt_g(values.cl()) + ' ' +
                                 fmt_g(values.cd()) + '\n'});
        }
    }
    std::stable_sort(lines.begin(), lines.end(), [](const line& a, const line& b) {
        return a.re < b.re || (a.re == b.re && a.aoa < b.aoa);
    });
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (i == 0 || lines[i].re != lines[i - 1].re || lines[i].aoa != lines[i - 1].aoa)
            text += lines[i].text;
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

// The tables of a polar file's text.
std::shared_ptr<const polar::table_set> polar::parse(const std::string& text) {
    const std::vector<polar_entry> read = sorted_entries(text);
    polar p;
    // One run of lines per Reynolds number; its first line makes the table,
    // which is the last one then.
    for (auto run = read.begin(); run != read.end();) {
        const double re = run->v[0];
        const auto next =
            std::find_if(run, read.end(), [re](const polar_entry& x) { return x.v[0] != re; });
        p.add_data(re, run->v[1], run->v[2], run->v[3]);
        (p.own_tables().end() - 1)->second.reserve(static_cast<std::size_t>(next - run));
        for (++run; run != next; ++run) p.add_data(re, run->v[1], run->v[2], run->v[3]);
    }
    return p.tables_ ? p.tables_ : std::make_shared<table_set>();
}

// A file read before and unchanged since is not converted again: the polar
// takes the tables made then.
int polar::load(const std::string& filename, file_store& files) {
    static constexpr file_reader<table_set> reader(file_format::polar, parse);
    return reader.load(files, filename, tables_) ? 0 : 1;
}

int polar::load(const std::string& filename) {
    file_store files;
    return load(filename, files);
}

int polar::create(const std::string& coordinates_file, int panels, double le_te, double ncrit,
                  int iterations, double rnr_from, int rnr_steps, double rnr_to, double aoa_from,
                  double aoa_to_pos, double aoa_to_neg, double aoa_inc, const polar_maker& maker,
                  const polar_progress& progress) {
    const job_polar job(coordinates_file, "", panels, le_te, ncrit, iterations, rnr_from, rnr_steps,
                        rnr_to, aoa_from, aoa_to_pos, aoa_to_neg, aoa_inc);
    return maker.make(job, *this, progress);
}
