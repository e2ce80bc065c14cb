// Plots of analysis results, drawn by PLplot: the performance curves of a
// results file (one curve per rpm) and the station values of one analysis
// over the radius. A plot is first described as a figure (pure data, built by
// the functions below from the records), then laid out in pixels and drawn
// into an image file (PNG, SVG, PDF) or into a pixel buffer for the window.
#ifndef TWIRLO_PLOT_H
#define TWIRLO_PLOT_H

#include <string>
#include <vector>

#include "core/motor.h"
#include "core/results.h"

// --- figures ---------------------------------------------------------------

struct plot_point {
    double x = 0;
    double y = 0;
    bool failed = false;    // marked: the operating point had failed stations
    bool extended = false;  // marked: a station solved beyond its polar's table
};

// One curve; a gap (a value that is not finite) splits it into segments.
struct plot_curve {
    std::string name;  // its legend text
    int colour = 0;    // its place in the curve palette
    // Its place (0 to 1) on the figure's colour scale instead of a palette
    // colour; below 0: none.
    double shade = -1;
    bool in_legend = true;  // has an entry of its own in the legend
    std::vector<std::vector<plot_point>> segments;
};

struct plot_range {
    double lo = 0;
    double hi = 1;
};

struct plot_panel {
    std::string title;
    std::string x_label;
    std::string y_label;
    std::vector<plot_curve> curves;
    // Places on the x axis marked as failed (stations, or operating points
    // with failed stations: they have no value).
    std::vector<double> failed_x;
    // Operating points without an efficiency, marked on the x axis: braking
    // (no thrust while the shaft takes power) and windmilling (the air
    // drives the propeller: power below 0).
    std::vector<double> braking_x;
    std::vector<double> windmilling_x;
    // Stations that carry no load (the loss factor is 0 there), marked on
    // the x axis.
    std::vector<double> no_load_x;
    // Vertical bars from 0 to each point instead of lines.
    bool spikes = false;
    // Numbers on the x axis (a strip chart above another one with the same
    // x axis goes without them).
    bool x_numbers = true;
    // A y range of its own instead of the one the values span.
    bool fixed_y = false;
    plot_range y_fixed;
    // A step between the y ticks of its own (0: the one that suits the space).
    double y_tick = 0;
    // Only the values inside this range set the y range (if there are any);
    // lines to the values outside run off the chart.
    bool limit_y = false;
    plot_range y_limit;
};

// page: a plot of its own (a file, the plot window), with a legend of its
// curves; strip: a low chart in a column of charts (the analysis tab).
enum class plot_style { page, strip };

// A colour scale in place of a legend of curves: curve colours run with a
// value (the rpm) from lo to hi.
struct plot_scale {
    std::string label;
    double lo = 0, hi = 1;
};

struct plot_figure {
    std::vector<plot_panel> panels;
    plot_style style = plot_style::page;
    // The legend names the curves of every panel (each name once), not only
    // those of the first (which the other panels repeat).
    bool legend_of_all_panels = false;
    std::string title;  // above all panels of a page ("" none)
    bool has_scale = false;
    plot_scale scale;
};

// What a results plot shows: everything, or one of its panels.
enum class plot_quantity { overview, ct, cp, efficiency, thrust, power };
constexpr int plot_quantities = 6;

// The name under which the window offers a quantity.
const char* quantity_name(plot_quantity q);

// What the x axis of a results plot shows: the advance ratio for the
// coefficients and efficiency and the velocity for thrust and power (both:
// one curve per rpm), every panel over the velocity, or every panel over the
// rpm (one curve per velocity). automatic: over the rpm when every row is at
// velocity 0 (a static sweep, where J is 0 throughout), else as `usual`.
enum class plot_x { usual, velocity, rpm, automatic };

struct plot_options {
    plot_x x = plot_x::automatic;
    std::string title;  // the figure's title: propeller, options ("" none)
    // More curves than this get a colour scale instead of legend entries.
    int max_legend_curves = 16;
};

// Ct, Cp and efficiency over the advance ratio, thrust and power over the
// velocity: one curve per rpm (in order of first appearance), its points in
// file order; a row whose x or y is not finite leaves a gap, a row whose rpm
// is not finite belongs to no curve. A row with failed stations has no value
// (what its stations give is partial): it leaves a gap and is marked on the x
// axis. Efficiency is drawn only where thrust and power are both above 0;
// braking and windmilling points are marked on the x axis instead. The
// efficiency chart is scaled to the efficiencies from 0 to 1.
plot_figure results_figure(const std::vector<tot_res>& rows, plot_quantity q);
plot_figure results_figure(const std::vector<tot_res>& rows, plot_quantity q,
                           const plot_options& options);

// One results file of an overlay: its legend name and its rows.
struct plot_source {
    std::string name;
    std::vector<tot_res> rows;
};

// The files' curves in one figure: each file in a colour of its own with one
// legend entry (its name), its curves as results_figure makes them.
plot_figure overlay_figure(const std::vector<plot_source>& sources, plot_quantity q,
                           const plot_options& options);

