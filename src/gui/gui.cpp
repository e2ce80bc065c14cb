// Builds the main window: the tab set with its seven tabs, one build function
// per tab, then fills the tabs from the model; the program's icon.
#include "gui/gui.h"

#include <cmath>
#include <cstdio>
#include <string>

#include <FL/Fl_Pixmap.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/fl_draw.H>

#include "core/section.h"
#include "core/textio.h"
#include "core/version.h"
#include "gui/result_fields.h"

namespace {

// The program's icon: a two-bladed propeller, 32 x 32 pixels.
const char* const icon_xpm[] = {
    "32 32 5 1",
    ". c None",
    "b c #4a78c8",
    "d c #1f3f80",
    "h c #404040",
    "c c #c0c0c0",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    ".....................bbbbbbd....",
    "...................bbbbbbdddb...",
    "..................bbbbbbdddb....",
    "..................bbbbdddbb.....",
    ".................bbbbdddbbb.....",
    "..............hhhhbbddbbbb......",
    ".............hhhhhhddbbbb.......",
    "............hhhcchhhbbb.........",
    "............hhcccchhb...........",
    "...........bhhcccchh............",
    ".........bbbhhhcchhh............",
    ".......bbbbddhhhhhh.............",
    "......bbbbddbbhhhh..............",
    ".....bbbdddbbbb.................",
    ".....bbdddbbbb..................",
    "....bdddbbbbbb..................",
    "...bdddbbbbbb...................",
    "....dbbbbbb.....................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
};

// A value input for a count: dragged in whole steps and shown as a whole
// number, the value truncated toward zero. Typed text may hold a decimal
// point (the callbacks truncate it too): the toolkit takes a whole step to
// mean that only digits may be typed, and would drop the point of 7.9 to
// give 79.
class count_field : public Fl_Value_Input {
public:
    // Both calls are needed. step(1) makes a drag move in whole numbers, and setting the type of
    // the inner text field afterwards lets a decimal point be typed from the start, before
    // handle() has seen its first event.
    count_field(int x, int y, int w, int h, const char* label) : Fl_Value_Input(x, y, w, h, label) {
        step(1);
        input.type(FL_FLOAT_INPUT);
    }

    // Changes the shown text only; value() keeps its fraction, so code that reads the field has to
    // truncate for itself. Without trunc the "%.0f" would round: 7.9 shows as 7 here but would
    // show as 8. For -0.4, trunc gives -0 and the addition makes it 0. A value that is not finite
    // is printed as it stands.
    int format(char* buffer) override {
        const double v = value();
        // Room as in the toolkit's own format; + 0.0 turns -0 into 0.
        return std::snprintf(buffer, 128, "%.0f", std::isfinite(v) ? std::trunc(v) + 0.0 : v);
    }

