// The results one can see: the "stations" table of the analysis tab and the
// "plot" of the batch analysis tab, with their places on the tabs and their
// saves and messages through the window's dialogs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/textio.h"
#include "editor_fixtures.h"
#include "fake_dialogs.h"
#include "gui/gui.h"
#include "test_support.h"
#include "widget_find.h"

namespace {

using ResultViews = window_test;

// Positions are the window's coordinates, as FLTK keeps them for widgets inside groups, not
// offsets from the parent. A failed ASSERT_NE leaves only this helper; the calling test goes on.
void expect_geometry(const Fl_Widget* w, int x, int y, int width, int height) {
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->x(), x);
    EXPECT_EQ(w->y(), y);
    EXPECT_EQ(w->w(), width);
    EXPECT_EQ(w->h(), height);
}

TEST_F(ResultViews, NewButtonsLieInFreeSpaceAndChartsKeepTheirPlaces) {
    Fl_Widget* stations = find_widget(g->group_an, "stations");
    expect_geometry(stations, 20, 305, 220, 25);
    expect_alone(g->group_an, stations);
    Fl_Widget* plot = find_widget(g->group_ba, "plot");
    expect_geometry(plot, 300, 495, 280, 25);
    expect_alone(g->group_ba, plot);

    struct chart_place {
        Fl_Plot_Box* chart;
        const char* label;
        int y, h;
    };
    // The charts are stacked without gaps: 80 + 85 = 165, then 250, 335, 420 and 505, where the
    // lower error chart ends at 565. Changing one height moves every chart below it.
    for (const chart_place& c : {chart_place{g->chart_an_thrust, "thrust", 80, 85},
                                 chart_place{g->chart_an_torque, "torque", 165, 85},
                                 chart_place{g->chart_an_rnr, "reynoldsnr", 250, 85},
                                 chart_place{g->chart_an_aoa, "angle of attack", 335, 85},
                                 chart_place{g->chart_an_cl, "cl", 420, 85},
                                 chart_place{g->chart_an_error, "error", 505, 60}}) {
        SCOPED_TRACE(c.label);
        expect_geometry(c.chart, 260, c.y, 600, c.h);
        EXPECT_STREQ(c.chart->label(), c.label);
        EXPECT_EQ(c.chart->parent(), g->group_an_sta_res);
        // Axes inside the chart, titled with units over the radius.
        const plot_frame fr = c.chart->frames()[0];
        // The chart spans x from 260 to 260 + 600 = 860. The strict comparisons demand some room
        // between the frame and the chart's edge on all four sides.
        EXPECT_GT(fr.left, 260);
        EXPECT_LT(fr.right, 860);
        EXPECT_GT(fr.top, c.y);
        EXPECT_LT(fr.bottom, c.y + c.h);
        EXPECT_EQ(c.chart->figure().panels[0].x_label, "radius [m]");
    }
    EXPECT_EQ(g->chart_an_thrust->figure().panels[0].title, "thrust [N/m]");
    EXPECT_EQ(g->chart_an_aoa->figure().panels[0].title, "angle of attack [deg]");
}

