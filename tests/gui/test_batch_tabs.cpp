// The batch analysis and polar calculation tabs: their widgets, the job
// counter and the job list, the file choosers, saving and loading batches, and
// the execution with its progress line while every other control is inactive.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <FL/Fl.H>

#include "core/environment.h"
#include "core/propeller.h"
#include "fake_dialogs.h"
#include "gui/gui.h"
#include "test_support.h"
#include "widget_find.h"

namespace fs = std::filesystem;

namespace {

// --- helpers ---

void expect_geometry(Fl_Widget* w, int x, int y, int width, int height) {
    // A null widget ends this helper only; the caller goes on and has to test the pointer itself
    // before using it.
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->x(), x);
    EXPECT_EQ(w->y(), y);
    EXPECT_EQ(w->w(), width);
    EXPECT_EQ(w->h(), height);
}

// One expected widget. The label is also the trace text of its row, so a failure names the widget
// it belongs to.
struct widget_row {
    Fl_Widget* widget;
    Fl_Group* parent;
    int x, y, w, h;
    const char* label;
    const char* tooltip;  // nullptr: none
};

// Checks place, label, parent and tooltip row by row, and carries on after a bad row so that one
// run reports every widget that differs.
void expect_rows(const std::vector<widget_row>& rows) {
    for (const widget_row& r : rows) {
        SCOPED_TRACE(r.label);
        expect_geometry(r.widget, r.x, r.y, r.w, r.h);
        // The fatal check in expect_geometry does not leave this loop, so a widget that was not
        // found must be skipped before its label is read.
        if (r.widget == nullptr) continue;
        EXPECT_STREQ(r.widget->label(), r.label);
        EXPECT_EQ(r.widget->parent(), r.parent);
        if (r.tooltip == nullptr)
            EXPECT_EQ(r.widget->tooltip(), nullptr);
        else
            EXPECT_STREQ(r.widget->tooltip(), r.tooltip);
    }
}

// The title of a frame is drawn inside its top edge, so the position of the frame includes the
// room for its title.
void expect_framed(Fl_Group* g, Fl_Color colour) {
    EXPECT_EQ(g->box(), FL_THIN_UP_BOX);
    EXPECT_EQ(g->align(), FL_ALIGN_TOP | FL_ALIGN_INSIDE);
    EXPECT_EQ(g->color(), colour);
}

// Fields for whole numbers. FLTK's value() does not clamp to these bounds or round to the step,
// which is why later tests can put 7.9 or 1e12 into such a field.
void expect_count_field(Fl_Value_Input* v, double maximum) {
    EXPECT_EQ(v->minimum(), 0);
    EXPECT_EQ(v->maximum(), maximum);
    EXPECT_EQ(v->step(), 1);
}

// These are FLTK's own defaults for a value field: range 0 to 1, no rounding. The range does not
// restrict a value set by the program, so such a field can show 3500 rpm.
void expect_plain_field(Fl_Value_Input* v) {
    EXPECT_EQ(v->minimum(), 0);
    EXPECT_EQ(v->maximum(), 1);
    EXPECT_EQ(v->step(), 0);
}

// What the window looks like at one moment of a running batch.
struct snapshot {
    // A copy of the text, because the label changes while the batch goes on.
    std::string progress;
    // The tab set's own flag, whereas the flags below also take the parents into account: a widget
    // inside an inactive tab set counts as inactive.
    bool tabs_active;
    bool execute_active;
    bool counter_active;
    // Read from a field on a different tab, as a sample of the controls that do not belong to the
    // batch tab.
    bool other_tab_active;
    bool cancel_shown;
    bool cancel_active;
};

// Records a snapshot every time the toolkit processes events (the window does
// while a batch runs) for the object's lifetime, and hands each to `act`.
class run_watch {
public:
    // Registers the object's address with FLTK, so the object must stay where it is until the
    // destructor has run. The window and its widgets are not owned and have to outlive it.
    run_watch(gui& g, Fl_Group* tab, Fl_Box* progress, Fl_Counter* counter, Fl_Button* cancel,
              std::function<void(const snapshot&)> act = {})
        : g_(g), tab_(tab), progress_(progress), counter_(counter), cancel_(cancel), act_(act) {
        Fl::add_check(record, this);
    }
    // FLTK finds the entry by function and data together, so both must be the same as in
    // add_check. Without the removal FLTK would go on calling with the address of a destroyed
    // object.
    ~run_watch() { Fl::remove_check(record, this); }
    std::vector<snapshot> seen;

private:
    // FLTK takes a plain function and a data pointer, hence a static member that gets its object
    // back from `data`.
    static void record(void* data) {
        run_watch* w = static_cast<run_watch*>(data);
        const char* text = w->progress_->label();
        // The values follow the order of the members of `snapshot`. A label can be null, and a
        // std::string must not be built from null, so that case becomes an empty text.
        w->seen.push_back({text ? text : "", w->g_.tabs_main->active() != 0,
                           find_widget(w->tab_, "EXECUTE")->active_r() != 0,
                           w->counter_->active_r() != 0, w->g_.input_pe_name->active_r() != 0,
                           w->cancel_->visible() != 0, w->cancel_->active_r() != 0});
        // The snapshot is stored before `act` runs, so what `act` does to the window shows up in
        // the next one at the earliest. The reference points into `seen` and holds until another
        // snapshot is added.
        if (w->act_) w->act_(w->seen.back());
    }
    gui& g_;
    Fl_Group* tab_;
    Fl_Box* progress_;
    Fl_Counter* counter_;
    Fl_Button* cancel_;
    std::function<void(const snapshot&)> act_;
};

// The parts the two batch tabs share, so that one test covers both.
struct batch_tab {
    // Used as the trace text, so that a failure in a shared test tells which tab it was.
    const char* name;
    const char* kind;  // in messages
    Fl_Group* tab;
    Fl_Counter* counter;
    Fl_Value_Output* of;
    Fl_Input* first_input;  // the first text field
    const char* batch_dir;
    const char* pattern;
    // These functions read and move the batch itself and not the widgets, so a test can compare
    // what is stored with what is shown. They refer to the window's batch and are valid as long as
    // the window exists.
    std::function<int()> jobs;
    std::function<int()> nr_of_job;
    std::function<std::string()> first_text;  // the stored value of that field
    // Moves the batch's cursor to job n, counted from 1, and returns 0 if there is such a job;
    // first_texts relies on the other result to find the end.
    std::function<int(int)> goto_job;
    std::function<int()> rewind;
};

