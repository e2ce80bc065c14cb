// Plots of analysis results: figures built from the records, their layout in
// pixels, and their drawing by PLplot (axes, ticks, labels, legend and the
// PNG, SVG, PDF and memory output all come from PLplot's drivers).
#include "plot/plot.h"

#include <plplot.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>

#include <cerrno>
#include <cstring>
#include <exception>

#include "core/savefile.h"
#include "core/textio.h"

// --- figures ---------------------------------------------------------------

namespace {

// The getters are held as member pointers, so results_panels can plot every quantity with one
// loop. x is the quantity's own axis, which that function swaps for velocity or rpm when asked.
struct quantity_def {
    plot_quantity q;
    const char* name;  // offered by the window
    const char* title;
    const char* x_label;
    const char* y_label;
    double (tot_res::*x)() const;
    double (tot_res::*y)() const;
};

// Rows are found by q and not by position, so their order only decides the order of the panels in
// an overview.
const quantity_def quantity_defs[] = {
    {plot_quantity::ct, "Ct over J", "thrust coefficient", "advance ratio J [-]", "Ct [-]",
     &tot_res::adv_ratio, &tot_res::ct},
    {plot_quantity::cp, "Cp over J", "power coefficient", "advance ratio J [-]", "Cp [-]",
     &tot_res::adv_ratio, &tot_res::cp},
    {plot_quantity::efficiency, "efficiency over J", "efficiency", "advance ratio J [-]",
     "efficiency [-]", &tot_res::adv_ratio, &tot_res::eff},
    {plot_quantity::thrust, "thrust over velocity", "thrust", "velocity [m/s]", "thrust [N]",
     &tot_res::velocity, &tot_res::thrust},
    {plot_quantity::power, "power over velocity", "power", "velocity [m/s]", "power [W]",
     &tot_res::velocity, &tot_res::power},
};

bool finite(double x, double y) { return std::isfinite(x) && std::isfinite(y); }

// Appends a point to the curve's last segment, or starts one after a gap.
void add_point(plot_curve& c, bool& gap, const plot_point& p) {
    // A new segment is opened only when a valid point arrives. Several bad rows in succession, or
    // bad rows at the end, therefore leave no empty segment. Callers start with gap set to true.
    if (gap || c.segments.empty()) c.segments.emplace_back();
    c.segments.back().push_back(p);
    gap = false;
}

}  // namespace

// A value with no row in the table, such as the overview, falls through to "all".
const char* quantity_name(plot_quantity q) {
    for (const quantity_def& d : quantity_defs)
        if (d.q == q) return d.name;
    return "all";
}

// The order of the tests matters: negative power is windmilling whatever the thrust, and braking
// is what remains. Thrust 5 with power 0, for example, is neither negative nor propulsive and so
// counts as braking.
point_kind kind_of(const tot_res& r) {
    if (!std::isfinite(r.thrust()) || !std::isfinite(r.power())) return point_kind::unknown;
    if (r.power() < 0) return point_kind::windmilling;
    if (r.thrust() > 0 && r.power() > 0) return point_kind::propulsive;
    return point_kind::braking;
}

namespace {

// Whether the rows are a static sweep: all at velocity 0.
bool static_sweep(const std::vector<tot_res>& rows) {
    bool any = false;
    for (const tot_res& r : rows) {
        // Rows without a finite rpm have no say. If no others exist, or the list is empty, the
        // answer is false. A velocity that is not a number differs from 0 and also gives false.
        if (!std::isfinite(r.rpm())) continue;
        if (r.velocity() != 0) return false;
        any = true;
    }
    return any;
}

// The rows grouped into curves by `key` (in order of first appearance); rows
// whose key is not finite belong to none.
struct curve_groups {
    // The two vectors run in parallel: rows[i] holds the rows whose key is keys[i]. The pointers
    // lead into the vector given to group_rows, which must outlive the groups and keep its size.
    std::vector<double> keys;
    std::vector<std::vector<const tot_res*>> rows;
};

using tot_getter = double (tot_res::*)() const;
// Named so that results_panels can compare the chosen getter with them when it picks the axis
// label.
const tot_getter get_rpm = &tot_res::rpm;
const tot_getter get_velocity = &tot_res::velocity;

curve_groups group_rows(const std::vector<tot_res>& rows, tot_getter key) {
    curve_groups g;
    // Maps a key to its place in g.keys. Keys must be exactly equal to share a curve: rows at
    // 5000, 6000 and 5000 give the keys 5000 and 6000 with two rows and one.
    std::map<double, std::size_t> index;
    for (const tot_res& r : rows) {
        const double k = (r.*key)();
        if (!std::isfinite(k)) continue;
        // For a known key emplace changes nothing and returns the existing entry, so it->second is
        // the right group in both cases.
        auto [it, added] = index.emplace(k, g.keys.size());
        if (added) {
            g.keys.push_back(k);
            g.rows.emplace_back();
        }
        g.rows[it->second].push_back(&r);
    }
    return g;
}

// The panels of one set of rows; curves named by their group key and
// coloured from `colour` on (overlays give every file one colour).
std::vector<plot_panel> results_panels(const std::vector<tot_res>& rows, plot_quantity q,
                                       plot_x axis) {
    // overlay_figure settles the automatic axis before it calls this, because a decision per file
    // could put files over different axes in one panel.
    if (axis == plot_x::automatic) axis = static_sweep(rows) ? plot_x::rpm : plot_x::usual;
    const bool over_rpm = axis == plot_x::rpm;
    // Whatever is not on the x axis tells the curves apart: over the rpm there is one curve per
    // velocity, otherwise one per rpm.
    const curve_groups groups = group_rows(rows, over_rpm ? get_velocity : get_rpm);
    std::vector<plot_panel> panels;
    for (const quantity_def& d : quantity_defs) {
        if (q != plot_quantity::overview && q != d.q) continue;
        const bool efficiency = d.q == plot_quantity::efficiency;
        // Over the rpm, every velocity 0: no efficiency to show.
        if (q == plot_quantity::overview && efficiency && over_rpm && static_sweep(rows)) continue;
        plot_panel p;
        p.title = d.title;
        p.y_label = d.y_label;
        // A requested velocity or rpm axis replaces the quantity's own. Ct, for instance, moves
        // from the advance ratio to velocity, while thrust already lies over velocity and stays
        // the same.
        tot_getter x = d.x;
        if (axis == plot_x::velocity) x = get_velocity;
        if (over_rpm) x = get_rpm;
        p.x_label = x == get_rpm ? "rpm [1/min]" : x == get_velocity ? "velocity [m/s]" : d.x_label;
        if (efficiency) {
            // Values outside 0 to 1 do not stretch the axis: layout leaves them out of the range
            // as long as at least one value lies inside.
            p.limit_y = true;
            p.y_limit = {0, 1};
        }
        for (std::size_t g = 0; g < groups.keys.size(); ++g) {
            plot_curve c;
            c.name = over_rpm ? fmt_g(groups.keys[g]) + " m/s" : fmt_g(groups.keys[g]) + " rpm";
            c.colour = static_cast<int>(g);
            // Starting with a gap makes the first valid point open the first segment.
            bool gap = true;
            for (const tot_res* r : groups.rows[g]) {
                const double vx = (r->*x)(), vy = (r->*d.y)();
                // Failed rows are sorted out before the kind is looked at, so a failed row gets
                // the failure mark and never a braking or windmilling one as well.
                if (r->errors() > 0) {
                    if (std::isfinite(vx)) p.failed_x.push_back(vx);
                    gap = true;
                    continue;
                }
                if (efficiency && std::isfinite(vx)) {
                    const point_kind k = kind_of(*r);
                    if (k == point_kind::braking) p.braking_x.push_back(vx);
                    if (k == point_kind::windmilling) p.windmilling_x.push_back(vx);
                    // Efficiency is drawn only where the propeller is propulsive. An unknown kind
                    // also breaks the curve, but leaves no mark on the axis.
                    if (k != point_kind::propulsive) {
                        gap = true;
                        continue;
                    }
                }
                if (finite(vx, vy))
                    add_point(c, gap, {vx, vy, false, false});
                else
                    gap = true;
            }
            // A curve is added even when it has no points, which keeps p.curves[i] in step with
            // groups.keys[i]. shade_curves relies on that match.
            p.curves.push_back(c);
        }
        panels.push_back(p);
    }
    return panels;
}

// Many curves: colours from a scale of their keys, no legend entry each.
void shade_curves(plot_figure& f, const std::vector<double>& keys, const std::string& label,
                  const plot_options& options) {
    // The keys must come from the same grouping as the curves, since both are walked by one index.
    // At or below the limit the curves keep their palette colours and legend entries.
    if (f.panels.empty() || static_cast<int>(keys.size()) <= options.max_legend_curves) return;
    const auto [lo, hi] = std::minmax_element(keys.begin(), keys.end());
    f.has_scale = true;
    f.scale = {label, *lo, *hi};
    for (plot_panel& p : f.panels)
        for (std::size_t i = 0; i < p.curves.size() && i < keys.size(); ++i) {
            // Shades run from 0 at the lowest key to 1 at the highest: 4000, 5000 and 6000 rpm
            // give 0, 0.5 and 1. A single key has no spread to divide by and takes the middle.
            p.curves[i].shade = *hi > *lo ? (keys[i] - *lo) / (*hi - *lo) : 0.5;
            p.curves[i].in_legend = false;
        }
}

}  // namespace