    // Keys and pasted text go straight to the inner text field, because the toolkit's own handler
    // would first set that field to digits only, and the point would be lost before any later
    // correction. Other events take the toolkit's path, which does the dragging, and have the type
    // put back afterwards.
    int handle(int event) override {
        if (event == FL_KEYBOARD || event == FL_PASTE) {
            // The toolkit's handler copies when() to the inner field on each event. This branch
            // goes round that handler, so it has to do the copying itself, or a changed when()
            // would not reach typed input.
            input.when(when());
            input.type(FL_FLOAT_INPUT);
            return input.handle(event);
        }
        // The result is held back so that the type can be restored after the toolkit's handler has
        // run and before returning.
        const int result = Fl_Value_Input::handle(event);
        input.type(FL_FLOAT_INPUT);  // the toolkit set digits only
        return result;
    }
};

// A group with a thin raised frame and its label inside at the top.
Fl_Group* framed_group(int x, int y, int w, int h, const char* label, Fl_Color colour) {
    // Creating an Fl_Group also opens it: widgets created from here on become its children until
    // end() is called. The caller therefore has to call end() on the group it gets back. Children
    // are placed in window coordinates, not relative to the frame, so moving a frame means moving
    // its contents too.
    Fl_Group* g = new Fl_Group(x, y, w, h, label);
    g->box(FL_THIN_UP_BOX);
    g->align(FL_ALIGN_TOP | FL_ALIGN_INSIDE);
    // Frames that sit directly on a tab are given colour 50, and frames nested inside another
    // frame 51, so that the two levels can be told apart.
    g->color(colour);
    return g;
}

// The new button joins whichever group is open at the time of the call. The label and tip are kept
// as pointers, not copied, so they must outlive the button; string literals do. A null tip leaves
// the button without a tooltip.
Fl_Button* button(int x, int y, int w, int h, const char* label, const char* tip, Fl_Callback* cb) {
    Fl_Button* b = new Fl_Button(x, y, w, h, label);
    if (tip != nullptr) b->tooltip(tip);
    b->callback(cb);
    return b;
}

Fl_Value_Input* value_input(int x, int y, int w, int h, const char* label) {
    return new Fl_Value_Input(x, y, w, h, label);
}

Fl_Counter* simple_counter(int x, int y, int w, int h, const char* label, Fl_Callback* cb) {
    Fl_Counter* c = new Fl_Counter(x, y, w, h, label);
    // The simple type has one pair of arrows, without the second pair for large steps. The callers
    // set the limits.
    c->type(FL_SIMPLE_COUNTER);
    c->align(FL_ALIGN_LEFT);
    c->callback(cb);
    return c;
}

// A station chart over the radius, on the panel behind the charts; empty
// axes until the first analysis.
Fl_Plot_Box* chart(int x, int y, int w, int h, const char* label, station_quantity q) {
    // The figure is built from an empty result list, which gives the axes for the quantity q
    // without a curve. The background has to match the colour of the panel the chart is laid on.
    Fl_Plot_Box* c = new Fl_Plot_Box(x, y, w, h, label);
    c->background(FL_LIGHT2);
    c->figure(station_figure({}, q));
    return c;
}

Fl_Check_Button* check_button(int x, int y, int w, int h, const char* label, const char* tip) {
    Fl_Check_Button* b = new Fl_Check_Button(x, y, w, h, label);
    b->tooltip(tip);
    // The boxes made here share one callback, so a new model switch made with this function is
    // reported through gui::cb_model as well.
    b->callback(gui::cb_model);
    return b;
}

void legend_line(int y, const char* text) {
    Fl_Box* b = new Fl_Box(20, y, 220, 25, text);
    b->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
}

// A tab of the tab set; all but the first are hidden when created.
Fl_Group* tab_group(int h, const char* title, bool shown) {
    // The tabs take the 25 pixels above the group: Fl_Tabs draws them in the space its children
    // leave free at the edge. With h = 570 a tab ends at 595, the bottom of the tab set; with 555
    // it ends at 580. The group is returned open, and the caller has to end it.
    Fl_Group* g = new Fl_Group(0, 25, 890, h, title);
    if (!shown) g->hide();
    return g;
}

}  // namespace

// Builds and runs the program: this constructor returns once the main window is closed. The
// widgets must exist before refresh_all() writes to them, and the icon is set before show(), since
// changing it on a visible window depends on the platform. The loop watches the main window,
// because Fl::run() would go on for as long as any other window stayed open.
gui::gui(int argc, char** argv) : dlg(default_dialogs()), runs_(true) {
    prop.rewind();
    build_window();
    refresh_all();
    set_icon();
    window_main->show(argc, argv);
    // The run ends with the main window; plot and table windows close with it.
    while (window_main->shown()) Fl::wait();
}

// Prepares the same window in the same order, but with the caller's dialogs, and returns without
// showing it or entering an event loop. A caller can then work on the widgets directly.
gui::gui(const dialogs& seam) : dlg(seam) {
    prop.rewind();
    build_window();
    refresh_all();
    set_icon();
}

gui::~gui() {
    // The running program leaves its widgets to the end of the process; a
    // window that was never run (tests) is taken down with its owner.
    if (!runs_) {
        delete window_an_model;
        // An FLTK group deletes its children, so this one call also takes down the tabs and the
        // widgets created by the build functions. They must not be deleted separately.
        delete window_main;
    }
}

// Finds the gui object behind a widget, for callbacks that are handed just the widget. It climbs
// to the outermost parent, for example from a button through its frame, its tab and the tab set to
// the main window, and reads the pointer stored there. A window passed in directly is its own
// outermost parent.
gui* gui::owner(Fl_Widget* w) {
    while (w->parent() != nullptr) w = w->parent();
    // The cast is unchecked: the outermost window must carry a gui pointer as its user data, as
    // build_window() arranges for the main window.
    return static_cast<gui*>(w->user_data());
}