// The values must follow the order of the members of batch_tab. `b` is itself a reference, so the
// functions that capture it refer to the batch inside the window and stay valid after this
// function returns.
batch_tab ba_tab(gui& g) {
    batch_analysis& b = g.analysis_batch;
    return {"Batch Analysis",
            "batch-analysis file",
            g.group_ba,
            g.counter_ba_job,
            g.output_ba_jobs,
            g.input_ba_prop_file,
            "./batch_analysis/",
            "batch-analysis (*.ba)",
            [&b] { return b.jobs(); },
            [&b] { return b.nr_of_job(); },
            [&b] { return b.prop_file(); },
            [&b](int n) { return b.goto_job(n); },
            [&b] { return b.rewind(); }};
}

// The counterpart for polars: the first text field is the coordinates file here, where the
// analysis tab has the propeller file.
batch_tab pc_tab(gui& g) {
    batch_polar& b = g.polar_batch;
    return {"Polardata Calculation",
            "batch-polar file",
            g.group_pc,
            g.counter_pc_job,
            g.output_pc_jobs,
            g.input_pc_coordinates_file,
            "./batch_polar/",
            "batch-polar (*.bp)",
            [&b] { return b.jobs(); },
            [&b] { return b.nr_of_job(); },
            [&b] { return b.coordinates_file(); },
            [&b](int n) { return b.goto_job(n); },
            [&b] { return b.rewind(); }};
}

// Functions rather than finished structs, because each test makes a new window for each tab and
// the struct has to point into that window.
const std::vector<batch_tab (*)(gui&)> both_tabs = {ba_tab, pc_tab};

// Appends a job whose first field holds `text` through the tab.
void add_job(batch_tab& t, const std::string& text) {
    // The other shown fields go into the new job too. Afterwards the tab shows job 1 again, so the
    // text typed here is gone from the field.
    t.first_input->value(text.c_str());
    press(t.tab, "add as new job");
}

// Walks the jobs until goto_job reports that there is none: with two jobs, n = 1 and 2 succeed and
// n = 3 ends the loop. This moves the batch's cursor and leaves it on job 1, while the widgets are
// not refreshed.
std::vector<std::string> first_texts(const batch_tab& t) {
    std::vector<std::string> texts;
    for (int n = 1; t.goto_job(n) == 0; ++n) texts.push_back(t.first_text());
    t.rewind();
    return texts;
}

void show_job(const batch_tab& t, int n) {
    // Setting a value from code does not run an FLTK widget's callback, so it is called by hand,
    // as a click on the counter would do.
    t.counter->value(n);
    t.counter->do_callback();
}

// --- widgets ---

TEST(BatchAnalysisTab, Widgets) {
    scratch_dir dir;
    fake_dialogs fake;
    gui g(fake.seam());
    Fl_Group* tab = g.group_ba;
    Fl_Group* batch = g.group_ba_batch;
    Fl_Group* jobs = g.group_ba_jobs;
    // Buttons are searched for within this tab, since labels such as "set" and "EXECUTE" occur on
    // other tabs as well.
    expect_rows({
        {batch, tab, 290, 35, 300, 450, "batch", nullptr},
        {jobs, batch, 300, 60, 280, 355, "batch jobs", nullptr},
        {g.counter_ba_job, jobs, 380, 85, 70, 25, "job:", nullptr},
        {g.output_ba_jobs, jobs, 475, 85, 45, 25, "of:", nullptr},
        {find_widget(tab, "del"), jobs, 525, 85, 45, 25, "del", "delete current job"},
        {g.input_ba_prop_file, jobs, 425, 115, 145, 25, "prop-file:", nullptr},
        {g.input_ba_env_file, jobs, 425, 140, 145, 25, "env-file:", nullptr},
        {g.input_ba_save_to, jobs, 425, 165, 145, 25, "save to (*.csv):", nullptr},
        {find_widget(tab, "sel prop"), jobs, 310, 195, 85, 25, "sel prop",
         "choose wich propeller (*.prop) to use"},
        {find_widget(tab, "sel env"), jobs, 395, 195, 85, 25, "sel env",
         "choose wich environment (*.env) to use for density and viscosity"},
        {find_widget(tab, "save to"), jobs, 480, 195, 90, 25, "save to",
         "choose where to save the calculated data (*.csv)"},
        {g.value_ba_rpm_from, jobs, 425, 225, 145, 25, "rpm from:", nullptr},
        {g.value_ba_rpm_steps, jobs, 425, 250, 145, 25, "rpm steps:", nullptr},
        {g.value_ba_rpm_to, jobs, 425, 275, 145, 25, "rpm to:", nullptr},
        {g.value_ba_velocity_from, jobs, 425, 300, 145, 25, "velocity from:", nullptr},
        {g.value_ba_velocity_steps, jobs, 425, 325, 145, 25, "velocity steps:", nullptr},
        {g.value_ba_velocity_to, jobs, 425, 350, 145, 25, "velocity to:", nullptr},
        {find_widget(tab, "set"), jobs, 310, 380, 130, 25, "set",
         "set shown values to current job"},
        {find_widget(tab, "add as new job"), jobs, 440, 380, 130, 25, "add as new job",
         "add shown values as a new job"},
        {find_widget(tab, "save batch"), batch, 300, 420, 140, 25, "save batch",
         "save the analysis-batch (*.ba)"},
        {find_widget(tab, "load batch"), batch, 440, 420, 140, 25, "load batch",
         "load a analysis-batch (*.ba)"},
        {find_widget(tab, "EXECUTE"), batch, 300, 450, 280, 25, "EXECUTE",
         "start calculating the jobs"},
    });
    expect_framed(batch, 50);
    expect_framed(jobs, 51);
    EXPECT_EQ(g.counter_ba_job->type(), FL_SIMPLE_COUNTER);
    EXPECT_EQ(g.counter_ba_job->align(), FL_ALIGN_LEFT);
    EXPECT_EQ(g.counter_ba_job->minimum(), 1);
    EXPECT_EQ(g.counter_ba_job->step(), 1);
    expect_count_field(g.value_ba_rpm_steps, 9999);
    expect_count_field(g.value_ba_velocity_steps, 9999);
    for (Fl_Value_Input* v :
         {g.value_ba_rpm_from, g.value_ba_rpm_to, g.value_ba_velocity_from, g.value_ba_velocity_to})
        expect_plain_field(v);
    // The progress line lies on the tab, outside the frame "batch", and is
    // empty while nothing runs; "cancel" stands above it, over the tab set,
    // and is hidden while nothing runs.
    EXPECT_EQ(g.box_ba_progress->parent(), tab);
    // Before the first run the label may be null or empty, and both count as an empty line.
    EXPECT_STREQ(g.box_ba_progress->label() ? g.box_ba_progress->label() : "", "");
    // The parent is the main window and not the tab: an FLTK widget inside an inactive group gets
    // no events, so a "cancel" on the tab would be dead during a run, when the tab set is
    // inactive.
    expect_rows({{g.button_ba_cancel, g.window_main, 600, 420, 80, 25, "cancel",
                  "stop the batch after the point in progress"}});
    EXPECT_FALSE(g.button_ba_cancel->visible());
}