plot_figure results_figure(const std::vector<tot_res>& rows, plot_quantity q) {
    // Fixes each quantity to its own axis and sets the curve limit so high that no colour scale
    // appears, then hands over to the overload with options.
    plot_options o;
    o.x = plot_x::usual;
    o.max_legend_curves = std::numeric_limits<int>::max();
    return results_figure(rows, q, o);
}

plot_figure results_figure(const std::vector<tot_res>& rows, plot_quantity q,
                           const plot_options& options) {
    plot_figure f;
    f.panels = results_panels(rows, q, options.x);
    f.title = options.title;
    // Repeats the axis decision made in results_panels. The two must agree, or the keys passed to
    // shade_curves would not belong to the curves that were built.
    const bool over_rpm =
        options.x == plot_x::rpm || (options.x == plot_x::automatic && static_sweep(rows));
    shade_curves(f, group_rows(rows, over_rpm ? get_velocity : get_rpm).keys,
                 over_rpm ? "velocity [m/s]" : "rpm [1/min]", options);
    return f;
}

plot_figure overlay_figure(const std::vector<plot_source>& sources, plot_quantity q,
                           const plot_options& options) {
    plot_figure f;
    f.title = options.title;
    // All files over the same axis: the rpm only when every file is a static sweep.
    plot_x axis = options.x;
    if (axis == plot_x::automatic) {
        // Without any source the axis is the usual one, because an empty list must not count as
        // all static.
        bool all_static = !sources.empty();
        for (const plot_source& s : sources) all_static = all_static && static_sweep(s.rows);
        axis = all_static ? plot_x::rpm : plot_x::usual;
    }
    for (std::size_t n = 0; n < sources.size(); ++n) {
        std::vector<plot_panel> panels = results_panels(sources[n].rows, q, axis);
        // The first file supplies titles, labels and limits for the whole figure. Its curves are
        // cleared here because the loop below adds them again with the file's name and colour.
        if (f.panels.empty()) {
            f.panels = panels;
            for (plot_panel& p : f.panels) p.curves.clear();
        }
        for (std::size_t i = 0; i < panels.size() && i < f.panels.size(); ++i) {
            plot_panel& into = f.panels[i];
            const plot_panel& from = panels[i];
            for (std::vector<double> plot_panel::*list :
                 {&plot_panel::failed_x, &plot_panel::braking_x, &plot_panel::windmilling_x})
                (into.*list).insert((into.*list).end(), (from.*list).begin(), (from.*list).end());
            for (std::size_t k = 0; k < from.curves.size(); ++k) {
                plot_curve c = from.curves[k];
                // All curves of a file share its colour and name, and only the first one enters
                // the legend, so a file with five rpm curves still has one entry.
                c.colour = static_cast<int>(n);
                c.name = sources[n].name;
                c.in_legend = k == 0;
                into.curves.push_back(c);
            }
        }
    }
    return f;
}

std::vector<plot_point> thin_points(const std::vector<plot_point>& seg, double lo, double hi,
                                    int columns) {
    // Thinning keeps up to four points a column, besides marked ones, so a segment of at most four
    // times the columns is returned as it is. The same goes for an empty range or no columns.
    if (columns <= 0 || !(hi > lo) || seg.size() <= static_cast<std::size_t>(columns) * 4)
        return seg;
    // Columns per unit of x: with a range of 0 to 10 and 100 columns the scale is 10, and x = 3.14
    // falls into column 31.
    const double scale = columns / (hi - lo);
    auto column = [&](double x) {
        // Clamping comes before the cast so that a far-off x cannot overflow the integer. Points
        // outside the range gather in the columns -1 and columns + 1.
        return static_cast<long long>(
            std::floor(std::clamp((x - lo) * scale, -1.0, columns + 1.0)));
    };
    std::vector<plot_point> out;
    std::size_t first = 0;
    // Each round takes one run of neighbouring points in the same column. A curve that later
    // returns to that column starts a new run, so the points keep their order.
    while (first < seg.size()) {
        const long long c = column(seg[first].x);
        std::size_t last = first, low = first, high = first;
        std::vector<std::size_t> marked;
        for (std::size_t i = first; i < seg.size() && column(seg[i].x) == c; ++i) {
            last = i;
            if (seg[i].y < seg[low].y) low = i;
            if (seg[i].y > seg[high].y) high = i;
            if (seg[i].failed || seg[i].extended) marked.push_back(i);
        }
        // The first and last points keep the joins to the neighbouring columns, the lowest and
        // highest keep the vertical extent, and marked points must not vanish. With y values 3, 1,
        // 2, 4, 2 in a column, the indexes 0, 1, 3 and 4 stay.
        std::vector<std::size_t> keep = {first, low, high, last};
        keep.insert(keep.end(), marked.begin(), marked.end());
        // Puts the indexes back into drawing order. Duplicates are usual here: in a column with a
        // single point all four are the same.
        std::sort(keep.begin(), keep.end());
        keep.erase(std::unique(keep.begin(), keep.end()), keep.end());
        for (std::size_t i : keep) out.push_back(seg[i]);
        first = last + 1;
    }
    return out;
}

