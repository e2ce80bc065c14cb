// Result records of an analysis, per station and per operating point, and the
// results file (.csv): a header line and one ";"-separated line per record.
#include "core/results.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "core/parallel.h"
#include "core/savefile.h"
#include "core/textio.h"

// ---------------------------------------------------------------------------
// Station results

sta_res::sta_res(double thrust, double torque, double rnr, double aoa, double cl, int error)
    : thrust_(thrust), torque_(torque), rnr_(rnr), aoa_(aoa), cl_(cl), error_(error) {}

int station_results::add_sta_res(double thrust, double torque, double rnr, double aoa, double cl,
                                 int error) {
    return add_sta_res(sta_res(thrust, torque, rnr, aoa, cl, error));
}

int station_results::add_sta_res(const sta_res& r) {
    // push_back would throw beyond max_size; the caller gets 1 instead and the list stays as it
    // was.
    if (list_.size() >= list_.max_size()) return 1;
    list_.push_back(r);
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

// Not bounded: the cursor may run past the end, which at_end() and station() treat like the end
// itself.
void station_results::next_station() { ++cursor_; }

sta_res& station_results::station() {
    if (cursor_ >= list_.size()) {
        // Zeroed anew on each such call, so that values written into the scratch record earlier do
        // not come back.
        spare_ = sta_res();
        return spare_;
    }
    return list_[cursor_];
}

// ---------------------------------------------------------------------------
// Totals

tot_res::tot_res(double rpm, double velocity, double thrust, double torque, double power,
                 double adv_ratio, double eff, double ct, double cp, int errors)
    : rpm_(rpm), velocity_(velocity), thrust_(thrust), torque_(torque), power_(power),
      adv_ratio_(adv_ratio), eff_(eff), ct_(ct), cp_(cp), errors_(errors) {}

// add_data appends behind this record: without a clear() before it, the first added result stands
// at index 1.
results::results() { list_.emplace_back(0, 0, 0, 0, 0, 0, 0, 0, 0, 0); }

int results::add_data(double rpm, double velocity, double thrust, double torque, double power,
                      double adv_ratio, double eff, double ct, double cp, int errors) {
    return add_data(tot_res(rpm, velocity, thrust, torque, power, adv_ratio, eff, ct, cp, errors));
}

int results::add_data(const tot_res& r) {
    if (list_.size() >= list_.max_size()) return 1;
    list_.push_back(r);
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

int results::next() {
    // Stops on the last record, unlike next_station: with 3 records and the cursor at 2, 2 + 1 >=
    // 3 returns 1 and the cursor stays. Adding on the left avoids size() - 1, which would wrap for
    // an empty list.
    if (cursor_ + 1 >= list_.size()) return 1;
    ++cursor_;
    return 0;
}

tot_res& results::data() {
    if (cursor_ >= list_.size()) {
        spare_ = tot_res();
        return spare_;
    }
    return list_[cursor_];
}

namespace {

// load_csv accepts a file only when its first line equals this text, and the order of the names
// must match append_results_csv_fields and parse_results_line.
const char* const results_header =
    "rpm;velocity;thrust;torque;power;adv-ratio;efficiency;Ct;Cp;errors";
const char* const station_header = "radius;chord;angle;thrust;torque;reynoldsnr;aoa;cl;error";

}  // namespace

std::string results_csv_header() { return results_header; }

namespace {

// extended() is not among the fields, so it is 0 in records that load_csv reads back.
void append_results_csv_fields(std::string& out, const tot_res& r) {
    for (double v : {r.rpm(), r.velocity(), r.thrust(), r.torque(), r.power(), r.adv_ratio(),
                     r.eff(), r.ct(), r.cp()}) {
        append_g(out, v);
        out += ';';
    }
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, r.errors()).ptr;
    out.append(digits, end);
}

}  // namespace

std::string results_csv_row(const tot_res& r) {
    std::string line;
    append_results_csv_fields(line, r);
    return line;
}

void append_results_csv_line(std::string& out, const tot_res& r) {
    append_results_csv_fields(out, r);
    out += '\n';
}

namespace {
// What a results_writer gathers before it writes.
constexpr std::size_t writer_buffer = std::size_t(1) << 16;
}  // namespace

results_writer::results_writer(const std::string& filename) : file_(filename) {
    buffer_.reserve(writer_buffer + 512);
    buffer_ = results_csv_header() + '\n';
}

void results_writer::flush_if_full() {
    if (buffer_.size() < writer_buffer) return;
    file_.write(buffer_);  // a failure is kept by the file and told by commit
    // Emptied after a failed write too, so that the buffer stays bounded while the remaining
    // records still come in.
    buffer_.clear();
}

void results_writer::add_line(std::string_view line) {
    // The line must bring its own '\n'; none is added here.
    buffer_ += line;
    flush_if_full();
}

void results_writer::add(const tot_res& r) {
    append_results_csv_line(buffer_, r);
    flush_if_full();
}

int results_writer::commit() {
    // Writes what is left since the last flush. A write that failed earlier gives 2 here, a file
    // that was never opened gives 1.
    const int result = to_result(file_.commit(buffer_));
    buffer_.clear();
    buffer_.shrink_to_fit();
    return result;
}

// The records are written in pieces, each piece's lines made by one worker,
// and the pieces joined in order.
int results::save_csv(const std::string& filename, int workers) {
    save_file out(filename);
    if (!out.opened()) return to_result(save_status::not_opened);
    const std::size_t piece = 1024;
    // Rounded up: 2500 records give 3523 / 1024 = 3 pieces, the last holding records 2048 to 2499;
    // an empty list gives none.
    std::vector<std::string> pieces((list_.size() + piece - 1) / piece);
    // Each call fills only its own string and the vectors keep their size meanwhile, so the
    // workers need no lock.
    parallel_for(pieces.size(), workers, [&](std::size_t p) {
        const std::size_t end = std::min(list_.size(), (p + 1) * piece);
        for (std::size_t i = p * piece; i < end; ++i) append_results_csv_line(pieces[p], list_[i]);
    });
    std::string text = results_csv_header() + '\n';
    for (const std::string& lines : pieces) text += lines;
    // Left at the end whether or not the commit succeeds: data() gives the scratch record until
    // rewind().
    cursor_ = list_.size();
    return to_result(out.commit(text));
}

namespace {

// The fields of one ";"-separated line: numbers by the strtod rule (0 where
// none stands), the last one an integer by the atoi rule.
tot_res parse_results_line(std::string_view line) {
    double v[9] = {};
    std::size_t start = 0;
    for (double& field : v) {
        if (start > line.size()) break;
        // Without a further ";" find gives npos, and min turns that into the line's end. The next
        // start comes from the separator, not from where the number stopped, so odd text in one
        // field does not shift the others.
        const std::size_t end = std::min(line.find(';', start), line.size());
        const char* p = line.data() + start;
        scan_double(p, line.data() + end, field);
        start = end + 1;
    }
    // A short line leaves start past its end, where substr would throw: "1;2" ends the loop with
    // start 4 and size 3, so the other fields and errors are 0.
    const int errors = start <= line.size() ? to_int(std::string(line.substr(start))) : 0;
    return tot_res(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], errors);
}

}  // namespace