TEST(PolarCalculationTab, Widgets) {
    scratch_dir dir;
    fake_dialogs fake;
    gui g(fake.seam());
    Fl_Group* tab = g.group_pc;
    Fl_Group* batch = g.group_pc_batch;
    Fl_Group* jobs = g.group_pc_jobs;
    // Same layout as the analysis tab, with a taller frame for the additional fields. Rows that
    // follow each other are 25 apart, so inserting a field moves everything below it.
    expect_rows({
        {batch, tab, 290, 35, 300, 545, "batch", nullptr},
        {jobs, batch, 300, 60, 280, 455, "batch jobs", nullptr},
        {g.counter_pc_job, jobs, 380, 85, 70, 25, "job:", nullptr},
        {g.output_pc_jobs, jobs, 475, 85, 45, 25, "of:", nullptr},
        {find_widget(tab, "del"), jobs, 525, 85, 45, 25, "del", "delete current job"},
        {g.input_pc_coordinates_file, jobs, 425, 115, 145, 25, "coordinates-file:", nullptr},
        {g.input_pc_save_to, jobs, 425, 140, 145, 25, "save to (*.pol):", nullptr},
        {find_widget(tab, "select coordinates"), jobs, 310, 170, 130, 25, "select coordinates",
         "choose wich coordinates (*.dat) to use"},
        {find_widget(tab, "save to"), jobs, 440, 170, 130, 25, "save to",
         "choose where to save the calculated data (*.pol)"},
        {g.value_pc_panels, jobs, 425, 200, 145, 25, "panels:", nullptr},
        {g.value_pc_le_te, jobs, 425, 225, 145, 25, "LE/TE ratio:", nullptr},
        {g.value_pc_ncrit, jobs, 425, 250, 145, 25, "Ncrit:", nullptr},
        {g.value_pc_iterations, jobs, 425, 275, 145, 25, "iterations:", nullptr},
        {g.value_pc_rnr_from, jobs, 425, 300, 145, 25, "reynoldsnr from:", nullptr},
        {g.value_pc_rnr_steps, jobs, 425, 325, 145, 25, "reynoldsnr steps:", nullptr},
        {g.value_pc_rnr_to, jobs, 425, 350, 145, 25, "reynoldsnr to:", nullptr},
        {g.value_pc_aoa_from, jobs, 425, 375, 145, 25, "angle from:", nullptr},
        {g.value_pc_aoa_to_pos, jobs, 425, 400, 145, 25, "angle to: +", nullptr},
        {g.value_pc_aoa_to_neg, jobs, 425, 425, 145, 25, "angle to: -", nullptr},
        {g.value_pc_aoa_inc, jobs, 425, 450, 145, 25, "angle increase:", nullptr},
        {find_widget(tab, "set"), jobs, 310, 480, 130, 25, "set",
         "set shown values to current job"},
        {find_widget(tab, "add as new job"), jobs, 440, 480, 130, 25, "add as new job",
         "add shown values as a new job"},
        {find_widget(tab, "save batch"), batch, 300, 520, 140, 25, "save batch",
         "save the polar-batch (*.pb)"},
        {find_widget(tab, "load batch"), batch, 440, 520, 140, 25, "load batch",
         "load a polar-batch (*.pb)"},
        {find_widget(tab, "EXECUTE"), batch, 300, 550, 280, 25, "EXECUTE",
         "start calculating the jobs"},
    });
    expect_framed(batch, 50);
    expect_framed(jobs, 51);
    EXPECT_EQ(g.counter_pc_job->type(), FL_SIMPLE_COUNTER);
    EXPECT_EQ(g.counter_pc_job->align(), FL_ALIGN_LEFT);
    expect_count_field(g.value_pc_panels, 999);
    expect_count_field(g.value_pc_iterations, 9999);
    expect_count_field(g.value_pc_rnr_steps, 9999);
    for (Fl_Value_Input* v :
         {g.value_pc_le_te, g.value_pc_ncrit, g.value_pc_rnr_from, g.value_pc_rnr_to,
          g.value_pc_aoa_from, g.value_pc_aoa_to_pos, g.value_pc_aoa_to_neg, g.value_pc_aoa_inc})
        expect_plain_field(v);
    EXPECT_EQ(g.box_pc_progress->parent(), tab);
    // As on the analysis tab, "cancel" belongs to the main window so that it still works while the
    // tab set is inactive.
    expect_rows({{g.button_pc_cancel, g.window_main, 600, 520, 80, 25, "cancel",
                  "stop the batch; XFOIL runs in progress are stopped"}});
    EXPECT_FALSE(g.button_pc_cancel->visible());
}

// --- start-up and the shown job ---

TEST(BatchAnalysisTab, StartShowsTheDefaultJob) {
    scratch_dir dir;
    fake_dialogs fake;
    gui g(fake.seam());
    EXPECT_EQ(g.counter_ba_job->value(), 1);
    EXPECT_EQ(g.counter_ba_job->maximum(), 1);
    EXPECT_EQ(g.output_ba_jobs->value(), 1);
    EXPECT_STREQ(g.input_ba_prop_file->value(), "not set");
    EXPECT_STREQ(g.input_ba_env_file->value(), "not set");
    EXPECT_STREQ(g.input_ba_save_to->value(), "not set");
    // The start values describe a grid of 7 rotation speeds by 11 velocities, which makes 77
    // points.
    EXPECT_EQ(g.value_ba_rpm_from->value(), 500);
    EXPECT_EQ(g.value_ba_rpm_steps->value(), 7);
    EXPECT_EQ(g.value_ba_rpm_to->value(), 3500);
    EXPECT_EQ(g.value_ba_velocity_from->value(), 0.1);
    EXPECT_EQ(g.value_ba_velocity_steps->value(), 11);
    EXPECT_EQ(g.value_ba_velocity_to->value(), 10.1);
    // The value and the text shown for it are separate in FLTK; this looks at the text, which must
    // be 10.1 without stray digits.
    EXPECT_STREQ(g.value_ba_velocity_to->input.value(), "10.1");
}