TEST_F(ResultViews, StationsShowsTheLastAnalysisAsATableAndSavesIt) {
    press(g->group_an, "stations");  // nothing analysed yet
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_NE(fake.messages[0].find("analyse"), std::string::npos);
    // The refused press must not create the window either; the pointer stays null until there is
    // something to show.
    EXPECT_FALSE(g->window_an_stations);

    load_prop("three.prop");
    // "stations" only displays the last analysis and does not start one, so loading and analysing
    // have to come first.
    press(g->group_an, "analyse");
    press(g->group_an, "stations");
    ASSERT_TRUE(g->window_an_stations);
    // This reference is used again after the second analysis at the end of the test, so the gui
    // must update the existing window rather than replace it.
    station_window& w = *g->window_an_stations;
    EXPECT_TRUE(w.window->shown());
    ASSERT_EQ(w.table->rows(), 3);
    EXPECT_EQ(w.table->cols(), 10);  // and the note of marked stations
    // cell takes row and column, both counted from 0. Row 1, column 1 is thus the chord of the
    // second station.
    EXPECT_EQ(w.cell(0, 0), "0.1");
    EXPECT_EQ(w.cell(1, 1), "0.035");
    EXPECT_EQ(w.cell(2, 2), "16");
    // The results are read through a cursor: rewinding goes to the first station and one step
    // leads to the second, which is row 1 of the table.
    g->sta_results.rewind();
    g->sta_results.next_station();
    const sta_res& s = g->sta_results.station();
    // The table holds text, so the expected number goes through fmt_g to get the same digits.
    EXPECT_EQ(w.cell(1, 3), fmt_g(s.thrust()));
    EXPECT_EQ(w.cell(1, 5), fmt_g(s.rnr()));
    EXPECT_EQ(w.cell(1, 8), std::to_string(s.error()));

    fake.answer("st.csv");
    press(w.window, "save");
    ASSERT_EQ(fake.requests.size(), 2u);  // the propeller's load, then this
    EXPECT_EQ(fake.requests[1].type, dialogs::create);
    EXPECT_EQ(fake.requests[1].start_dir, "./userdata/");
    const std::vector<std::string> lines = read_lines("st.csv");
    // One header line and one line for each of the three stations. The header has nine columns, as
    // the table's tenth, the note, is not saved.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "radius;chord;angle;thrust;torque;reynoldsnr;aoa;cl;error");
    // The search starts at position 10, just behind the second semicolon of "0.2;0.035;22;", and
    // finds the third at position 12. The first 12 characters are then the radius, chord and angle
    // of the second station.
    EXPECT_EQ(lines[2].substr(0, lines[2].find(';', 10)), "0.2;0.035;22");

    fake.answer("no/such/dir/st.csv");
    press(w.window, "save");
    ASSERT_EQ(fake.messages.size(), 2u);
    EXPECT_NE(fake.messages[1].find("no/such/dir/st.csv"), std::string::npos);
    press(w.window, "save");  // cancelled: nothing written, nothing said
    EXPECT_EQ(fake.messages.size(), 2u);

    // A new analysis shows its stations in the open table.
    write_prop("one.prop", "one", 2, 0.5, {{0.2, 0.03, 20, 0, 0, "a.af"}});
    load_prop("one.prop");
    press(g->group_an, "analyse");
    EXPECT_EQ(w.table->rows(), 1);
    EXPECT_EQ(w.cell(0, 0), "0.2");
}

// A job of two rpm and three velocities on three.prop, executed.
void run_batch(gui& g) {
    // save returns 0 on success. The batch job works from file names, so the default environment
    // must be on disk before it runs.
    ASSERT_EQ(environment().save("e.env"), 0);
    g.input_ba_prop_file->value("three.prop");
    g.input_ba_env_file->value("e.env");
    g.input_ba_save_to->value("r.csv");
    g.value_ba_rpm_from->value(2000);
    // The steps count values, not intervals: 2 steps from 2000 to 4000 give the two curves of 2000
    // and 4000 rpm that the plot test expects.
    g.value_ba_rpm_steps->value(2);
    g.value_ba_rpm_to->value(4000);
    g.value_ba_velocity_from->value(2);
    g.value_ba_velocity_steps->value(3);
    g.value_ba_velocity_to->value(10);
    // "set" moves the fields into the job, and "EXECUTE" runs what the job holds, so the two
    // presses cannot be swapped.
    press(g.group_ba, "set");
    press(g.group_ba, "EXECUTE");
    ASSERT_TRUE(file_exists("r.csv"));
}

