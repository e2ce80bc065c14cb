// What a station chart of the analysis tab shows: its points hub to tip and
// the radii it marks as failed stations.
#ifndef TWIRLO_CHART_CONTENT_H
#define TWIRLO_CHART_CONTENT_H

#include <vector>

#include "gui/widgets/Fl_Plot_Box.h"

struct chart_content {
    std::vector<double> x, y;
    std::vector<double> failed_x;
};

inline chart_content content(const Fl_Plot_Box* chart) {
    chart_content c;
    for (const plot_panel& p : chart->figure().panels) {
        for (const plot_curve& curve : p.curves)
            for (const auto& seg : curve.segments)
                for (const plot_point& pt : seg) {
                    c.x.push_back(pt.x);
                    c.y.push_back(pt.y);
                }
        c.failed_x.insert(c.failed_x.end(), p.failed_x.begin(), p.failed_x.end());
    }
    return c;
}

#endif