TEST(PolarCalculationTab, StartShowsTheDefaultJob) {
    scratch_dir dir;
    fake_dialogs fake;
    gui g(fake.seam());
    EXPECT_EQ(g.counter_pc_job->value(), 1);
    EXPECT_EQ(g.counter_pc_job->maximum(), 1);
    EXPECT_EQ(g.output_pc_jobs->value(), 1);
    EXPECT_STREQ(g.input_pc_coordinates_file->value(), "not set");
    EXPECT_STREQ(g.input_pc_save_to->value(), "not set");
    // The two arrays are matched by index, so their order has to agree; the index is printed when
    // a value differs.
    Fl_Value_Input* fields[] = {g.value_pc_panels,     g.value_pc_le_te,    g.value_pc_ncrit,
                                g.value_pc_iterations, g.value_pc_rnr_from, g.value_pc_rnr_steps,
                                g.value_pc_rnr_to,     g.value_pc_aoa_from, g.value_pc_aoa_to_pos,
                                g.value_pc_aoa_to_neg, g.value_pc_aoa_inc};
    const double values[] = {100, 1, 9, 100, 1000, 11, 101000, 0, 25, 15, 1};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(fields[i]->value(), values[i]) << i;
    // The text is checked as well as the number, since a large value could be shown in another
    // notation, such as 1.01e+05.
    EXPECT_STREQ(g.value_pc_rnr_to->input.value(), "101000");
}

// --- the job list, on both tabs ---

TEST(BatchTabs, DelWithOneJobChangesNothing) {
    for (auto make : both_tabs) {
        scratch_dir dir;
        fake_dialogs fake;
        gui g(fake.seam());
        batch_tab t = make(g);
        SCOPED_TRACE(t.name);
        // Text that is typed but not set tells whether the tab was refreshed: a refresh would
        // bring back "not set".
        t.first_input->value("typed");
        press(t.tab, "del");
        EXPECT_EQ(t.jobs(), 1);
        EXPECT_STREQ(t.first_input->value(), "typed");  // no refresh
        EXPECT_EQ(t.first_text(), "not set");
    }
}

TEST(BatchTabs, AddCounterAndDelete) {
    for (auto make : both_tabs) {
        scratch_dir dir;
        fake_dialogs fake;
        gui g(fake.seam());
        batch_tab t = make(g);
        SCOPED_TRACE(t.name);

        // The start job is job 1, so the job added here is job 2.
        add_job(t, "second");
        // The tab shows job 1 of 2; the new job carries the shown value.
        EXPECT_EQ(t.counter->value(), 1);
        EXPECT_EQ(t.counter->maximum(), 2);
        EXPECT_EQ(t.of->value(), 2);
        EXPECT_STREQ(t.first_input->value(), "not set");
        add_job(t, "third");
        add_job(t, "fourth");
        EXPECT_EQ(first_texts(t),
                  (std::vector<std::string>{"not set", "second", "third", "fourth"}));

        // Moving the counter moves the batch's cursor too, which decides the job that "del"
        // removes.
        show_job(t, 3);
        EXPECT_EQ(t.nr_of_job(), 3);
        EXPECT_STREQ(t.first_input->value(), "third");
        EXPECT_EQ(t.counter->value(), 3);

        // Job 3, "third", is removed and "fourth" moves up to its number. The tab goes back to job
        // 1 and not to a neighbour of the deleted job, and the counter's maximum drops from 4 to
        // 3.
        press(t.tab, "del");
        EXPECT_EQ(first_texts(t), (std::vector<std::string>{"not set", "second", "fourth"}));
        EXPECT_EQ(t.nr_of_job(), 1);
        EXPECT_EQ(t.counter->value(), 1);
        EXPECT_EQ(t.counter->maximum(), 3);
        EXPECT_EQ(t.of->value(), 3);
        EXPECT_STREQ(t.first_input->value(), "not set");
    }
}

TEST(BatchTabs, SaveBatchThenSetActsOnTheFirstJob) {
    for (auto make : both_tabs) {
        scratch_dir dir;
        fake_dialogs fake;
        gui g(fake.seam());
        batch_tab t = make(g);
        SCOPED_TRACE(t.name);
        add_job(t, "second");
        add_job(t, "third");
        // Showing job 3 puts the cursor there; saving then moves the cursor to job 1 while the
        // widgets stay as they are. The rest of the test depends on this difference.
        show_job(t, 3);
        fake.answer("b.batch");
        press(t.tab, "save batch");
        ASSERT_EQ(fake.requests.size(), 1u);
        EXPECT_EQ(fake.requests[0].start_dir, t.batch_dir);
        EXPECT_EQ(fake.requests[0].pattern, t.pattern);
        EXPECT_EQ(fake.requests[0].type, dialogs::create);
        EXPECT_TRUE(file_exists("b.batch"));
        EXPECT_TRUE(fake.messages.empty());
        // No refresh: job 3 is still shown while the cursor is on job 1.
        EXPECT_EQ(t.counter->value(), 3);
        EXPECT_STREQ(t.first_input->value(), "third");
        t.first_input->value("edited");
        press(t.tab, "set");
        // "set" writes to the job under the cursor and not to the number in the counter, so the
        // text typed over "third" ends up in job 1 and job 3 keeps its own.
        EXPECT_EQ(first_texts(t), (std::vector<std::string>{"edited", "second", "third"}));
    }
}

TEST(BatchTabs, SaveAndLoadFailuresAreReported) {
    for (auto make : both_tabs) {
        scratch_dir dir;
        fake_dialogs fake;
        gui g(fake.seam());
        batch_tab t = make(g);
        SCOPED_TRACE(t.name);

        // No answer is queued, so the chooser returns an empty name, which counts as a cancel.
        press(t.tab, "save batch");  // cancelled: nothing written, nothing said
        EXPECT_TRUE(fake.messages.empty());

        // The directory does not exist, so the file cannot be created; the message repeats the
        // name just as the chooser gave it.
        fake.answer("missing/b.batch");
        press(t.tab, "save batch");
        ASSERT_EQ(fake.messages.size(), 1u);
        EXPECT_EQ(fake.messages[0], failure_text(failure::save, t.kind, "missing/b.batch"));

        // A second job and a typed text are put in place before the failing load: the job must
        // survive it and the text must not.
        add_job(t, "second");
        t.first_input->value("typed");
        fake.answer("missing.batch");
        press(t.tab, "load batch");
        // Messages accumulate, so the failed load is the second entry.
        ASSERT_EQ(fake.messages.size(), 2u);
        EXPECT_EQ(fake.messages[1], failure_text(failure::load, t.kind, "missing.batch"));
        // The batch is kept and the tab refreshed from it.
        EXPECT_EQ(t.jobs(), 2);
        EXPECT_STREQ(t.first_input->value(), "not set");
    }
}