TEST_F(ResultViews, PlotShowsTheJobsResultsAndSavesThemAsPngOrSvg) {
    press(g->group_ba, "plot");  // the default job's results file does not exist
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0],
              "There is no results file \"not set\" to plot yet: job 1 "
              "writes it when the batch runs (\"EXECUTE\").");
    // Both outcomes are accepted, no window at all or a hidden one. The null test comes first and
    // guards the access behind it.
    EXPECT_TRUE(!g->window_ba_plot || !g->window_ba_plot->window->shown());

    run_batch(*g);
    press(g->group_ba, "plot");
    ASSERT_TRUE(g->window_ba_plot);
    plot_window& w = *g->window_ba_plot;
    EXPECT_TRUE(w.window->shown());
    // The count is still the 1 from the refused plot, so neither the batch run nor the plotting
    // has reported anything.
    EXPECT_EQ(fake.messages.size(), 1u);
    const plot_figure& all = w.box_plot->figure();
    ASSERT_EQ(all.panels.size(), 5u);
    for (const plot_panel& p : all.panels) {
        ASSERT_EQ(p.curves.size(), 2u);
        EXPECT_EQ(p.curves[0].name, "2000 rpm");
        EXPECT_EQ(p.curves[1].name, "4000 rpm");
    }

    // One quantity, chosen as the user does.
    w.choice_quantity->value(1);
    // Choosing an entry from code fires no callback, so it is called by hand. Entry 1 must stay
    // tied to ct if the list is reordered.
    w.choice_quantity->do_callback();
    EXPECT_EQ(w.quantity(), plot_quantity::ct);
    ASSERT_EQ(w.box_plot->figure().panels.size(), 1u);
    EXPECT_EQ(w.box_plot->figure().panels[0].y_label, "Ct [-]");

    // The ending of the chosen name decides the format, so the same button writes SVG here, PNG
    // next, and refuses .txt further down.
    fake.answer("ct.svg");
    press(w.window, "save");
    EXPECT_EQ(fake.requests.back().type, dialogs::create);
    EXPECT_NE(read_file("ct.svg").find("<svg"), std::string::npos);
    fake.answer("ct.png");
    press(w.window, "save");
    // A PNG file starts with a byte that is not a letter, followed by "PNG"; the comparison
    // therefore begins at position 1.
    EXPECT_EQ(read_file("ct.png").substr(1, 3), "PNG");
    EXPECT_EQ(fake.messages.size(), 1u);

    fake.answer("ct.txt");
    press(w.window, "save");
    ASSERT_EQ(fake.messages.size(), 2u);
    EXPECT_NE(fake.messages[1].find(".png, .svg or .pdf"), std::string::npos);
    EXPECT_FALSE(file_exists("ct.txt"));

    // Another job's file that is no results file: said, and the plot stays.
    write_file("bad.csv", "something else\n");
    g->input_ba_save_to->value("bad.csv");
    press(g->group_ba, "set");
    press(g->group_ba, "plot");
    ASSERT_EQ(fake.messages.size(), 3u);
    EXPECT_EQ(fake.messages[2], "Could not load the results file \"bad.csv\".");
    // Two curves are still those of r.csv: the job already names bad.csv, but a failed load must
    // not clear the figure.
    EXPECT_EQ(w.box_plot->figure().panels[0].curves.size(), 2u);

    // No usable temporary directory (PLplot needs one): said, nothing written,
    // the window stays.
    {
        // The inner block limits the lifetime of the override to this one save. The directory it
        // names is never created by the test.
        env_override tmp("TMPDIR", "./missing");
        fake.answer("tmp.svg");
        press(w.window, "save");
    }
    ASSERT_EQ(fake.messages.size(), 4u);
    EXPECT_NE(fake.messages[3].find("temporary directory \"./missing\""), std::string::npos)
        << fake.messages[3];
    EXPECT_FALSE(file_exists("tmp.svg"));
    EXPECT_TRUE(w.window->shown());
}

}  // namespace

// ---------------------------------------------------------------------------
// The motor window

TEST_F(ResultViews, MotorButtonLiesInFreeSpace) {
    // The label ends in the single character "…", not in three dots, and a search with dots would
    // look for another text.
    Fl_Widget* motor_button = find_widget(g->group_an, "motor…");
    expect_geometry(motor_button, 20, 37, 110, 17);
    expect_alone(g->group_an, motor_button);
    EXPECT_EQ(motor_button->parent(), g->group_an_results);
}