// The widget tree follows from the order of calls: each build function opens a tab inside the tab
// set, fills it and closes it again. A missing end() in one of them would nest the following tab
// inside it. The order of the build calls is also the order of the tabs on screen.
void gui::build_window() {
    window_main = new Fl_Window(892, 598, "TWIRLO - Twirlometrix");
    // owner() reads this pointer, so the window's user data must not be used for anything else.
    window_main->user_data(this);
    tabs_main = new Fl_Tabs(0, 0, 890, 595);
    build_pe_tab();
    build_ee_tab();
    build_an_tab();
    build_ba_tab();
    build_pc_tab();
    build_ag_tab();
    build_info_tab();
    // The tab set has to be closed before the cancel buttons are created. As its children they
    // would be treated as further tabs, and they would be inactive together with it during a
    // batch. As later children of the window they are drawn above the tab set.
    tabs_main->end();
    // Over the tab set, hidden until a batch runs: the tab set is inactive then.
    button_ba_cancel =
        button(600, 420, 80, 25, "cancel", "stop the batch after the point in progress", cb_cancel);
    button_ba_cancel->hide();
    button_pc_cancel = button(600, 520, 80, 25, "cancel",
                              "stop the batch; XFOIL runs in progress are stopped", cb_cancel1);
    button_pc_cancel->hide();
    window_main->end();
    // The callback is given without user data of its own, which would replace the gui pointer that
    // owner() depends on.
    window_main->callback(cb_window_main);
    // Both batches are rewound before the constructors call refresh_all(), whose job updates for
    // the two batch tabs come later.
    polar_batch.rewind();
    analysis_batch.rewind();
}

// Brings the widgets in line with the model, so it may run only after build_window(). The analysis
// charts need no step here, as chart() already gives them empty axes, and the info texts are
// loaded while their tab is built.
void gui::refresh_all() {
    pe_prop_values_upd();
    pe_sta_values_upd();
    pe_airfoil_upd();
    pe_blade_viewer_upd();
    ee_env_values_upd();
    ba_batch_job_upd();
    pc_batch_job_upd();
    ag_ctb_upd();
}

void gui::set_icon() {
    // The static images are converted once, on the first call, and serve any gui object created
    // later. The transparent pixels of the pixmap become fully transparent ones with grey as their
    // nominal colour.
    static Fl_Pixmap pixmap(icon_xpm);
    static Fl_RGB_Image image(&pixmap, FL_GRAY);
    window_main->icon(&image);
}

// --- propeller editor tab ---