TEST(BatchTabs, LoadRefreshesAlsoWhenCancelled) {
    for (auto make : both_tabs) {
        scratch_dir dir;
        fake_dialogs fake;
        gui g(fake.seam());
        batch_tab t = make(g);
        SCOPED_TRACE(t.name);
        // Typed text that is not stored shows the refresh. Loading refreshes even after a cancel,
        // whereas "save batch" and a "del" that removes nothing leave the fields alone.
        t.first_input->value("typed");
        press(t.tab, "load batch");
        ASSERT_EQ(fake.requests.size(), 1u);
        EXPECT_EQ(fake.requests[0].start_dir, t.batch_dir);
        EXPECT_EQ(fake.requests[0].pattern, t.pattern);
        EXPECT_EQ(fake.requests[0].type, dialogs::single);
        EXPECT_STREQ(t.first_input->value(), "not set");
        EXPECT_TRUE(fake.messages.empty());
    }
}

TEST(BatchTabs, LoadShowsJobOneOfTheLoadedBatch) {
    for (auto make : both_tabs) {
        scratch_dir dir;
        fake_dialogs fake;
        gui g(fake.seam());
        batch_tab t = make(g);
        SCOPED_TRACE(t.name);
        add_job(t, "second");
        add_job(t, "third");
        fake.answer("three.batch");
        press(t.tab, "save batch");

        // A second window has a batch of its own with one default job, so three jobs can come from
        // nowhere but the file. Both windows share one set of dialogs, and the first answer is
        // used up by the save.
        gui other(fake.seam());
        batch_tab u = make(other);
        show_job(u, 1);
        fake.answer("three.batch");
        press(u.tab, "load batch");
        EXPECT_EQ(u.jobs(), 3);
        EXPECT_EQ(u.counter->value(), 1);
        EXPECT_EQ(u.counter->maximum(), 3);
        EXPECT_EQ(u.of->value(), 3);
        EXPECT_STREQ(u.first_input->value(), "not set");
        // Job 1 looks like the default job, so job 3 is shown as well to prove that the contents
        // were read and not just the number of jobs.
        show_job(u, 3);
        EXPECT_STREQ(u.first_input->value(), "third");
    }
}

TEST(BatchTabs, LoadOfAFileWithoutJobsLeavesOneDefaultJob) {
    // Zero, a negative number, a word and an empty file: none of them yields a job, yet each
    // counts as a load that worked, without a message.
    for (const char* content : {"0\n", "-3\n", "none\n", ""}) {
        for (auto make : both_tabs) {
            scratch_dir dir;
            fake_dialogs fake;
            gui g(fake.seam());
            batch_tab t = make(g);
            SCOPED_TRACE(std::string(t.name) + " file: " + content);
            // Without this second job, a load that left the old batch in place would look the same
            // as one that replaced it by a default job.
            add_job(t, "second");
            write_file("empty.batch", content);
            fake.answer("empty.batch");
            press(t.tab, "load batch");
            EXPECT_EQ(t.jobs(), 1);
            EXPECT_EQ(t.first_text(), "not set");
            EXPECT_EQ(t.counter->value(), 1);
            EXPECT_EQ(t.counter->maximum(), 1);
            EXPECT_EQ(t.of->value(), 1);
            EXPECT_TRUE(fake.messages.empty());
        }
    }
}

// --- the file choosers that store a name into the job ---

struct chooser_case {
    // Tells the two "save to" buttons apart, since both tabs have one with the same label.
    bool polar_tab;
    const char* button;
    const char* start_dir;
    const char* pattern;
    dialogs::chooser_type type;
    const char* title;
    // Reads the name from the batch and not from the widget. It takes the window as an argument
    // because each case makes a new one after this table is built.
    std::function<std::string(gui&)> stored;
};

// Names of files to be read are asked for with the type `single`, names of files to be written
// with `create`.
const std::vector<chooser_case> chooser_cases = {
    {false, "sel prop", "./propellers/", "propeller (*.prop)", dialogs::single, "load *.prop",
     [](gui& g) { return g.analysis_batch.prop_file(); }},
    {false, "sel env", "./environments/", "environment (*.env)", dialogs::single, "load *.env",
     [](gui& g) { return g.analysis_batch.env_file(); }},
    {false, "save to", "./userdata/", "results (*.csv)", dialogs::create, "save *.csv",
     [](gui& g) { return g.analysis_batch.save_to(); }},
    {true, "select coordinates", "./airfoils/coordinates/", "coordinates (*.dat)", dialogs::single,
     "load *.dat", [](gui& g) { return g.polar_batch.coordinates_file(); }},
    {true, "save to", "./polars/", "polardata (*.pol)", dialogs::create, "save *.pol",
     [](gui& g) { return g.polar_batch.save_to(); }},
};

TEST(BatchTabs, ChoosersStoreTheNameAtOnceAndRefresh) {
    for (const chooser_case& c : chooser_cases) {
        SCOPED_TRACE(c.button);
        scratch_dir dir;
        fake_dialogs fake;
        gui g(fake.seam());
        batch_tab t = c.polar_tab ? pc_tab(g) : ba_tab(g);
        // A number field that the chooser has nothing to do with: when it returns to its stored
        // value, the whole tab was refreshed and not just the file name.
        Fl_Value_Input* typed = c.polar_tab ? g.value_pc_ncrit : g.value_ba_rpm_from;
        const double stored_value = typed->value();

        // Cancelled: nothing stored, but the refresh drops what was typed.
        typed->value(1234);
        press(t.tab, c.button);
        ASSERT_EQ(fake.requests.size(), 1u);
        EXPECT_EQ(fake.requests[0].start_dir, c.start_dir);
        EXPECT_EQ(fake.requests[0].pattern, c.pattern);
        EXPECT_EQ(fake.requests[0].type, c.type);
        EXPECT_EQ(fake.requests[0].title, c.title);
        // A cancel must not store the empty name over the old one.
        EXPECT_EQ(c.stored(g), "not set");
        EXPECT_EQ(typed->value(), stored_value);

        typed->value(1234);
        // The name has blanks and an extension that fits none of the patterns, and it is stored
        // unchanged; there is no check that the file exists.
        fake.answer("dir with blanks/my file.x");
        press(t.tab, c.button);
        EXPECT_EQ(c.stored(g), "dir with blanks/my file.x");
        EXPECT_EQ(typed->value(), stored_value);
        EXPECT_FALSE(file_exists("dir with blanks/my file.x"));  // nothing written yet
        EXPECT_TRUE(fake.messages.empty());
    }
}