TEST_F(ResultViews, MotorWindowLoadsSavesMatchesAndSweeps) {
    load_prop("three.prop");
    // The velocity is set in the model directly, without the environment tab's field, so the 8
    // found below shows that the motor window takes its velocity from the model when opened.
    g->env.velocity(8);
    ASSERT_TRUE(press(g->group_an, "motor…"));
    ASSERT_TRUE(g->window_an_motor);
    motor_window& w = *g->window_an_motor;
    EXPECT_TRUE(w.window->shown());
    EXPECT_EQ(w.value_velocity->value(), 8);

    // load: a motor file into the fields; a broken one changes nothing.
    write_file("m.mot", "big outrunner\n300\n0.1\n0.5\n25\n");
    // Apart from the name, this differs from m.mot only in the sign of the third line, the
    // resistance, so the refusal can have no other cause.
    write_file("broken.mot", "broken\n300\n-0.1\n0.5\n25\n");
    fake.answer("m.mot");
    ASSERT_TRUE(press(w.window, "load"));
    EXPECT_EQ(fake.requests.back().start_dir, "./motors/");
    EXPECT_EQ(std::string(w.input_name->value()), "big outrunner");
    EXPECT_EQ(w.value_kv->value(), 300);
    EXPECT_EQ(w.value_max_current->value(), 25);
    fake.answer("broken.mot");
    press(w.window, "load");
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0],
              "The motor file \"broken.mot\" was not loaded: the resistance "
              "R must be greater than 0.");
    // 0.1 is the value loaded from m.mot. The file has to be checked before any field is filled,
    // or a refused one would leave a mixture of two motors.
    EXPECT_EQ(w.value_resistance->value(), 0.1);

    // save: the fields as a motor file.
    w.value_kv->value(310);
    fake.answer("saved.mot");
    press(w.window, "save");
    // The changed 310 is written, not the 300 that was loaded: saving reads the fields. The lines
    // keep the order of the loaded file, and whole numbers get no decimals.
    EXPECT_EQ(read_file("saved.mot"), "big outrunner\n310\n0.1\n0.5\n25\n");

    // match: what the model gives for the tab's propeller, air and options.
    w.value_volts->value(22.2);
    g->check_an_robust->value(1);
    // Setting the check button alone does not reach the solver's options. This callback passes it
    // on, and the match below depends on it.
    g->check_an_model_cb();
    press(w.window, "match");
    // Only the voltage is set, so the results agree only if the window's other supply fields stand
    // at the defaults of supply.
    supply s;
    s.volts = 22.2;
    // The expected point is computed with the same propeller, air, motor, options and velocity of
    // 8 as the window uses, which is why the doubles can be compared exactly.
    const match_point p = match_motor(g->prop, g->env, w.motor_values(), s, g->solver.options(), 8);
    ASSERT_EQ(p.outcome, match_outcome::matched) << match_outcome_text(p.outcome);
    EXPECT_EQ(g->solver.options().solver, solver_kind::robust);
    EXPECT_EQ(w.output_rpm->value(), p.motor.rpm);
    EXPECT_EQ(w.output_thrust->value(), p.propeller.thrust());
    EXPECT_EQ(w.output_current->value(), p.motor.current);
    EXPECT_EQ(w.output_grams_per_watt->value(), p.grams_per_watt);
    // rfind with position 0 tests for a prefix: it returns 0 if the label starts with the word and
    // npos otherwise, so text may follow it.
    EXPECT_EQ(std::string(w.box_outcome->label()).rfind("matched", 0), 0u);

    // No operating point: the outputs are cleared and the reason shown.
    w.value_volts->value(0.01);
    // At 310 rpm per volt, 0.01 V would turn even an unloaded motor at no more than 3.1 rpm, so no
    // balance with the propeller is found.
    press(w.window, "match");
    EXPECT_EQ(w.output_rpm->value(), 0);
    EXPECT_EQ(std::string(w.box_outcome->label()).rfind("no operating point", 0), 0u);
    // Values that are no motor or supply: a message, nothing matched.
    w.value_throttle->value(0);
    press(w.window, "match");
    EXPECT_EQ(fake.messages.back(),
              "Nothing was matched: the throttle must be a number greater than 0 and at most 1.");
    // Throttle and voltage go back to usable values, because the sweep reads the same fields and
    // would otherwise have no motor at work.
    w.value_throttle->value(1);
    w.value_volts->value(22.2);

    // sweep: one point per velocity, plotted.
    w.value_sweep_from->value(0);
    w.value_sweep_to->value(10);
    w.value_sweep_count->value(3);
    press(w.window, "sweep");
    // Three velocities from 0 to 10 include both ends, so index 2 is the last one, 10. The size is
    // asserted first because that index is read next.
    ASSERT_EQ(w.last_sweep().size(), 3u);
    EXPECT_EQ(w.last_sweep()[2].velocity, 10);
    EXPECT_EQ(w.box_plot->figure().panels.size(), 3u);
    EXPECT_EQ(w.box_plot->figure().panels[1].curves.size(), 2u);  // current and Imax
}