plot_figure station_figure(const std::vector<station_row>& rows, station_quantity q) {
    struct station_def {
        const char* title;
        double (sta_res::*value)() const;
    };
    // Indexed by the numeric value of q, so the rows must stand in the order of station_quantity.
    // The null getter of the error row is never called, because the loop below handles that
    // quantity first.
    static const station_def defs[] = {
        {"thrust [N/m]", &sta_res::thrust},
        {"torque [N*m/m]", &sta_res::torque},
        {"reynoldsnr", &sta_res::rnr},
        {"angle of attack [deg]", &sta_res::aoa},
        {"cl", &sta_res::cl},
        {"error", nullptr},
    };
    const station_def& d = defs[static_cast<int>(q)];
    plot_panel p;
    p.title = d.title;
    p.x_label = "radius [m]";
    plot_curve c;
    c.name = d.title;
    bool gap = true;
    for (const station_row& r : rows) {
        if (q == station_quantity::error) {
            // For the error quantity every station becomes a point whose height is the error code
            // itself. Nothing breaks the curve and no axis marks are made.
            add_point(c, gap, {r.radius, static_cast<double>(r.res.error()), r.res.error() != 0});
        } else if (r.no_load && r.res.error() == 0) {
            // Only an unloaded station without an error gets this mark; one with an error goes to
            // the failures in the next branch.
            p.no_load_x.push_back(r.radius);
            gap = true;
        } else if (r.res.error() != 0) {
            p.failed_x.push_back(r.radius);
            gap = true;
        } else {
            const double v = (r.res.*d.value)();
            if (finite(r.radius, v))
                add_point(c, gap, {r.radius, v, false, r.res.extended()});
            else
                gap = true;
        }
    }
    // Just the error strip writes numbers along its x axis, and layout leaves more room below the
    // frame for them.
    p.x_numbers = q == station_quantity::error;
    if (q == station_quantity::error) {
        p.spikes = true;
        // The fixed range and tick keep the strip's scale the same whatever codes occur: ticks
        // stand at 0 and 4, with a little space above.
        p.fixed_y = true;
        p.y_fixed = {0, 4.5};
        p.y_tick = 4;
    }
    p.curves.push_back(c);
    plot_figure f;
    f.style = plot_style::strip;
    f.panels.push_back(p);
    return f;
}

plot_figure match_figure(const std::vector<match_point>& points, double max_current) {
    // The lambdas capture nothing and so convert to plain function pointers. panel is an index
    // into the three panels made below.
    struct curve_def {
        int panel;
        const char* name;
        double (*value)(const match_point&);
    };
    static const curve_def defs[] = {
        {0, "thrust", [](const match_point& p) { return p.propeller.thrust(); }},
        {1, "current", [](const match_point& p) { return p.motor.current; }},
        {2, "motor", [](const match_point& p) { return p.motor.efficiency; }},
        {2, "propeller", [](const match_point& p) { return p.prop_efficiency; }},
        {2, "total", [](const match_point& p) { return p.total_efficiency; }},
    };
    plot_figure f;
    // Each panel holds different curves here, so a legend built from the first panel alone would
    // lack the others.
    f.legend_of_all_panels = true;
    f.panels.resize(3);
    const char* const titles[] = {"thrust", "current", "efficiency"};
    const char* const y_labels[] = {"thrust [N]", "current [A]", "efficiency [-]"};
    for (int i = 0; i < 3; ++i) {
        f.panels[static_cast<std::size_t>(i)].title = titles[i];
        f.panels[static_cast<std::size_t>(i)].x_label = "velocity [m/s]";
        f.panels[static_cast<std::size_t>(i)].y_label = y_labels[i];
    }
    f.panels[2].limit_y = true;
    f.panels[2].y_limit = {0, 1};
    int colour = 0;
    for (const curve_def& d : defs) {
        plot_curve c;
        c.name = d.name;
        // The colour number runs on across the panels: the five curves take 0 to 4, and the
        // current limit, if drawn, takes 5.
        c.colour = colour++;
        bool gap = true;
        for (const match_point& p : points) {
            const double y = d.value(p);
            // A point without a match breaks the line. A matched point with failed stations is
            // still drawn, but flagged so that it gets the failure symbol.
            if (p.outcome == match_outcome::matched && finite(p.velocity, y))
                add_point(c, gap, {p.velocity, y, p.propeller.errors() > 0});
            else
                gap = true;
        }
        f.panels[static_cast<std::size_t>(d.panel)].curves.push_back(c);
    }
    // The limit is a straight line from the first point's velocity to the last one's, in list
    // order. It is left out when max_current is zero or negative.
    if (max_current > 0 && !points.empty()) {
        plot_curve limit;
        limit.name = "Imax";
        limit.colour = colour;
        limit.segments = {{{points.front().velocity, max_current, false},
                           {points.back().velocity, max_current, false}}};
        f.panels[1].curves.push_back(limit);
    }
    return f;
}

// --- layout and mapping ----------------------------------------------------

double tick_step(double lo, double hi, int max_ticks) {
    // The range must be finite with hi above lo, as axis_range returns it; a span of 0 would have
    // no logarithm to start from.
    const double span = hi - lo;
    // Starts at the power of ten at or below the ideal step and climbs through 1, 2, 5, 10, so the
    // first step that fits is the finest. For 0 to 7 with at most 5 ticks, step 1 gives 8 ticks
    // and step 2 gives 4, so 2 is returned.
    double step = std::pow(10.0, std::floor(std::log10(span / std::max(max_ticks, 1))));
    for (;;) {
        for (double m : {1.0, 2.0, 5.0}) {
            const double s = step * m;
            // The small tolerance counts a tick that lies on the end of the range despite
            // rounding: 0.3 / 0.1 comes out just below 3 and would otherwise lose its last tick.
            const double ticks = std::floor(hi / s + 1e-9) - std::ceil(lo / s - 1e-9) + 1;
            if (ticks <= max_ticks) return s;
        }
        step *= 10;
    }
}

plot_range axis_range(const std::vector<double>& values, double margin) {
    bool any = false;
    double lo = 0, hi = 0;
    for (double v : values) {
        if (!std::isfinite(v)) continue;
        lo = any ? std::min(lo, v) : v;
        hi = any ? std::max(hi, v) : v;
        any = true;
    }
    // Nothing finite to show still needs a usable range, since tick_step and the drawing divide by
    // its width.
    if (!any) return {0, 1};
    // Values that are equal but for rounding are given a width of their own: all at 5 gives 4.5 to
    // 5.5, all at 0 gives -1 to 1.
    if (hi - lo <= std::fabs(hi) * 1e-12) {
        const double half = lo == 0 ? 1 : std::fabs(lo) * 0.1;
        return {lo - half, hi + half};
    }
    // The margin is a share of the span on both sides: 0 to 10 with 0.06 gives -0.6 to 10.6.
    const double pad = (hi - lo) * margin;
    return {lo - pad, hi + pad};
}