// How an operating point's efficiency is to be read.
enum class point_kind { propulsive, braking, windmilling, unknown };
// Propulsive: thrust and power above 0; windmilling: power below 0; braking:
// thrust 0 or below while power is 0 or above; unknown: a value not finite.
point_kind kind_of(const tot_res& r);

// The points of a segment as a panel `columns` pixels wide over x from lo
// to hi shows them: of every run of consecutive points in one pixel column,
// the first, the lowest, the highest and the last, in their order; marked
// points are all kept. A segment with at most 4 x columns points is kept
// whole.
std::vector<plot_point> thin_points(const std::vector<plot_point>& seg, double lo, double hi,
                                    int columns);

// The station values of an analysis charted over the radius.
enum class station_quantity { thrust, torque, rnr, aoa, cl, error };

// One chart: the value of every station over its radius; a failed station
// (error not 0) has no value: the line has a gap there and the station is
// marked on the radius axis. The error chart shows every error code as a
// bar over a fixed range 0 to 4. All charts of one analysis share their
// radius axis; only the error chart, the lowest, numbers it.
// Stations that carry no load (station_row::no_load) have no value either:
// a gap, marked as such on the axis. Stations solved beyond their polar's
// table are marked on the curve.
plot_figure station_figure(const std::vector<station_row>& rows, station_quantity q);

// A motor driving a propeller over the flight velocity: thrust, current
// (with the motor's Imax as a line of its own when it has one) and the motor's,
// the propeller's and the total efficiency. A velocity without operating
// point is a gap in every curve; points with failed stations are marked.
plot_figure match_figure(const std::vector<match_point>& points, double max_current);

// --- layout and mapping ----------------------------------------------------

// A step between axis ticks: 1, 2 or 5 times a power of ten, the smallest
// that puts at most max_ticks ticks into [lo, hi] (lo < hi, max_ticks >= 1).
double tick_step(double lo, double hi, int max_ticks);

// The range an axis shows for the finite values among `values`: their span
// widened by `margin` (a fraction of it) on each side; a single value gets a
// span of its own, no value the range 0 to 1.
plot_range axis_range(const std::vector<double>& values, double margin);

// Where a panel is drawn: its plot area in pixels (left and top inclusive,
// right and bottom exclusive, y growing downwards) and the values at its
// edges.
struct plot_frame {
    int left = 0, top = 0, right = 0, bottom = 0;
    plot_range x, y;
    double x_step = 1, y_step = 1;  // the tick steps of the axes

    double px(double v) const { return left + (v - x.lo) / (x.hi - x.lo) * (right - left); }
    double py(double v) const { return bottom - (v - y.lo) / (y.hi - y.lo) * (bottom - top); }
};

// The frame of every panel of the figure on an image of width x height
// pixels, in the order of the panels.
std::vector<plot_frame> layout(const plot_figure& f, int width, int height);

// --- drawing ---------------------------------------------------------------

enum plot_result {
    plot_done = 0,
    plot_no_file = 1,         // the results file cannot be read
    plot_not_results = 2,     // the file is no results file
    plot_unknown_format = 3,  // the output name ends in none of .png, .svg, .pdf
    plot_cannot_write = 4,    // the output file cannot be written
    plot_no_driver = 5,       // PLplot lacks the driver for the format
    plot_bad_size = 6,        // no pixels to draw into
    plot_no_scratch = 7,      // PLplot can make no scratch file in the temporary directory
    plot_failed = 8,          // drawing failed (memory ran out)
};

enum class plot_format { png, svg, pdf, unknown };

// The format an output file name asks for, by its extension (any case).
plot_format format_of(const std::string& file);

// Page size of plot files: pixels of a PNG, user units of an SVG, points of a PDF.
constexpr int plot_file_width = 1200;
constexpr int plot_file_height = 800;

// Draws the figure into `file`, in the format its extension names. Returns a
// plot_result; `error` then says what went wrong.
int save_plot(const plot_figure& f, const std::string& file, std::string& error);

// Reads the results file `csv` and plots all its curves into `out`.
int plot_results_file(const std::string& csv, const std::string& out, std::string& error);
// Reads the results files and plots them into `out`: one file as
// results_figure draws it, several overlaid (overlay_figure), named by
// their file names.
int plot_results_files(const std::vector<std::string>& csvs, const std::string& out,
                       const plot_options& options, std::string& error);

// Draws the figure into an RGBA buffer of width x height pixels, row by row
// from the top, on a background of colour `background` (0xRRGGBB).
int render_plot(const plot_figure& f, int width, int height, unsigned background,
                std::vector<unsigned char>& rgba);

// Colours of the drawing (0xRRGGBB): curve i of a page has
// curve_colour(i), the curve of a strip chart curve_colour(0); marks of
// failures are failed_colour.
unsigned curve_colour(int i);
constexpr unsigned failed_colour = 0xd62728;

#endif