void gui::build_pe_tab() {
    group_pe = tab_group(570, "Propeller Editor", true);

    group_pe_prop_values = framed_group(10, 35, 255, 190, "propeller values", 50);
    input_pe_name = new Fl_Input(105, 60, 150, 25, "name:");
    value_pe_blades = new count_field(105, 85, 150, 25, "blades:");
    // This range limits dragging. The toolkit does not clamp what value() is given, so code that
    // uses the number cannot take the range as proof that it lies between 1 and 99.
    value_pe_blades->range(1, 99);
    value_pe_diameter = value_input(105, 110, 150, 25, "diameter [m]:");
    button(20, 140, 235, 25, "set", "set the shown values to the propeller (doesn't save the prop)",
           cb_set);
    button(20, 165, 235, 25, "save", "save actual propeller to a propeller-file (*.prop)", cb_save);
    button(20, 190, 235, 25, "load", "load a propeller-file (*.prop)", cb_load);
    group_pe_prop_values->end();

    group_pe_sta_values = framed_group(275, 35, 605, 290, "station values", 50);
    counter_pe_station = simple_counter(330, 60, 70, 25, "station", cb_counter_pe_station);
    // Stations are numbered from 1 for the user, so code that uses the counter as an index from 0
    // has to subtract one.
    counter_pe_station->minimum(1);
    counter_pe_station->step(1);
    output_pe_stations = new Fl_Value_Output(425, 60, 45, 25, "of:");
    button(475, 60, 45, 25, "del", "delete this station (you can't delete last station)", cb_del);
    value_pe_radius = value_input(370, 90, 150, 25, "radius [m]:");
    value_pe_chord = value_input(370, 115, 150, 25, "chord [m]:");
    value_pe_angle = value_input(370, 140, 150, 25, "angle [deg]:");
    value_pe_offset_x = value_input(370, 165, 150, 25, "offset x [m]:");
    value_pe_offset_y = value_input(370, 190, 150, 25, "offset y [m]:");
    input_pe_af_filename = new Fl_Input(370, 215, 150, 20, "airfoil file:");
    button(285, 240, 235, 25, "select airfoil file",
           "choose an airfoil-file (*.af) to use at this station", cb_select);
    button(285, 265, 235, 25, "add as new station", "add shown values as a new station", cb_add);
    button(285, 290, 235, 25, "set",
           "set the shown values to the propeller (you can't change the radius)", cb_set1);

    // Opened while the station group is still open, so the airfoil frame becomes part of it. The
    // two end() calls below must come in this order, inner group first.
    group_pe_airfoil = framed_group(530, 60, 340, 255, "airfoil", 51);
    input_pe_af_name = new Fl_Input(645, 90, 215, 25, "name:");
    input_pe_selig_filename = new Fl_Input(645, 115, 215, 25, "coordinates file:");
    input_pe_polar_filename = new Fl_Input(645, 140, 215, 25, "polardata file:");
    button(540, 170, 160, 25, "select coordinates",
           "choose a coordinates-file (*.dat) to use at this station", cb_select1);
    button(700, 170, 160, 25, "select polardata",
           "choose a polardata-file (*.pol) to use at this station", cb_select2);
    button(540, 195, 160, 25, "save airfoil", "save shown values as airfoil-file (*.af)", cb_save1);
    button(700, 195, 160, 25, "load airfoil", "load a airfoil-file (*.af)", cb_load1);
    airfoil_box_pe = new Fl_Airfoil_Box(540, 225, 320, 80);
    airfoil_box_pe->border(10);
    group_pe_airfoil->end();
    group_pe_sta_values->end();

    group_pe_blade_viewer = framed_group(10, 335, 870, 250, nullptr, 50);
    propeller_box_pe = new Fl_Propeller_Box(95, 345, 700, 230);
    // In the free margin left of the blade view.
    button_pe_import =
        button(15, 345, 75, 25, "import...",
               "make a geometry table (r/R c/R beta, CSV, columns) the propeller", cb_import);
    // The viewer gets the address of the editor's own propeller, the object that the constructors
    // rewind, and not a separate copy.
    propeller_box_pe->set_prop(&prop);
    // If this frame is resized, the blade view takes up the change and the buttons beside it keep
    // their size. By default a group scales its children in proportion.
    group_pe_blade_viewer->resizable(propeller_box_pe);
    button(800, 345, 75, 25, "design…",
           "design a propeller of minimum induced loss for a thrust or a power", cb_design);
    button(800, 375, 75, 25, "reshape…",
           "scale the propeller to another diameter, or give it another pitch", cb_reshape);
    group_pe_blade_viewer->end();

    // Fills the gap under the propeller values: that frame ends at 35 + 190 = 225, this one runs
    // from 235 to 325, and the station values also end at 35 + 290 = 325. The blade viewer starts
    // at 335, so a change to one height affects the others.
    group_pe_export = framed_group(10, 235, 255, 90, "export", 50);
    button(20, 265, 235, 25, "DXF", "export propeller geometry to a DXF-file", cb_DXF);
    group_pe_export->end();

    group_pe->end();
}

// --- environment editor tab ---

void gui::build_ee_tab() {
    group_ee = tab_group(555, "Environment Editor", false);
    group_ee_env_values = framed_group(315, 35, 260, 165, "environment values", 50);
    // Labels of value inputs are drawn to the left of the field. With the fields at x = 445 and
    // the frame at 315, 130 pixels remain for the longest label.
    value_ee_velocity = value_input(445, 60, 120, 25, "velocity [m/s]:");
    value_ee_rpm = value_input(445, 85, 120, 25, "rpm [guess what]:");
    value_ee_density = value_input(445, 110, 120, 25, "density [kg/m^3]:");
    value_ee_viscosity = value_input(445, 135, 120, 25, "viscosity [N*s/m^2]:");
    button(325, 165, 80, 25, "set", "set the shown values to the environment", cb_set2);
    button(405, 165, 80, 25, "save", "save actual environment to an environment-file (*.env)",
           cb_save2);
    button(485, 165, 80, 25, "load", "load an environment-file (*.env)", cb_load2);
    group_ee_env_values->end();
    group_ee_atmosphere = framed_group(315, 210, 260, 90, "standard atmosphere", 50);
    value_ee_altitude = value_input(445, 235, 120, 25, "altitude [m]:");
    button(325, 265, 240, 25, "fill density and viscosity",
           "the International Standard Atmosphere's density and viscosity at this altitude "
           "(-5000 to 20000 m) into their fields; \"set\" applies them",
           cb_altitude);
    group_ee_atmosphere->end();
    group_ee->end();
}