namespace {

// Height of a line of text in pixels.
int char_height(const plot_figure& f, int width, int height) {
    if (f.style == plot_style::strip) return 10;
    // The height counts one and a half times, so the narrower direction decides the size. A page
    // of 800 by 600 takes 800 / 68, rounded to 12 pixels; the clamp keeps text legible on small
    // pages and modest on large ones.
    const int h = static_cast<int>(std::lround(std::min(width, height * 3 / 2) / 68.0));
    return std::clamp(h, 11, 15);
}

// A rectangle in pixels.
struct cell {
    // x and y are the top left corner, with y growing downwards. PLplot counts from the bottom, so
    // the drawing code flips it.
    int x, y, w, h;
};

bool has_legend(const plot_figure& f) { return f.style == plot_style::page; }

std::vector<cell> panel_cells(const plot_figure& f, int width, int height, cell& legend);

// The cells of the panels and of the legend: up to one panel beside the
// legend, more in rows of three with the legend in the first free cell.
std::vector<cell> cells(const plot_figure& f, int width, int height, cell& legend) {
    // A title takes a line of its own above everything.
    const int title_h = f.title.empty() || !has_legend(f) ? 0 : char_height(f, width, height) * 2;
    // The panels are laid out in the height left under the title, then they and the legend are
    // moved down together by the title's height.
    std::vector<cell> out = panel_cells(f, width, height - title_h, legend);
    for (cell& k : out) k.y += title_h;
    legend.y += title_h;
    return out;
}

std::vector<cell> panel_cells(const plot_figure& f, int width, int height, cell& legend) {
    std::vector<cell> out;
    const int n = static_cast<int>(f.panels.size());
    if (!has_legend(f)) {
        // Strips are stacked over the full width and have no legend, so its cell is set to empty.
        for (int i = 0; i < n; ++i) out.push_back({0, height * i / n, width, height / n});
        legend = {0, 0, 0, 0};
        return out;
    }
    if (n <= 1) {
        // The legend gets a fifth of the width but at least 16 text heights, so that its texts fit
        // on narrow pages. At 800 by 600 without a title that is 192 pixels, which leaves 608 for
        // the panel.
        const int lw = std::max(width / 5, 16 * char_height(f, width, height));
        out.push_back({0, 0, width - lw, height});
        legend = {width - lw, 0, lw, height};
        return out;
    }
    const int cols = 3;
    // The legend counts as one more cell, and the division rounds up: five panels fill two rows
    // with the legend in the sixth cell, three panels need a second row for it.
    const int rows = (n + 1 + cols - 1) / cols;
    for (int i = 0; i <= n; ++i) {
        const int c = i % cols, r = i / cols;
        // Sizes are differences of rounded edges, so neighbouring cells meet without a gap. A
        // width of 100 has edges at 0, 33, 66 and 100, and thus widths of 33, 33 and 34.
        const cell k{width * c / cols, height * r / rows, width * (c + 1) / cols - width * c / cols,
                     height * (r + 1) / rows - height * r / rows};
        if (i < n)
            out.push_back(k);
        else
            legend = k;
    }
    return out;
}

}  // namespace

// Works out a pixel frame, axis ranges and tick steps for every panel, in the order of f.panels.
// draw_figure pairs frames and panels by index.
std::vector<plot_frame> layout(const plot_figure& f, int width, int height) {
    const int ch = char_height(f, width, height);
    const bool strip = f.style == plot_style::strip;
    cell legend{};
    const std::vector<cell> cs = cells(f, width, height, legend);
    std::vector<plot_frame> frames;
    for (std::size_t i = 0; i < f.panels.size(); ++i) {
        const plot_panel& p = f.panels[i];
        const cell& k = cs[i];
        plot_frame fr;
        // The margins grow with the text so that labels and titles fit. At a text height of 12 a
        // page panel leaves 84 pixels on the left, 24 on the right, 36 above and 48 below.
        fr.left = k.x + (strip ? ch * 13 / 2 : ch * 7);
        fr.right = k.x + k.w - (strip ? ch * 3 / 2 : ch * 2);
        fr.top = k.y + (strip ? ch * 2 : ch * 3);
        fr.bottom = k.y + k.h - (strip ? (p.x_numbers ? ch * 9 / 5 : ch / 2) : ch * 4);
        // Axis marks count towards the x range too; otherwise a failure beyond the last valid
        // point would fall outside the frame.
        std::vector<double> xs(p.failed_x), ys;
        for (const auto* marks : {&p.braking_x, &p.windmilling_x, &p.no_load_x})
            xs.insert(xs.end(), marks->begin(), marks->end());
        for (const plot_curve& c : p.curves)
            for (const auto& seg : c.segments)
                for (const plot_point& pt : seg) {
                    xs.push_back(pt.x);
                    ys.push_back(pt.y);
                }
        // Spikes rise from 0, so 0 must be within the range.
        if (p.spikes) ys.push_back(0);
        if (p.limit_y) {
            std::vector<double> inside;
            for (double y : ys)
                if (y >= p.y_limit.lo && y <= p.y_limit.hi) inside.push_back(y);
            // When no value lies within the limit, all of them are kept, so the range still shows
            // where the curve is.
            if (!inside.empty()) ys.swap(inside);
        }
        fr.x = axis_range(xs, 0.02);
        fr.y = p.fixed_y ? p.y_fixed : axis_range(ys, 0.06);
        // A window too small for its margins would give a width or height of 0 or less, so at
        // least one pixel is assumed.
        const int pw = std::max(fr.right - fr.left, 1), ph = std::max(fr.bottom - fr.top, 1);
        // Allows one x tick per three and a half text heights, so that neighbouring numbers do not
        // run together: 600 pixels at height 12 allow 14. At least 2 are asked for in either
        // direction.
        fr.x_step = tick_step(fr.x.lo, fr.x.hi, std::max(2, pw * 2 / (ch * 7)));
        const int y_ticks = std::max(2, ph / (ch * (strip ? 2 : 3)) + 1);
        fr.y_step = p.y_tick > 0 ? p.y_tick : tick_step(fr.y.lo, fr.y.hi, y_ticks);
        frames.push_back(fr);
    }
    return frames;
}

// --- drawing ---------------------------------------------------------------