TEST(BatchAnalysisTab, SelPropAfterSaveBatchStoresIntoJobOneAndShowsIt) {
    scratch_dir dir;
    fake_dialogs fake;
    gui g(fake.seam());
    batch_tab t = ba_tab(g);
    add_job(t, "second");
    add_job(t, "third");
    // After the save the tab still shows job 3 while the cursor is on job 1. The chooser stores at
    // the cursor, and its refresh then makes the tab show job 1 again.
    show_job(t, 3);
    fake.answer("b.ba");
    press(t.tab, "save batch");
    fake.answer("p.prop");
    press(t.tab, "sel prop");
    EXPECT_EQ(first_texts(t), (std::vector<std::string>{"p.prop", "second", "third"}));
    EXPECT_EQ(g.counter_ba_job->value(), 1);
    EXPECT_STREQ(g.input_ba_prop_file->value(), "p.prop");
}

// --- set and add as new job with all fields ---

// Steps fields are stored truncated toward zero; values beyond int are held
// at its ends.
struct count_case {
    double shown;
    int stored;
};
// 7.9 becomes 7 and not 8, and -2.5 becomes -2 and not -3. The values of 1e12 in size lie outside
// the range of int, where a plain conversion is undefined in C++, so they have to be limited
// first.
const count_case count_cases[] = {{7.9, 7}, {-2.5, -2}, {0, 0}, {1e12, INT_MAX}, {-1e12, INT_MIN}};

TEST(BatchAnalysisTab, SetAndAddStoreEveryShownField) {
    for (const count_case& c : count_cases) {
        SCOPED_TRACE(c.shown);
        scratch_dir dir;
        fake_dialogs fake;
        gui g(fake.seam());
        // The leading blank has to survive: names are stored exactly as typed.
        g.input_ba_prop_file->value(" a b.prop");
        g.input_ba_env_file->value("e.env");
        g.input_ba_save_to->value("r.csv");
        // The fields for speeds are stored as floating point, so 1000.5 keeps its half while the
        // steps next to it are cut to whole numbers.
        g.value_ba_rpm_from->value(1000.5);
        g.value_ba_rpm_steps->value(c.shown);
        g.value_ba_rpm_to->value(2000);
        g.value_ba_velocity_from->value(-1);
        g.value_ba_velocity_steps->value(c.shown);
        g.value_ba_velocity_to->value(12.25);
        // "set" first: "add as new job" refreshes the fields from job 1.
        press(g.group_ba, "set");
        press(g.group_ba, "add as new job");
        // Job 1 was filled by "set" and job 2 by "add as new job"; checking both against the same
        // values catches a field that one of the two buttons leaves out.
        for (int n : {1, 2}) {
            batch_analysis& b = g.analysis_batch;
            ASSERT_EQ(b.goto_job(n), 0);
            EXPECT_EQ(b.prop_file(), " a b.prop");
            EXPECT_EQ(b.env_file(), "e.env");
            EXPECT_EQ(b.save_to(), "r.csv");
            EXPECT_EQ(b.rpm_from(), 1000.5);
            EXPECT_EQ(b.rpm_steps(), c.stored);
            EXPECT_EQ(b.rpm_to(), 2000);
            EXPECT_EQ(b.velocity_from(), -1);
            EXPECT_EQ(b.velocity_steps(), c.stored);
            EXPECT_EQ(b.velocity_to(), 12.25);
        }
    }
}

TEST(PolarCalculationTab, SetAndAddStoreEveryShownField) {
    for (const count_case& c : count_cases) {
        SCOPED_TRACE(c.shown);
        scratch_dir dir;
        fake_dialogs fake;
        gui g(fake.seam());
        g.input_pc_coordinates_file->value("c d.dat");
        g.input_pc_save_to->value("p.pol");
        // Panels, iterations and Reynolds number steps are whole numbers in the job and go through
        // the same conversion; the other numbers are stored without truncation.
        g.value_pc_panels->value(c.shown);
        g.value_pc_le_te->value(0.5);
        g.value_pc_ncrit->value(5);
        g.value_pc_iterations->value(c.shown);
        g.value_pc_rnr_from->value(2e5);
        g.value_pc_rnr_steps->value(c.shown);
        g.value_pc_rnr_to->value(1e6);
        g.value_pc_aoa_from->value(-2);
        g.value_pc_aoa_to_pos->value(12);
        g.value_pc_aoa_to_neg->value(8);
        g.value_pc_aoa_inc->value(0.5);
        // "set" first: "add as new job" refreshes the fields from job 1.
        press(g.group_pc, "set");
        press(g.group_pc, "add as new job");
        // As on the analysis tab, job 1 comes from "set" and job 2 from "add as new job".
        for (int n : {1, 2}) {
            batch_polar& b = g.polar_batch;
            ASSERT_EQ(b.goto_job(n), 0);
            EXPECT_EQ(b.coordinates_file(), "c d.dat");
            EXPECT_EQ(b.save_to(), "p.pol");
            EXPECT_EQ(b.panels(), c.stored);
            EXPECT_EQ(b.le_te(), 0.5);
            EXPECT_EQ(b.ncrit(), 5);
            EXPECT_EQ(b.iterations(), c.stored);
            EXPECT_EQ(b.rnr_from(), 2e5);
            EXPECT_EQ(b.rnr_steps(), c.stored);
            EXPECT_EQ(b.rnr_to(), 1e6);
            EXPECT_EQ(b.aoa_from(), -2);
            EXPECT_EQ(b.aoa_to_pos(), 12);
            EXPECT_EQ(b.aoa_to_neg(), 8);
            EXPECT_EQ(b.aoa_inc(), 0.5);
        }
    }
}

// --- execution ---