// --- analysis tab ---

void gui::build_an_tab() {
    group_an = tab_group(555, "Analysis", false);
    group_an_results = framed_group(10, 35, 870, 545, "results", 50);
    button(20, 275, 220, 25, "analyse", nullptr, cb_analyse);

    // Above the panels, left and right of the group's title.
    box_an_point = new Fl_Box(135, 37, 340, 17);
    box_an_state = new Fl_Box(480, 37, 390, 17);
    for (Fl_Box* b : {box_an_point, box_an_state}) {
        b->labelsize(12);
        // Clipping cuts a long text at the edge of its box. Otherwise the point text, whose box
        // ends at 135 + 340 = 475, could run into the state text that starts at 480.
        b->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
    }
    // Replaces the left alignment from the loop, so that the state text ends at the right edge,
    // 480 + 390 = 870.
    box_an_state->align(FL_ALIGN_RIGHT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
    group_an_tot_res = framed_group(20, 55, 220, 210, "summed results", 51);
    output_an_thrust = new result_output(125, 80, 105, 25, "thrust [N]:");
    output_an_torque = new result_output(125, 105, 105, 25, "torque [N*m]:");
    output_an_power = new result_output(125, 130, 105, 25, "power [W]:");
    output_an_adv_ratio = new result_output(125, 155, 105, 25, "advance-ratio:");
    output_an_eff = new result_output(125, 180, 105, 25, "efficiency:");
    output_an_ct = new result_output(125, 205, 105, 25, "ct:");
    output_an_cp = new result_output(125, 230, 105, 25, "cp:");
    group_an_tot_res->end();

    group_an_sta_res = framed_group(250, 55, 620, 520, "< hub - station results - tip >", 51);
    // The panel must be created before the charts: siblings are drawn in the order of creation,
    // and a later panel would cover them. Its height is the sum of theirs, five of 85 and one of
    // 60, which makes 485, so a change to one chart's height has to be carried through to the
    // panel and the charts below.
    Fl_Box* panel = new Fl_Box(260, 80, 600, 485);
    panel->box(FL_THIN_DOWN_BOX);
    panel->color(FL_LIGHT2);
    chart_an_thrust = chart(260, 80, 600, 85, "thrust", station_quantity::thrust);
    chart_an_torque = chart(260, 165, 600, 85, "torque", station_quantity::torque);
    chart_an_rnr = chart(260, 250, 600, 85, "reynoldsnr", station_quantity::rnr);
    chart_an_aoa = chart(260, 335, 600, 85, "angle of attack", station_quantity::aoa);
    chart_an_cl = chart(260, 420, 600, 85, "cl", station_quantity::cl);
    chart_an_error = chart(260, 505, 600, 60, "error", station_quantity::error);
    // The error chart is left out, as the tip explains marks on the curves of solved values. In
    // the tip, a hexadecimal escape takes in any hexadecimal digits that follow it, so the space
    // after each mark must stay.
    for (Fl_Plot_Box* c :
         {chart_an_thrust, chart_an_torque, chart_an_rnr, chart_an_aoa, chart_an_cl})
        c->tooltip(
            "\xc3\x97 on the axis: failed station (no value)\n"
            "\xe2\x97\x8b on the axis: no load (tip or hub, loss factor 0)\n"
            "\xe2\x97\x87 on the curve: solved beyond the polar's table");
    group_an_sta_res->end();
    button(20, 305, 220, 25, "stations", "show the station results as a table", cb_stations);
    // In the strip above the summed results, beside the frame's title.
    button(20, 37, 110, 17, "motor…",
           "a motor on its battery driving this propeller: the rpm, thrust and current it gives",
           cb_motor)
        ->labelsize(12);

    group_an_model = framed_group(20, 335, 220, 110, "model", 51);
    check_an_robust = check_button(30, 357, 200, 20, "robust solver",
                                   "solve every station for its inflow angle; also at zero "
                                   "flight speed");
    check_an_tip_loss = check_button(30, 377, 200, 20, "tip and hub loss",
                                     "Prandtl's tip and hub loss factor in the momentum terms");
    check_an_extend_polar = check_button(30, 397, 200, 20, "extended polar",
                                         "continue the polars beyond their angles of attack and "
                                         "Reynolds numbers");
    output_an_extended = new Fl_Value_Output(165, 417, 65, 22, "extended stations:");
    output_an_extended->tooltip("stations of the last analysis beyond their polar's table");
    // In the group's top line, right of its label.
    button_an_more = button(172, 338, 62, 17, "more...",
                            "rotational stall delay and blade-angle offset", cb_more_model);
    button_an_more->labelsize(12);
    group_an_model->end();

    // The model frame is closed by now, so these lines belong to the results frame. They fill its
    // left column from 450 to 575, below the model frame that ends at 445.
    legend_line(450, "error:");
    legend_line(475, "1: Reynoldsnumber out of range");
    legend_line(500, "2: Angle of attack out of range");
    legend_line(525, "3: too many iterations at station");
    legend_line(550, "4: polar-file not loaded/found");
    group_an_results->end();
    group_an->end();
}

// --- batch analysis tab ---

namespace {

// A value input for a count up to `maximum`.
Fl_Value_Input* count_input(int x, int y, const char* label, double maximum) {
    // A maximum has to be given: the toolkit's default range is 0 to 1, and as this field has a
    // step it can be dragged, so a drag would stop at 1. The minimum stays at 0.
    Fl_Value_Input* v = new count_field(x, y, 145, 25, label);
    v->maximum(maximum);
    return v;
}

// The job counter of a batch tab: 1 to 999, starting at 1.
Fl_Counter* job_counter(Fl_Callback* cb) {
    Fl_Counter* c = simple_counter(380, 85, 70, 25, "job:", cb);
    c->minimum(1);
    c->maximum(999);
    c->step(1);
    // Setting the value in code does not run the callback, so no job callback is triggered while
    // the tab is still being built.
    c->value(1);
    return c;
}

// What both batch tabs show alike. The head of the "batch jobs" group: the
// job counter, the number of jobs and "del".
void batch_jobs_head(Fl_Callback* counter_cb, Fl_Callback* del_cb, Fl_Counter*& counter,
                     Fl_Value_Output*& jobs) {
    // The counter and the output are handed back through the reference parameters, which lets each
    // batch tab store them in its own members. The group for the jobs has to be open when this is
    // called, since the widgets join the current group.
    counter = job_counter(counter_cb);
    jobs = new Fl_Value_Output(475, 85, 45, 25, "of:");
    button(525, 85, 45, 25, "del", "delete current job", del_cb);
}

// The foot of the "batch jobs" group at y: "set" and "add as new job".
void batch_jobs_foot(int y, Fl_Callback* set_cb, Fl_Callback* add_cb) {
    button(310, y, 130, 25, "set", "set shown values to current job", set_cb);
    button(440, y, 130, 25, "add as new job", "add shown values as a new job", add_cb);
}

// Below the "batch jobs" group at y: "save batch", "load batch", "EXECUTE".
void batch_file_buttons(int y, const char* save_tip, Fl_Callback* save_cb, const char* load_tip,
                        Fl_Callback* load_cb, Fl_Callback* exec_cb) {
    button(300, y, 140, 25, "save batch", save_tip, save_cb);
    button(440, y, 140, 25, "load batch", load_tip, load_cb);
    // The button sits 30 pixels lower, which is the 25 of the row above and a gap of 5. The batch
    // frame must reach at least to y + 55: for y = 420 that is 475 in a frame ending at 485, and
    // for y = 520 it is 575 in one ending at 580.
    button(300, y + 30, 280, 25, "EXECUTE", "start calculating the jobs", exec_cb);
}

}  // namespace

void gui::build_ba_tab() {
    group_ba = tab_group(555, "Batch Analysis", false);
    group_ba_batch = framed_group(290, 35, 300, 450, "batch", 50);
    group_ba_jobs = framed_group(300, 60, 280, 355, "batch jobs", 51);
    batch_jobs_head(cb_counter_ba_job, cb_del1, counter_ba_job, output_ba_jobs);
    input_ba_prop_file = new Fl_Input(425, 115, 145, 25, "prop-file:");
    input_ba_env_file = new Fl_Input(425, 140, 145, 25, "env-file:");
    input_ba_save_to = new Fl_Input(425, 165, 145, 25, "save to (*.csv):");
    button(310, 195, 85, 25, "sel prop", "choose wich propeller (*.prop) to use", cb_sel);
    button(395, 195, 85, 25, "sel env",
           "choose wich environment (*.env) to use for density and viscosity", cb_sel1);
    button(480, 195, 90, 25, "save to", "choose where to save the calculated data (*.csv)",
           cb_save3);
    value_ba_rpm_from = value_input(425, 225, 145, 25, "rpm from:");
    value_ba_rpm_steps = count_input(425, 250, "rpm steps:", 9999);
    value_ba_rpm_to = value_input(425, 275, 145, 25, "rpm to:");
    value_ba_velocity_from = value_input(425, 300, 145, 25, "velocity from:");
    value_ba_velocity_steps = count_input(425, 325, "velocity steps:", 9999);
    value_ba_velocity_to = value_input(425, 350, 145, 25, "velocity to:");
    batch_jobs_foot(380, cb_set3, cb_add1);
    group_ba_jobs->end();
    batch_file_buttons(420, "save the analysis-batch (*.ba)", cb_save4,
                       "load a analysis-batch (*.ba)", cb_load3, cb_EXECUTE);
    group_ba_batch->end();
    // Lies level with EXECUTE, at 420 + 30 = 450. The cancel button for this batch is placed
    // directly above it, at 600, 420, but in build_window(), so the two have to be moved together.
    box_ba_progress = new progress_line(600, 450, 280, 25);
    button(300, 495, 280, 25, "plot", "plot the current job's results file (*.csv)", cb_plot);
    group_ba->end();
}

// --- polar calculation tab ---

void gui::build_pc_tab() {
    group_pc = tab_group(555, "Polardata Calculation", false);
    group_pc_batch = framed_group(290, 35, 300, 545, "batch", 50);
    group_pc_jobs = framed_group(300, 60, 280, 455, "batch jobs", 51);
    batch_jobs_head(cb_counter_pc_job, cb_del2, counter_pc_job, output_pc_jobs);
    input_pc_coordinates_file = new Fl_Input(425, 115, 145, 25, "coordinates-file:");
    input_pc_save_to = new Fl_Input(425, 140, 145, 25, "save to (*.pol):");
    button(310, 170, 130, 25, "select coordinates", "choose wich coordinates (*.dat) to use",
           cb_select3);
    button(440, 170, 130, 25, "save to", "choose where to save the calculated data (*.pol)",
           cb_save5);
    value_pc_panels = count_input(425, 200, "panels:", 999);
    value_pc_le_te = value_input(425, 225, 145, 25, "LE/TE ratio:");
    value_pc_ncrit = value_input(425, 250, 145, 25, "Ncrit:");
    value_pc_iterations = count_input(425, 275, "iterations:", 9999);
    value_pc_rnr_from = value_input(425, 300, 145, 25, "reynoldsnr from:");
    value_pc_rnr_steps = count_input(425, 325, "reynoldsnr steps:", 9999);
    value_pc_rnr_to = value_input(425, 350, 145, 25, "reynoldsnr to:");
    value_pc_aoa_from = value_input(425, 375, 145, 25, "angle from:");
    value_pc_aoa_to_pos = value_input(425, 400, 145, 25, "angle to: +");
    value_pc_aoa_to_neg = value_input(425, 425, 145, 25, "angle to: -");
    value_pc_aoa_inc = value_input(425, 450, 145, 25, "angle increase:");
    batch_jobs_foot(480, cb_set4, cb_add2);
    group_pc_jobs->end();
    batch_file_buttons(520, "save the polar-batch (*.pb)", cb_save6, "load a polar-batch (*.pb)",
                       cb_load4, cb_EXECUTE1);
    group_pc_batch->end();
    // Level with EXECUTE at 520 + 30 = 550, with its cancel button from build_window() above it at
    // 600, 520.
    box_pc_progress = new progress_line(600, 550, 280, 25);
    // In the free space right of the batch.
    button_pc_import =
        button(600, 35, 140, 25, "import...",
               "merge XFOIL polar files or XFLR5 exports into a polar file (*.pol)", cb_import1);
    group_pc->end();
}

// --- airfoil generation tab ---

namespace {

Fl_Value_Input* ag_input(int y, const char* label, const char* tip, double value) {
    Fl_Value_Input* v = value_input(445, y, 70, 25, label);
    v->tooltip(tip);
    // Presets the field without running a callback.
    v->value(value);
    return v;
}

}  // namespace

void gui::build_ag_tab() {
    group_ag = tab_group(555, "Airfoil Generation", false);
    group_ag_ctb = framed_group(290, 35, 285, 390, "CTB", 50);
    value_ag_camber =
        ag_input(65, "max chamber:", "enter maximal camber as a fraction of chord = 1", 0.1);
    value_ag_position = ag_input(
        85, "position:", "enter the position of maximal camber as fraction of chord = 1", 0.4);
    value_ag_thickness =
        ag_input(110, "thickness:", "enter thickness as a fraction of chord = 1", 0.01);
    button(300, 140, 265, 25, "set", nullptr, cb_set5);
    button(300, 165, 265, 25, "save", nullptr, cb_save7);
    button(300, 390, 265, 25, "generate for actual prop",
           "prop_name_nr_of_station.dat will be saved in ./userdata/", cb_generate);
    value_ag_abs_thickness =
        ag_input(360, "thickness [m]:", "enter the absolute thickness.", 0.001);
    // The one contour view of this tab. The NACA group has no view of its own, and its "set"
    // button shows the contour here.
    airfoil_box_ag = new Fl_Airfoil_Box(300, 195, 265, 160);
    group_ag_ctb->end();

    group_ag_naca = framed_group(585, 35, 285, 160, "NACA 4-digit", 50);
    input_ag_naca = new Fl_Input(740, 65, 120, 25, "designation:");
    input_ag_naca->tooltip(
        "four digits: maximum camber in percent of the chord, its position in "
        "tenths, thickness in percent (4412)");
    // The preset 4412 stands for a camber of 0.04 at 0.4 of the chord and a thickness of 0.12, in
    // the fractions that the CTB fields use.
    input_ag_naca->value("4412");
    value_ag_naca_points = value_input(740, 90, 120, 25, "points per side:");
    value_ag_naca_points->tooltip("points on each side, the leading edge shared (3 to 1000)");
    value_ag_naca_points->value(naca4_default_points);
    // The save button that follows has the same callback as the one in the CTB group, so a change
    // to cb_save7 affects both.
    button(595, 125, 265, 25, "set", "show the contour in the view of the CTB group", cb_naca_set);
    button(595, 155, 265, 25, "save", "save the contour shown as a coordinates file (*.dat)",
           cb_save7);
    group_ag_naca->end();
    group_ag->end();
}

// --- info tab ---

namespace {

// Fills a text buffer from a file, through the readers' one way of opening a
// file (a FIFO or a device of that name is no text); empty when it cannot be
// read.
void show_text_file(Fl_Text_Buffer& buffer, const char* filename) {
    // The result of load_text is not looked at: after a failed read, whatever text holds is shown,
    // which is the empty string it started as if nothing was stored. The buffer makes its own
    // copy, so the local string may go. A zero byte in the file would end the shown text there.
    std::string text;
    load_text(filename, text);
    buffer.text(text.c_str());
}

}  // namespace

void gui::build_info_tab() {
    Fl_Group* info = tab_group(555, "Info", false);
    Fl_Group* ack = framed_group(95, 50, 685, 325, "acknowledgements", 50);
    Fl_Text_Display* ack_text = new Fl_Text_Display(105, 70, 660, 295);
    show_text_file(buffer_acknowledgements, "acknowledgements.txt");
    // The display refers to the buffer and does not own it, so the buffer has to live at least as
    // long as the display. The same holds for the license text below.
    ack_text->buffer(&buffer_acknowledgements);
    ack->end();
    Fl_Group* lic = framed_group(95, 385, 685, 195, "license", 50);
    Fl_Text_Display* lic_text = new Fl_Text_Display(105, 405, 665, 170);
    show_text_file(buffer_license, "gpl.txt");
    lic_text->buffer(&buffer_license);
    lic->end();
    // The version, in the free corner below the license.
    Fl_Box* version = new Fl_Box(785, 555, 100, 20);
    // The label is copied because the joined string is a temporary that is gone after this
    // statement. A plain label() would keep a pointer into it.
    version->copy_label((std::string("TWIRLO ") + twirlo_version).c_str());
    version->labelsize(11);
    version->align(FL_ALIGN_INSIDE | FL_ALIGN_RIGHT);
    info->end();
}