namespace {

// Colour map 0 of every drawing: background, ink, grid, failures, curves.
enum colour_index {
    // These are indexes into PLplot's colour map 0. c_curves has to stay the last, because the
    // palette takes up all entries from there on.
    c_background = 0,
    c_ink = 1,
    c_grid = 2,
    c_failed = 3,
    c_note = 4,  // marks that are no failure: braking, windmilling, no load, extended
    c_curves = 5
};
// Curve colours, none of them near the red of failures.
const unsigned curve_palette[] = {0x1f77b4, 0xff7f0e, 0x2ca02c, 0x9467bd, 0x8c564b, 0xe377c2,
                                  0x7f7f7f, 0xbcbd22, 0x17becf, 0x0b3d91, 0xb8860b, 0x006400,
                                  0xff00ff, 0x00ced1, 0x556b2f, 0x8b4513, 0x4682b4, 0xdaa520};
constexpr int palette_size = sizeof curve_palette / sizeof curve_palette[0];

// The marks are drawn as text, so each symbol is a UTF-8 string passed to plstring or to the
// legend.
const char* const failed_symbol = "×";
const char* const lone_point_symbol = "•";
const char* const braking_symbol = "△";
const char* const windmilling_symbol = "▽";
const char* const no_load_symbol = "○";
const char* const extended_symbol = "◇";

// Colours are packed as 0xRRGGBB; these three take out one byte each.
int red(unsigned c) { return static_cast<int>((c >> 16) & 0xff); }
int green(unsigned c) { return static_cast<int>((c >> 8) & 0xff); }
int blue(unsigned c) { return static_cast<int>(c & 0xff); }

void set_colours(unsigned background) {
    // The map is sized first because plscol0 can only set an entry that exists: 5 fixed colours
    // and 18 for the curves make 23.
    plscmap0n(c_curves + palette_size);
    auto set = [](int i, unsigned c) { plscol0(i, red(c), green(c), blue(c)); };
    set(c_background, background);
    set(c_ink, 0x000000);
    set(c_grid, 0xd8d8d8);
    set(c_failed, failed_colour);
    set(c_note, 0x505050);
    for (int i = 0; i < palette_size; ++i) set(c_curves + i, curve_palette[i]);
    // The colour scale: from dark blue over green to yellow, none of it near
    // the red of failures.
    PLFLT pos[] = {0.0, 0.33, 0.66, 1.0};
    // Each column of these arrays is one control point of the scale as red, green and blue from 0
    // to 1. PLplot interpolates between the four points over the 256 entries.
    PLFLT r[] = {0.27, 0.19, 0.37, 0.99};
    PLFLT g[] = {0.00, 0.41, 0.79, 0.91};
    PLFLT b[] = {0.33, 0.56, 0.38, 0.14};
    plscmap1n(256);
    plscmap1l(1, 4, pos, r, g, b, nullptr);
}

// Tick labels as "%g" writes them; a tick within rounding of 0 reads 0.
struct tick_steps {
    // The tick steps of both axes, handed to tick_label through PLplot's untyped data pointer.
    double x, y;
};

void tick_label(PLINT axis, PLFLT value, char* label, PLINT length, PLPointer data) {
    const tick_steps* s = static_cast<const tick_steps*>(data);
    const double step = axis == PL_X_AXIS ? s->x : s->y;
    // Adding up steps can leave something like 2.8e-17 where 0 is meant. Anything below a
    // millionth of the step is therefore written as 0.
    if (std::fabs(value) < step * 1e-6) value = 0;
    std::snprintf(label, static_cast<std::size_t>(length), "%s", fmt_g(value).c_str());
}

// PLplot reports problems it can go on from on standard error; a plot is
// drawn or not, and the caller says so.
void quiet(const char*) {}

// One mark per pixel column of the frame for the places xs (sorted).
std::vector<PLFLT> mark_places(const std::vector<double>& xs, const plot_frame& fr) {
    std::vector<PLFLT> out;
    std::vector<long> columns;
    for (double x : xs) {
        if (!std::isfinite(x)) continue;
        // Places are compared after rounding to pixels, so marks at 100.2 and 100.4 share column
        // 100 and only the first is kept. This keeps dense failures from being drawn on top of
        // each other.
        const long c = std::lround(fr.px(x));
        if (std::find(columns.begin(), columns.end(), c) != columns.end()) continue;
        columns.push_back(c);
        out.push_back(x);
    }
    return out;
}

// Marks on the x axis, raised by half a line so that they stand whole above
// the axis line.
void draw_axis_marks(const std::vector<double>& xs, const plot_frame& fr, int ch, int colour,
                     const char* symbol) {
    if (xs.empty()) return;
    std::vector<double> sorted(xs);
    // Several curves often carry a mark at the same x, and the lists are joined curve by curve, so
    // they are sorted and repeats dropped first.
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::vector<PLFLT> places = mark_places(sorted, fr);
    // Converts half a text height from pixels to units of the y axis: a range of 10 over 400
    // pixels at height 12 gives 0.15.
    const double raise = (fr.y.hi - fr.y.lo) * (0.5 * ch) / std::max(fr.bottom - fr.top, 1);
    std::vector<PLFLT> ys(places.size(), fr.y.lo + raise);
    plcol0(colour);
    plstring(static_cast<PLINT>(places.size()), places.data(), ys.data(), symbol);
}

void set_curve_colour(const plot_curve& c) {
    // A shade of 0 or more selects the colour scale; below that the palette applies and wraps
    // round, so curve 18 has the colour of curve 0 again.
    if (c.shade >= 0)
        plcol1(c.shade);
    else
        plcol0(c_curves + c.colour % palette_size);
}

void draw_panel(const plot_panel& p, const plot_frame& fr, int width, int height, plot_style style,
                int ch) {
    const bool strip = style == plot_style::strip;
    // The viewport is given in fractions of the page from the bottom up, hence the 1 minus. It
    // must be set before plwind, which maps the axis ranges onto it.
    plvpor(fr.left / double(width), fr.right / double(width), 1 - fr.bottom / double(height),
           1 - fr.top / double(height));
    plwind(fr.x.lo, fr.x.hi, fr.y.lo, fr.y.hi);
    // PLplot keeps the pointer to this local variable, so the label function is taken away again
    // below, before the variable goes out of scope.
    tick_steps steps{fr.x_step, fr.y_step};
    plslabelfunc(tick_label, &steps);
    plwidth(1);
    if (!strip) {
        // The grid comes first so that axes and curves lie on top of it.
        plcol0(c_grid);
        plbox("g", fr.x_step, 0, "g", fr.y_step, 0);
    }
    plcol0(c_ink);
    // The o option sends the numbers through tick_label. Without n the x axis has its ticks but no
    // numbers.
    plbox(p.x_numbers ? "bcnsto" : "bcsto", fr.x_step, 0, "bcnstvo", fr.y_step, 0);
    plslabelfunc(nullptr, nullptr);
    if (strip) {
        // A first argument of 0 keeps the text size set in draw_figure, and only the scale
        // changes; it is put back to 1 below. In a strip the title and the x label share the line
        // above the frame, left and right.
        plschr(0, 1.15);
        plmtex("t", 0.8, 0.0, 0.0, p.title.c_str());
        plmtex("t", 0.8, 1.0, 1.0, p.x_label.c_str());
        plschr(0, 1.0);
    } else {
        plmtex("t", 1.2, 0.5, 0.5, p.title.c_str());
        plmtex("b", 3.0, 0.5, 0.5, p.x_label.c_str());
        plmtex("l", 5.6, 0.5, 0.5, p.y_label.c_str());
    }

    // One column per pixel of the frame, so thinning a curve does not change what can be seen of
    // it.
    const int columns = std::max(fr.right - fr.left, 1);
    for (const plot_curve& c : p.curves) {
        for (const auto& whole : c.segments) {
            const std::vector<plot_point> seg =
                p.spikes ? whole : thin_points(whole, fr.x.lo, fr.x.hi, columns);
            std::vector<PLFLT> xs, ys;
            for (const plot_point& pt : seg) {
                xs.push_back(pt.x);
                ys.push_back(pt.y);
            }
            const PLINT n = static_cast<PLINT>(xs.size());
            if (p.spikes) {
                plwidth(strip ? 3 : 4);
                plcol0(c_failed);
                // Spikes stand on 0, and a station with the value 0 gets none.
                for (PLINT i = 0; i < n; ++i)
                    if (ys[i] != 0) pljoin(xs[i], 0, xs[i], ys[i]);
                continue;
            }
            set_curve_colour(c);
            plwidth(strip ? 1.5 : 2);
            // A line needs two points, so a point standing alone between gaps is drawn as a dot
            // instead of disappearing.
            if (n >= 2)
                plline(n, xs.data(), ys.data());
            else
                plstring(n, xs.data(), ys.data(), lone_point_symbol);
        }
        if (p.spikes) continue;
        // The marks are collected from the whole segments and drawn after the lines, so they lie
        // on top and none is lost to thinning.
        std::vector<PLFLT> fx, fy, ex, ey;
        for (const auto& seg : c.segments)
            for (const plot_point& pt : seg) {
                if (pt.failed) {
                    fx.push_back(pt.x);
                    fy.push_back(pt.y);
                }
                if (pt.extended) {
                    ex.push_back(pt.x);
                    ey.push_back(pt.y);
                }
            }
        if (!fx.empty()) {
            plcol0(c_failed);
            plstring(static_cast<PLINT>(fx.size()), fx.data(), fy.data(), failed_symbol);
        }
        if (!ex.empty()) {
            plcol0(c_note);
            plstring(static_cast<PLINT>(ex.size()), ex.data(), ey.data(), extended_symbol);
        }
    }
    draw_axis_marks(p.failed_x, fr, ch, c_failed, failed_symbol);
    draw_axis_marks(p.braking_x, fr, ch, c_note, braking_symbol);
    draw_axis_marks(p.windmilling_x, fr, ch, c_note, windmilling_symbol);
    draw_axis_marks(p.no_load_x, fr, ch, c_note, no_load_symbol);
    plwidth(1);
}

// Which marks the figure holds anywhere.
struct figure_marks {
    // The legend explains only marks that occur, so these flags decide which entries draw_legend
    // adds.
    bool failed = false, braking = false, windmilling = false, no_load = false, extended = false;
};

figure_marks marks_of(const plot_figure& f) {
    figure_marks m;
    for (const plot_panel& p : f.panels) {
        // In a panel with spikes failures show as bars and not as symbols, so they call for no
        // legend entry.
        m.failed = m.failed || (!p.spikes && !p.failed_x.empty());
        m.braking = m.braking || !p.braking_x.empty();
        m.windmilling = m.windmilling || !p.windmilling_x.empty();
        m.no_load = m.no_load || !p.no_load_x.empty();
        for (const plot_curve& c : p.curves)
            for (const auto& seg : c.segments)
                for (const plot_point& pt : seg) {
                    m.failed = m.failed || (pt.failed && !p.spikes);
                    m.extended = m.extended || pt.extended;
                }
    }
    return m;
}

// The colour scale of a figure in the cell: a bar of the scale's colours
// with its label and its ends.
void draw_scale(const plot_figure& f, const cell& k, int width, int height, int ch) {
    const int bar_w = ch * 2;
    // The bar takes the upper half of the cell, below room for its label, and leaves the lower
    // half to the legend entries. If that leaves it shorter than two text heights, no scale is
    // drawn.
    const int top = k.y + ch * 3, bottom = k.y + k.h / 2;
    if (bottom - top < ch * 2) return;
    plvpor((k.x + ch * 2) / double(width), (k.x + ch * 2 + bar_w) / double(width),
           1 - bottom / double(height), 1 - top / double(height));
    plwind(0, 1, 0, 1);
    const int steps = 64;
    for (int i = 0; i < steps; ++i) {
        PLFLT xs[4] = {0, 1, 1, 0};
        PLFLT ys[4] = {i / double(steps), i / double(steps), (i + 1) / double(steps),
                       (i + 1) / double(steps)};
        // Each of the 64 strips takes the colour at its own middle, so the first uses 0.5 / 64 and
        // the last stays just under 1.
        plcol1((i + 0.5) / steps);
        plfill(4, xs, ys);
    }
    plcol0(c_ink);
    plbox("bc", 0, 0, "bc", 0, 0);
    plmtex("t", 1.0, 0.0, 0.0, f.scale.label.c_str());
    // The highest key is written at the top end and the lowest at the bottom, as the strips run
    // upwards from shade 0.
    plmtex("rv", 0.8, 1.0, 0.0, fmt_g(f.scale.hi).c_str());
    plmtex("rv", 0.8, 0.0, 0.0, fmt_g(f.scale.lo).c_str());
}

// One legend for the figure: the curves of its first panel that have an
// entry (all panels share them), then the marks the figure holds; a figure
// with a colour scale shows the scale above the marks.
void draw_legend(const plot_figure& f, const cell& k, int width, int height, int ch) {
    if (f.panels.empty() || k.w <= 0) return;
    std::vector<std::string> texts;
    std::vector<PLINT> opts, colours, styles, symbol_colours, symbol_numbers;
    std::vector<PLFLT> widths, symbol_scales;
    std::vector<const char*> symbols;
    std::vector<const plot_curve*> named;
    for (const plot_panel& p : f.panels) {
        for (const plot_curve& c : p.curves) {
            if (!c.in_legend || c.shade >= 0) continue;
            // Across several panels a name already listed is skipped, so curves of the same name
            // share an entry. The list holds pointers into f, which stays unchanged while the
            // legend is drawn.
            const bool seen = f.legend_of_all_panels &&
                              std::any_of(named.begin(), named.end(),
                                          [&](const plot_curve* o) { return o->name == c.name; });
            if (!seen) named.push_back(&c);
        }
        if (!f.legend_of_all_panels) break;
    }
    // pllegend takes parallel arrays, so an entry must add one element to each of these five
    // vectors. A line entry has no symbol but still needs its place filled.
    for (const plot_curve* c : named) {
        texts.push_back(c->name);
        opts.push_back(PL_LEGEND_LINE);
        colours.push_back(c_curves + c->colour % palette_size);
        symbol_colours.push_back(c_ink);
        symbols.push_back("");
    }
    const figure_marks m = marks_of(f);
    // Adds a symbol entry under the same rule, but only for a mark the figure really holds.
    auto mark = [&](bool present, const char* text, int colour, const char* symbol) {
        if (!present) return;
        texts.push_back(text);
        opts.push_back(PL_LEGEND_SYMBOL);
        colours.push_back(colour);
        symbol_colours.push_back(colour);
        symbols.push_back(symbol);
    };
    mark(m.failed, "failed stations", c_failed, failed_symbol);
    mark(m.braking, "braking (no thrust)", c_note, braking_symbol);
    mark(m.windmilling, "windmilling (power < 0)", c_note, windmilling_symbol);
    mark(m.no_load, "no load (loss factor 0)", c_note, no_load_symbol);
    mark(m.extended, "beyond the polar", c_note, extended_symbol);
    cell entries = k;
    if (f.has_scale) {
        draw_scale(f, k, width, height, ch);
        // Below a colour scale the entries get the lower half of the cell, less one text height as
        // distance.
        entries.y = k.y + k.h / 2 + ch;
        entries.h = k.h - k.h / 2 - ch;
    }
    if (texts.empty() || entries.h <= 0) return;
    const std::size_t n = texts.size();
    // As many rows as fit the cell (an entry takes twice the text's height),
    // then further columns.
    const std::size_t fit = std::max<std::size_t>(1, std::size_t(entries.h * 0.85 / (1.6 * ch)));
    const std::size_t columns = (n + fit - 1) / fit;
    const std::size_t rows = (n + columns - 1) / columns;
    styles.assign(n, 1);
    widths.assign(n, 2);
    symbol_scales.assign(n, 1);
    symbol_numbers.assign(n, 1);
    std::vector<const char*> text_ptrs;
    // The pointers are taken only once texts is complete, since a growing vector moves its strings
    // and would leave them dangling.
    for (const std::string& t : texts) text_ptrs.push_back(t.c_str());
    std::vector<PLINT> text_colours(n, c_ink);
    // pllegend places its box relative to the current viewport, so the entries' cell is made the
    // viewport first.
    plvpor(entries.x / double(width), (entries.x + entries.w) / double(width),
           1 - (entries.y + entries.h) / double(height), 1 - entries.y / double(height));
    plwind(0, 1, 0, 1);
    PLFLT lw = 0, lh = 0;
    pllegend(&lw, &lh, PL_LEGEND_NONE, PL_POSITION_LEFT | PL_POSITION_TOP | PL_POSITION_INSIDE,
             0.06, 0.1, 0.12 / double(columns), c_background, c_ink, 1, static_cast<PLINT>(rows),
             static_cast<PLINT>(columns), static_cast<PLINT>(n), opts.data(), 1.0, 1.0, 2.0, 0.0,
             text_colours.data(), text_ptrs.data(), nullptr, nullptr, nullptr, nullptr,
             colours.data(), styles.data(), widths.data(), symbol_colours.data(),
             symbol_scales.data(), symbol_numbers.data(), symbols.data());
}

// Whether PLplot has a driver of this name.
bool has_device(const char* name) {
    // plgDevs gets the room for 128 names in n and returns the number found there. As it lists the
    // drivers, callers must have run scratch_trouble before.
    const char* menu_list[128];
    const char* name_list[128];
    const char** menus = menu_list;
    const char** names = name_list;
    int n = 128;
    plgDevs(&menus, &names, &n);
    for (int i = 0; i < n; ++i)
        if (std::string(names[i]) == name) return true;
    return false;
}

// Draws the figure with the PLplot device `device`, into `file` (PLplot
// closes it) or the RGBA buffer `memory`.
void draw_figure(const plot_figure& f, const char* device, std::FILE* file, unsigned char* memory,
                 int width, int height, unsigned background) {
    // PLplot keeps its streams in the library's own global state: one
    // drawing at a time, whichever thread draws.
    static std::mutex plplot_lock;
    std::lock_guard<std::mutex> hold(plplot_lock);
    plsabort(quiet);
    PLINT stream = 0;
    // The drawing gets a stream of its own, which becomes the current one and is closed by plend1
    // at the end.
    plmkstrm(&stream);
    // Device, output, page size and colours all have to be set before plinit, which opens the
    // device with them.
    plsdev(device);
    if (file != nullptr) plsfile(file);
    if (memory != nullptr) plsmema(width, height, memory);
    plspage(72, 72, width, height, 0, 0);
    set_colours(background);
    plinit();
    // Moves to the first page; PLplot accepts no viewport before that.
    pladv(0);
    const int ch = char_height(f, width, height);
    // PLplot sizes text in millimetres; the page has 72 pixels to the inch.
    plschr(ch * 25.4 / 72 * 0.8, 1.0);
    plsmaj(ch * 25.4 / 72 * 0.4, 1.0);
    plsmin(ch * 25.4 / 72 * 0.2, 1.0);
    cell legend{};
    // This call is made for the legend's cell, while layout derives the panel frames from the same
    // cells. Both get the same size, so panels and legend cannot overlap.
    const std::vector<cell> cs = cells(f, width, height, legend);
    const std::vector<plot_frame> frames = layout(f, width, height);
    for (std::size_t i = 0; i < f.panels.size(); ++i)
        draw_panel(f.panels[i], frames[i], width, height, f.style, ch);
    if (has_legend(f)) draw_legend(f, legend, width, height, ch);
    if (has_legend(f) && !f.title.empty()) {
        // The title is placed in fractions of the whole page, so the viewport is widened from the
        // last panel or legend to everything.
        plvpor(0, 1, 0, 1);
        plwind(0, 1, 0, 1);
        plcol0(c_ink);
        plschr(0, 1.15);
        plptex(0.5, 1 - 1.3 * ch / double(height), 1, 0, 0.5, f.title.c_str());
        plschr(0, 1.0);
    }
    // Ends this stream alone, which also completes the output; the result can be read only after
    // it.
    plend1();
}

// PLplot's SVG driver writes every character of a text as a character
// reference ("&#x43;" for "C"); the file reads more plainly, and is searched
// more easily, with them as UTF-8. References to markup characters stay.
std::string plain_text_svg(const std::string& svg) {
    std::string out;
    // A reference is longer than the UTF-8 bytes it stands for, so the result never outgrows the
    // input.
    out.reserve(svg.size());
    std::size_t i = 0;
    while (i < svg.size()) {
        const std::size_t ref = svg.find("&#x", i);
        if (ref == std::string::npos) break;
        out.append(svg, i, ref - i);
        const std::size_t end = svg.find(';', ref);
        char* stop = nullptr;
        // Without a closing semicolon the digits stay empty, and the reference then counts as not
        // plain.
        const std::string digits =
            end == std::string::npos ? std::string() : svg.substr(ref + 3, end - ref - 3);
        const unsigned long c = std::strtoul(digits.c_str(), &stop, 16);
        // The digits must be read to the end and name a real character: control characters,
        // surrogates and values above 0x10ffff stay references, as UTF-8 or XML has no proper
        // place for them.
        const bool plain = !digits.empty() && digits.size() <= 6 && *stop == '\0' && c >= 0x20 &&
                           c <= 0x10ffff && !(c >= 0xd800 && c <= 0xdfff) &&
                           std::string("<>&\"'").find(static_cast<char>(c)) == std::string::npos;
        if (!plain) {
            // Only the three characters of the opening are copied before the search goes on. The
            // rest follows as ordinary text, and the loop always moves forward.
            out.append(svg, ref, 3);
            i = ref + 3;
            continue;
        }
        // The value decides the number of UTF-8 bytes, with six bits in each byte after the first.
        // U+00B0 becomes c2 b0, and U+2022 becomes e2 80 a2.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xc0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xe0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
        i = end + 1;
    }
    // Copies what follows the last reference, or the whole text when there is none.
    out.append(svg, i, std::string::npos);
    return out;
}

// Writes the whole content to the file, atomically; false when it cannot be
// written (the old file then stays as it was).
bool write_whole(const std::string& file, const std::string& content) {
    return save_text(file, content) == save_status::saved;
}

// PLplot makes a scratch file in TMPDIR (else /tmp) whenever it lists its
// drivers, and ends the whole program when it cannot. So it is tried first:
// "" when a file can be made and written there, else why not.
std::string scratch_trouble() {
    const char* given = std::getenv("TMPDIR");
    // An empty TMPDIR counts as not set.
    const std::string dir = given != nullptr && *given != '\0' ? given : "/tmp";
    std::string name = dir + "/twirlo-plot-XXXXXX";
    // mkostemp writes the name it chose over the X characters in the string's own buffer, so name
    // is the real path afterwards. The flag keeps child processes from inheriting the descriptor.
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    int err = fd < 0 ? errno : 0;
    if (fd >= 0) {
        // The name is removed at once while the descriptor stays usable, so the trial leaves
        // nothing behind even if the program ends here.
        unlink(name.c_str());
        static const char block[16384] = {};
        // On a full disk a file can often still be created, so 64 KiB are really written. A short
        // write need not set errno, and then a full disk is given as the reason.
        for (int i = 0; i < 4 && err == 0; ++i)
            if (write(fd, block, sizeof block) != static_cast<ssize_t>(sizeof block))
                err = errno != 0 ? errno : ENOSPC;
        close(fd);
    }
    if (err == 0) return "";
    return "PLplot needs a scratch file in the temporary directory \"" + dir +
           "\", but none can be made there (" + std::strerror(err) + ")";
}

// Returns null for an unknown format, which save_plot turns into its message about the file name.
const char* device_for(plot_format fmt) {
    switch (fmt) {
    case plot_format::png:
        return "pngcairo";
    case plot_format::svg:
        return "svg";
    case plot_format::pdf:
        return "pdfcairo";
    case plot_format::unknown:
        break;
    }
    return nullptr;
}

}  // namespace