// Checks the snapshots of a run: every control but "cancel" inactive
// throughout, "cancel" shown, and active until it was pressed.
void expect_held(const std::vector<snapshot>& seen) {
    // With no snapshot the loop below would check nothing and pass, so an empty list is a failure.
    ASSERT_FALSE(seen.empty());
    bool cancelling = false;
    for (const snapshot& s : seen) {
        SCOPED_TRACE(s.progress);
        EXPECT_FALSE(s.tabs_active);
        EXPECT_FALSE(s.execute_active);
        EXPECT_FALSE(s.counter_active);
        EXPECT_FALSE(s.other_tab_active);
        EXPECT_TRUE(s.cancel_shown);
        // Stays true once the text has appeared. From that snapshot on "cancel" has to be
        // inactive, so the text and the button must change together and the button must not come
        // back during the run.
        cancelling = cancelling || s.progress.find(" - cancelling") != std::string::npos;
        EXPECT_EQ(s.cancel_active, !cancelling);
    }
}

// After a run: everything active again, "cancel" hidden, the line empty.
void expect_released(gui& g, Fl_Group* tab, Fl_Box* progress, Fl_Button* cancel) {
    EXPECT_TRUE(g.tabs_main->active());
    EXPECT_TRUE(find_widget(tab, "EXECUTE")->active_r());
    EXPECT_TRUE(g.input_pe_name->active_r());
    EXPECT_FALSE(cancel->visible());
    // After a run the label has to be an empty string; a null label, which is accepted before the
    // first run, fails here.
    EXPECT_STREQ(progress->label(), "");
}

// A two-station propeller "p.prop" and an environment "e.env".
void write_prop_and_env() {
    // The propeller is emptied first so that it has just the two stations added here. save returns
    // 0 on success, and a failed save ends this helper but not the test that called it.
    propeller p;
    p.clear();
    p.name("fixture");
    p.add_station(0.05, 0.02, 20, 0, 0, "none.af");
    p.add_station(0.1, 0.02, 15, 0, 0, "none.af");
    ASSERT_EQ(p.save("p.prop"), 0);
    ASSERT_EQ(environment().save("e.env"), 0);
}

// A clean run shows no message; a run with a failed job shows one, which
// lists the failed job only.
TEST(BatchAnalysisTab, ExecuteReportsFailuresInOneMessage) {
    for (bool failing : {false, true}) {
        SCOPED_TRACE(failing);
        scratch_dir dir;
        write_prop_and_env();
        fake_dialogs fake;
        gui g(fake.seam());
        // Takes out the start job as well, so the jobs added next are numbers 1 to 3, as the
        // message below names them.
        g.analysis_batch.clear();
        // 2 rotation speeds by 3 velocities give the six points; the next job has 1 by 2, which is
        // two.
        g.analysis_batch.add_job("p.prop", "e.env", "six.csv", 500, 2, 3500, 0.1, 3, 10.1);
        g.analysis_batch.add_job("p.prop", "e.env", "two.csv", 1000, 1, 1000, 1, 2, 2);
        if (failing)
            g.analysis_batch.add_job("missing.prop", "e.env", "none.csv", 1000, 1, 1000, 1, 2, 2);
        // Job 2 is shown before the run so that the return to job 1 afterwards is a visible
        // change.
        show_job(ba_tab(g), 2);
        press(g.group_ba, "EXECUTE");
        EXPECT_EQ(read_lines("six.csv").size(), 7u);  // heading and six points
        EXPECT_EQ(read_lines("two.csv").size(), 3u);
        if (failing) {
            ASSERT_EQ(fake.messages.size(), 1u);
            // Jobs 1 and 2 are not mentioned because they completed. The failed job did not stop
            // the batch, and its results file is written although it has no points.
            EXPECT_EQ(
                fake.messages[0],
                "The batch did not complete.\n\n"
                "job 3: failed, 0 of 2 points; results file \"none.csv\" written\n"
                "  the propeller file \"missing.prop\" could not be loaded: 2 points skipped\n");
        } else {
            EXPECT_TRUE(fake.messages.empty());
        }
        // Afterwards everything is active again and the tab shows job 1.
        expect_released(g, g.group_ba, g.box_ba_progress, g.button_ba_cancel);
        EXPECT_EQ(g.analysis_batch.nr_of_job(), 1);
        EXPECT_EQ(g.counter_ba_job->value(), 1);
        EXPECT_STREQ(g.input_ba_save_to->value(), "six.csv");
    }
}

// A long batch runs while the window draws and reports the point it is at;
// "cancel" stops it after the point in progress, the job writes the rows so
// far, the next job is not run, and one message says so. Closing the window
// instead cancels the same way and then closes it, without a message.
TEST(BatchAnalysisTab, CancelOrCloseDuringARun) {
    for (bool close : {false, true}) {
        SCOPED_TRACE(close ? "close" : "cancel");
        scratch_dir dir;
        write_prop_and_env();
        // Old contents for the second job's results file, so that a job that was not run can be
        // told from one that wrote something.
        write_file("two.csv", "old\n");
        fake_dialogs fake;
        gui g(fake.seam());
        // Needed in the closing case only: the window has to be shown first for its disappearance
        // to mean anything.
        if (close) g.window_main->show();
        g.analysis_batch.clear();
        // 1000 by 1000 steps are a million points, many enough for the request to arrive long
        // before the job is done.
        g.analysis_batch.add_job("p.prop", "e.env", "big.csv", 500, 1000, 3500, 0.1, 1000, 10.1);
        g.analysis_batch.add_job("p.prop", "e.env", "two.csv", 1000, 1, 1000, 1, 2, 2);
        // Events are processed many times during the run, so this limits the request to a single
        // one. It also proves after the run that the request was made at all.
        bool asked = false;
        std::vector<snapshot> seen;
        {
            // The inner block ends the recording before the window is checked. The snapshots are
            // copied out because they go away with the watcher.
            run_watch watch(g, g.group_ba, g.box_ba_progress, g.counter_ba_job, g.button_ba_cancel,
                            [&](const snapshot& s) {
                                // Waits until a point is reported, so the request comes in the
                                // middle of the job and not before its start.
                                if (asked || s.progress.find(" - point ") == std::string::npos)
                                    return;
                                asked = true;
                                // FLTK runs a window's callback when the user closes it, so this
                                // call stands for a click on the close button.
                                if (close)
                                    g.window_main->do_callback();
                                else
                                    g.button_ba_cancel->do_callback();
                            });
            // The press does not return until the batch has ended; the request is made from inside
            // it, through the events handled during the run.
            press(g.group_ba, "EXECUTE");
            seen = watch.seen;
        }
        ASSERT_TRUE(asked);
        expect_held(seen);
        // rfind with position 0 can match at the start only, so this tests for a prefix. Job 2
        // must not turn up in any snapshot.
        for (const snapshot& s : seen)
            EXPECT_EQ(s.progress.rfind("job 1 of 2", 0), 0u) << s.progress;
        // The heading line is taken off to get the number of points. It cannot be known
        // beforehand, so it is checked against the limits here and against the message below.
        const std::size_t rows = read_lines("big.csv").size() - 1;
        EXPECT_GT(rows, 0u);
        EXPECT_LT(rows, 1000000u);
        EXPECT_EQ(read_file("two.csv"), "old\n");
        expect_released(g, g.group_ba, g.box_ba_progress, g.button_ba_cancel);
        if (close) {
            EXPECT_TRUE(fake.messages.empty());
            EXPECT_FALSE(g.window_main->shown());
            // Closing gives no message, so the checks of the text apply to the cancelled run
            // alone.
            continue;
        }
        ASSERT_EQ(fake.messages.size(), 1u);
        EXPECT_EQ(fake.messages[0],
                  "The batch did not complete.\n\nThe batch was cancelled.\n"
                  "job 1: cancelled, " +
                      std::to_string(rows) +
                      " of 1000000 points; results file "
                      "\"big.csv\" written with what was computed before\n"
                      "job 2: not run; results file \"two.csv\" left as it was\n");
    }
}