int results::load_csv(const std::string& filename) {
    std::string text;
    if (!load_text(filename, text)) return results_no_file;
    text_lines lines(text);
    std::string_view line;
    if (!lines.next(line) || line != results_header) return results_not_csv;
    std::vector<tot_res> read;
    while (lines.next(line))
        if (!line.empty()) read.push_back(parse_results_line(line));
    // Swapped in only once the whole text is parsed. A file with just the header also counts as
    // loaded and leaves an empty list.
    list_.swap(read);
    cursor_ = 0;
    return results_loaded;
}

std::string station_csv_header() { return station_header; }

// The no_load and extended() flags are not written: a station without load appears with its plain
// numbers.
std::string station_csv_row(const station_row& r) {
    std::string line;
    for (double v : {r.radius, r.chord, r.angle, r.res.thrust(), r.res.torque(), r.res.rnr(),
                     r.res.aoa(), r.res.cl()})
        line += fmt_g(v) + ';';
    return line + std::to_string(r.res.error());
}

// Besides the codes 0 and 1, this returns 2 when the file was opened but could not be written or
// renamed.
int save_station_csv(const std::string& filename, const std::vector<station_row>& rows) {
    std::string text = station_csv_header() + '\n';
    for (const station_row& r : rows) text += station_csv_row(r) + '\n';
    return to_result(save_text(filename, text));
}