unsigned curve_colour(int i) {
    // The second remainder makes negative numbers valid too: -1 gives 17, the last of the 18
    // colours.
    return curve_palette[((i % palette_size) + palette_size) % palette_size];
}

plot_format format_of(const std::string& file) {
    std::string ext = std::filesystem::path(file).extension().string();
    // Upper case endings are accepted as well. The cast to unsigned char is needed because tolower
    // is undefined for negative values.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".png") return plot_format::png;
    if (ext == ".svg") return plot_format::svg;
    if (ext == ".pdf") return plot_format::pdf;
    return plot_format::unknown;
}

int save_plot(const plot_figure& f, const std::string& file, std::string& error) {
    const char* device = device_for(format_of(file));
    if (device == nullptr) {
        error = "\"" + file + "\": the plot file's name must end in .png, .svg or .pdf.";
        return plot_unknown_format;
    }
    // Has to come before has_device, which makes PLplot list its drivers and would end the program
    // without a scratch file.
    error = scratch_trouble();
    if (!error.empty()) return plot_no_scratch;
    if (!has_device(device)) {
        error =
            std::string("PLplot has no \"") + device + "\" driver (package plplot-driver-cairo).";
        return plot_no_driver;
    }
    try {
        // Drawn into a file in memory first (PLplot writes as it goes), then
        // written whole to its place: nothing is left behind on the way.
        const int fd = memfd_create("twirlo-plot", MFD_CLOEXEC);
        // PLplot closes the stream it is given, and the descriptor with it. It gets a duplicate,
        // so that fd stays open for reading the drawing back.
        std::FILE* out = fd < 0 ? nullptr : fdopen(dup(fd), "wb");
        if (out == nullptr) {
            if (fd >= 0) close(fd);
            error = "Could not write the plot file \"" + file + "\": no scratch file in memory.";
            return plot_cannot_write;
        }
        draw_figure(f, device, out, nullptr, plot_file_width, plot_file_height, 0xffffff);
        std::string content;
        // Opening the descriptor's path under /proc starts at the beginning of the file, so no
        // rewinding is needed. An empty drawing counts as a failure.
        const bool drawn =
            load_text("/proc/self/fd/" + std::to_string(fd), content) && !content.empty();
        close(fd);
        if (drawn && device == std::string("svg")) content = plain_text_svg(content);
        if (!drawn || !write_whole(file, content)) {
            // Copied at once, since building the message could change errno.
            const int err = errno;
            error = "Could not write the plot file \"" + file + "\"" +
                    (drawn && err != 0 ? std::string(" (") + std::strerror(err) + ")." : ".");
            return plot_cannot_write;
        }
        return plot_done;
    } catch (const std::exception& e) {
        error = "The plot \"" + file + "\" could not be drawn (" + e.what() + ").";
        return plot_failed;
    }
}