// The polar tab shows the Reynolds number reached; "cancel" stops XFOIL runs
// in progress (here one that would never end), the job writes nothing and one
// message says so. A clean run writes every polar and shows no message.
TEST(PolarCalculationTab, ExecuteShowsProgressAndCancels) {
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancel" : "clean");
        scratch_dir dir;
        path_override path(install_xfoil_standin());  // XFOIL draws on the tests' display
        env_override hang("XFOIL_STANDIN_HANG", cancel ? "2000" : nullptr);
        // Angles 0 and 1 on the positive side and -1 on the negative side make three points for
        // each Reynolds number, which fits the range of the two jobs below.
        write_xfoil_fixture("polars_pos.tmp", {0, 1});
        write_xfoil_fixture("polars_neg.tmp", {-1});
        write_file("a.dat", "a\n1 0\n0 0\n1 0\n");
        // In the clean run this text has to be replaced; in the cancelled run it has to stay.
        write_file("first.pol", "old\n");

        fake_dialogs fake;
        gui g(fake.seam());
        // The batch is not cleared here, so this becomes job 2. The cursor is on job 1 afterwards,
        // and the setters that follow change the start job into the one that writes "first.pol".
        g.polar_batch.add_job("a.dat", "second.pol", 100, 1, 9, 100, 5000, 1, 5000, 0, 1, 1, 1);
        g.polar_batch.coordinates_file("a.dat");
        g.polar_batch.save_to("first.pol");
        g.polar_batch.rnr_from(1000);
        g.polar_batch.rnr_steps(3);
        g.polar_batch.rnr_to(3000);

        std::vector<snapshot> seen;
        {
            run_watch watch(g, g.group_pc, g.box_pc_progress, g.counter_pc_job, g.button_pc_cancel,
                            [&](const snapshot& s) {
                                // The whole text is compared, not a part of it. Once " -
                                // cancelling" is added it no longer matches, so the button is not
                                // pressed a second time.
                                if (cancel && s.progress == "job 1 of 2 - reynoldsnr 1 of 3")
                                    g.button_pc_cancel->do_callback();
                            });
            press(g.group_pc, "EXECUTE");
            seen = watch.seen;
        }
        expect_released(g, g.group_pc, g.box_pc_progress, g.button_pc_cancel);
        EXPECT_EQ(g.counter_pc_job->value(), 1);
        EXPECT_STREQ(g.input_pc_save_to->value(), "first.pol");
        if (!cancel) {
            EXPECT_TRUE(fake.messages.empty());
            // 3 Reynolds numbers by 3 angles are 9 lines, with no heading to add; the second job
            // has 1 by 3, which is 3 lines.
            EXPECT_EQ(read_lines("first.pol").size(),
                      9u);  // three Reynolds numbers of three angles
            EXPECT_EQ(read_lines("second.pol").size(), 3u);
            continue;
        }
        expect_held(seen);
        // One of the three Reynolds numbers was finished, yet nothing is written. This differs
        // from the analysis batch, which saves the rows it has when cancelled.
        EXPECT_EQ(read_file("first.pol"), "old\n");
        EXPECT_FALSE(file_exists("second.pol"));
        ASSERT_EQ(fake.messages.size(), 1u);
        // Both jobs are listed as cancelled, the second with nothing done, where the analysis
        // batch reports its second job as not run. The end of each line tells a file that existed
        // before from one that did not.
        EXPECT_EQ(fake.messages[0],
                  "The batch did not complete.\n\nThe batch was cancelled.\n"
                  "job 1: cancelled, 1 of 3 Reynolds numbers, 3 points; polar file \"first.pol\" "
                  "left as it was\n"
                  "job 2: cancelled, 0 of 1 Reynolds numbers, 0 points; polar file \"second.pol\" "
                  "not written\n");
        // The file holds one process number per line; each of these processes has to end, so a
        // cancelled batch leaves no hanging run behind.
        for (const std::string& pid : read_lines("hung.pids"))
            EXPECT_TRUE(process_ends(std::stoi(pid)));
    }
}

TEST(BatchAnalysisTab, ExecuteOfJobsWithoutPointsStillEndsActive) {
    scratch_dir dir;
    fake_dialogs fake;
    gui g(fake.seam());
    g.analysis_batch.save_to("empty.csv");
    // 0 rotation speeds by 11 velocities make no point. The results file is still written, with
    // its heading as the only line.
    g.analysis_batch.rpm_steps(0);
    press(g.group_ba, "EXECUTE");
    EXPECT_EQ(read_lines("empty.csv").size(), 1u);
    expect_released(g, g.group_ba, g.box_ba_progress, g.button_ba_cancel);
    // A grid without a point is a failed job, said once.
    ASSERT_EQ(fake.messages.size(), 1u);
    // Compares just the part of the message that gives the reason and prints the whole text if
    // that part is not in it.
    EXPECT_NE(fake.messages[0].find("the grid has no point"), std::string::npos)
        << fake.messages[0];
}

}  // namespace