namespace {

// Reads one results file for a plot; plot_done or why not (error says it).
int read_results(const std::string& csv, std::vector<tot_res>& rows, std::string& error) {
    // rows is replaced only after a successful read; on an error it stays as the caller passed it.
    results list;
    const int read = list.load_csv(csv);
    if (read == results_no_file) {
        error = "Could not read the results file \"" + csv + "\".";
        return plot_no_file;
    }
    if (read == results_not_csv) {
        error = "\"" + csv + "\" is no results file: its first line is not the results header.";
        return plot_not_results;
    }
    rows = list.records();
    return plot_done;
}

}  // namespace

// The try covers the whole body, so an exception from reading or building the figure also ends as
// an error code and a message.
int plot_results_file(const std::string& csv, const std::string& out, std::string& error) try {
    std::vector<tot_res> rows;
    const int read = read_results(csv, rows, error);
    if (read != plot_done) return read;
    return save_plot(results_figure(rows, plot_quantity::overview), out, error);
} catch (const std::exception& e) {
    error = "The results file \"" + csv + "\" could not be plotted (" + e.what() + ").";
    return plot_failed;
}

int plot_results_files(const std::vector<std::string>& csvs, const std::string& out,
                       const plot_options& options, std::string& error) try {
    std::vector<plot_source> sources;
    for (const std::string& csv : csvs) {
        plot_source s;
        s.name = std::filesystem::path(csv).filename().string();
        // The first file that cannot be read ends the call, and no plot is written for the others.
        const int read = read_results(csv, s.rows, error);
        if (read != plot_done) return read;
        sources.push_back(std::move(s));
    }
    // A single file is drawn like a plain result, with a colour for each curve; an overlay would
    // give all its curves the same one.
    if (sources.size() == 1)
        return save_plot(results_figure(sources[0].rows, plot_quantity::overview, options), out,
                         error);
    return save_plot(overlay_figure(sources, plot_quantity::overview, options), out, error);
} catch (const std::exception& e) {
    error = "The results files could not be plotted (" + std::string(e.what()) + ").";
    return plot_failed;
}

int render_plot(const plot_figure& f, int width, int height, unsigned background,
                std::vector<unsigned char>& rgba) {
    // The checks leave rgba untouched. The scratch test comes before the driver test for the same
    // reason as in save_plot.
    if (width <= 0 || height <= 0) return plot_bad_size;
    if (!scratch_trouble().empty()) return plot_no_scratch;
    if (!has_device("memcairo")) return plot_no_driver;
    try {
        // Four bytes a pixel, opaque from the start. Casting the width first makes the product a
        // size_t, so large sizes do not overflow int.
        rgba.assign(static_cast<std::size_t>(width) * height * 4, 255);
        // The buffer is filled with the background before drawing, and the fourth byte of each
        // pixel keeps its 255.
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = static_cast<unsigned char>(red(background));
            rgba[i + 1] = static_cast<unsigned char>(green(background));
            rgba[i + 2] = static_cast<unsigned char>(blue(background));
        }
        draw_figure(f, "memcairo", nullptr, rgba.data(), width, height, background);
    } catch (const std::exception&) {
        // Emptied so that the caller cannot take a half-drawn picture for a finished one.
        rgba.clear();
        return plot_failed;
    }
    return plot_done;
}
