// The design window and the reshape window of the Propeller Editor.
#include "gui/design_windows.h"

#include <cmath>
#include <initializer_list>
#include <utility>

#include <FL/Enumerations.H>

#include "core/textio.h"

namespace {

// A widget made here joins the FLTK group that is open at the time, so call this after the window
// is created and before its end(). The window then owns the widget. Label and tooltip are kept as
// pointers, not copied, so pass string literals.
Fl_Value_Input* number_field(int y, const char* label, const char* tip) {
    Fl_Value_Input* v = new Fl_Value_Input(170, y, 140, 25, label);
    v->tooltip(tip);
    return v;
}

// A choice of the entries, the first chosen.
Fl_Choice* choice_field(int y, const char* label, std::initializer_list<const char*> entries,
                        const char* tip) {
    Fl_Choice* c = new Fl_Choice(170, y, 140, 25, label);
    for (const char* e : entries) c->add(e);
    c->value(0);
    c->tooltip(tip);
    return c;
}

// FLTK calls plain functions with a void pointer, so this turns that pointer back into the window
// object and runs the member on it. W comes from the member pointer alone; the data registered
// with the callback must therefore be a pointer to exactly that class, as the constructors' `this`
// is.
template <class W>
void call(Fl_Widget*, void* data, void (W::*member)()) {
    (static_cast<W*>(data)->*member)();
}

void design_cb(Fl_Widget* w, void* data) { call(w, data, &design_window::design); }
void airfoil_cb(Fl_Widget* w, void* data) { call(w, data, &design_window::select_airfoil); }
void cl_file_cb(Fl_Widget* w, void* data) { call(w, data, &design_window::select_cl_file); }
void reshape_cb(Fl_Widget* w, void* data) { call(w, data, &reshape_window::reshape); }

// Drops the fraction, toward zero: 3.9 gives 3.
int whole(const Fl_Value_Input* v) { return static_cast<int>(v->value()); }

}  // namespace

// --- design window ---------------------------------------------------------

design_window::design_window(const dialogs& dlg, propeller& prop, std::function<void()> changed)
    : dlg_(dlg), prop_(prop), changed_(std::move(changed)) {
    // Creating the window also opens it as the current group, which gathers all the fields below
    // until end().
    window = new Fl_Double_Window(900, 640, "design a propeller of minimum induced loss");
    value_blades = number_field(10, "blades:", "number of blades");
    value_blades->range(1, 99);
    value_blades->step(1);
    value_diameter = number_field(35, "diameter [m]:", "diameter of the propeller");
    value_hub = number_field(60, "hub diameter [m]:", "the innermost station stands at half of it");
    value_rpm = number_field(85, "rpm:", "rotational speed at the design point");
    value_velocity = number_field(
        110, "velocity [m/s]:", "flight speed at the design point (a design needs one)");
    choice_target = choice_field(135, "requirement:", {"thrust [N]", "power [W]"},
                                 "what the propeller must give (thrust) or take (shaft power)");
    value_target = number_field(160, "value:", "the required thrust [N] or shaft power [W]");
    input_airfoil = new Fl_Input(170, 185, 230, 25, "airfoil file:");
    input_airfoil->tooltip("the airfoil of every station (*.af); its polar is used");
    Fl_Button* select = new Fl_Button(405, 185, 70, 25, "select");
    select->tooltip("choose the airfoil file (*.af)");
    select->callback(airfoil_cb, this);
    choice_cl = choice_field(
        210, "design cl:", {"constant", "best cl/cd", "over the radius"},
        "constant: the cl below; best cl/cd: where the polar's cl/cd is largest at each "
        "station's Reynolds number; over the radius: from a file of lines \"r/R cl\"");
    value_cl = number_field(235, "cl:", "the design lift coefficient of every station");
    input_cl_file = new Fl_Input(170, 260, 230, 25, "cl file:");
    input_cl_file->tooltip("lines \"r/R cl\", r/R ascending, interpolated linearly");
    Fl_Button* select_cl = new Fl_Button(405, 260, 70, 25, "select");
    select_cl->tooltip("choose the file of cl over the radius");
    select_cl->callback(cl_file_cb, this);
    value_stations = number_field(285, "stations:", "number of stations, 5 to 500");
    value_stations->range(5, 500);
    value_stations->step(1);
    value_density = number_field(310, "density [kg/m^3]:", "air density");
    value_viscosity = number_field(335, "viscosity [N*s/m^2]:", "dynamic viscosity of the air");
    check_loss = new Fl_Check_Button(170, 360, 200, 25, "tip and hub loss");
    check_loss->tooltip("Prandtl's loss factor, as the analysis' \"tip and hub loss\" has it");
    check_loss->value(1);
    button_design = new Fl_Button(170, 390, 305, 25, "design");
    button_design->tooltip("design the blade and put it into the Propeller Editor (save it there)");
    button_design->callback(design_cb, this);
    display_report = new Fl_Text_Display(10, 425, 880, 205);
    display_report->buffer(&buffer_report);
    display_report->textfont(FL_COURIER);
    display_report->textsize(12);
    // When the window is resized, the report takes up the change in size.
    window->resizable(display_report);
    // Closes the group; without this, widgets created later elsewhere would land in this window.
    window->end();
    // These two starting values are fixed and do not come from the propeller, so show() leaves
    // them alone.
    value_stations->value(25);
    value_cl->value(0.5);
}

design_window::~design_window() {
    // The buffer is a member of this object, not a child of the window, so it is detached before
    // the window deletes the display together with its other children.
    display_report->buffer(nullptr);
    delete window;
}

void design_window::show(const environment& env) {
    // The fields are filled from the propeller and the environment on the first opening only.
    // Later openings keep what the user entered, even if the propeller has changed since.
    if (!filled_) {
        filled_ = true;
        value_blades->value(prop_.blades());
        value_diameter->value(prop_.diameter());
        // A starting guess of 15 % of the diameter: a 2 m propeller gets a 0.3 m hub, which puts
        // the innermost station at a radius of 0.15 m.
        value_hub->value(0.15 * prop_.diameter());
        value_rpm->value(env.rpm());
        value_velocity->value(env.velocity());
        value_density->value(env.density());
        value_viscosity->value(env.viscosity());
        if (prop_.stations() > 0) {
            // Reading the airfoil moves the propeller's current station, so its number is kept
            // here and restored afterwards. With no stations there is nothing to read and the
            // field stays as it is.
            const int at = prop_.nr_of_station();
            prop_.rewind();
            input_airfoil->value(prop_.station().af_filename().c_str());
            prop_.goto_station(at);
        }
    }
    window->show();
}

void design_window::select_airfoil() {
    if (!dlg_.choose_file) return;
    const std::string name = stored_file_name(
        dlg_.choose_file("./airfoils/", "airfoil (*.af)", dialogs::single, "design airfoil"));
    // An empty name leaves the previous entry in place.
    if (!name.empty()) input_airfoil->value(name.c_str());
}

void design_window::select_cl_file() {
    if (!dlg_.choose_file) return;
    const std::string name = stored_file_name(
        dlg_.choose_file("./userdata/", "cl over the radius (*)", dialogs::single, "design cl"));
    if (!name.empty()) input_cl_file->value(name.c_str());
}

// Collects the fields into a design_input, loads the files it needs and runs the design. Every
// failure returns through say() before prop_ is assigned, so the present propeller survives a
// failed attempt.
void design_window::design() {
    // Shows a failure in the report area, replacing the last report, and also in a message dialog
    // if one is provided.
    auto say = [this](const std::string& text) {
        buffer_report.text(text.c_str());
        if (dlg_.message) dlg_.message(text);
    };
    design_input in;
    in.blades = whole(value_blades);
    in.diameter = value_diameter->value();
    in.hub_diameter = value_hub->value();
    in.rpm = value_rpm->value();
    in.velocity = value_velocity->value();
    // Only the member belonging to the chosen requirement receives the value. With "power [W]" and
    // 5000, in.power becomes 5000 and in.thrust keeps its default.
    in.target =
        choice_target->value() == target_power ? design_target::power : design_target::thrust;
    (in.target == design_target::thrust ? in.thrust : in.power) = value_target->value();
    in.stations = whole(value_stations);
    in.density = value_density->value();
    in.viscosity = value_viscosity->value();
    in.loss = check_loss->value() != 0;
    in.airfoil_file = input_airfoil->value();
    in.name = prop_.name();
    const int cl = choice_cl->value();
    in.cl_kind = cl == cl_best   ? design_cl_kind::best
                 : cl == cl_file ? design_cl_kind::per_radius
                                 : design_cl_kind::constant;
    in.cl = value_cl->value();
    // The cl file is read only for this kind, so a wrong file name does not hinder the others.
    if (in.cl_kind == design_cl_kind::per_radius) {
        int line = 0;
        const std::string file = input_cl_file->value();
        const int read = read_cl_list(file, in.cl_at, line);
        if (read == 1) return say(failure_text(failure::load, "cl file", file));
        if (read != 0)
            return say("The cl file \"" + file + "\"" +
                       (line > 0 ? " (line " + std::to_string(line) + ")" : std::string()) +
                       " is not a list of lines \"r/R cl\" with r/R ascending.");
    }
    std::string polar_file;
    const int loaded = design_polar(in.airfoil_file, in.pol, polar_file);
    if (loaded == airfoil_load::not_opened)
        return say(failure_text(failure::load, "airfoil file", in.airfoil_file));
    // The airfoil file was opened but loading still failed, so the message also names the polar
    // file that design_polar() reported.
    if (loaded != airfoil_load::loaded)
        return say(failure_text(failure::load_polar, "airfoil file", in.airfoil_file, polar_file));

    const design_report report = design_propeller(in);
    if (report.status != design_status::designed)
        return say("No propeller designed: " + design_message(report) + ".");
    // The new propeller replaces the old one as a whole, under the old name, which was passed in
    // with the input. changed_ comes last so that whoever listens finds the new propeller in
    // place.
    prop_ = designed_propeller(in, report);
    buffer_report.text(design_report_text(report).c_str());
    if (changed_) changed_();
}

// --- reshape window --------------------------------------------------------

reshape_window::reshape_window(const dialogs& dlg, propeller& prop, std::function<void()> changed)
    : dlg_(dlg), prop_(prop), changed_(std::move(changed)) {
    window = new Fl_Double_Window(480, 150, "reshape the propeller");
    value_diameter =
        number_field(10, "diameter [m]:", "radii, chords and offsets scale with the diameter");
    choice_angles =
        choice_field(35, "blade angles:", {"unchanged", "pitch at 0.75 R [m]", "add [deg]"},
                     "pitch: every station's pitch scaled so that the pitch at 0.75 R is the value "
                     "below; add: the value below added to every blade angle");
    value_angles = number_field(60, "value:", "the pitch at 0.75 R [m] or the angle [deg]");
    button_reshape = new Fl_Button(170, 85, 140, 25, "reshape");
    button_reshape->tooltip("reshape the propeller of the Propeller Editor (save it there)");
    button_reshape->callback(reshape_cb, this);
    box_outcome = new Fl_Box(10, 115, 460, 25);
    box_outcome->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
    window->end();
}

reshape_window::~reshape_window() { delete window; }

// label() keeps the pointer instead of copying the text. outcome_ must therefore outlive the box's
// use of it, and this must be called after each assignment to outcome_, which may move its
// characters.
void reshape_window::show_outcome() { box_outcome->label(outcome_.c_str()); }

void reshape_window::show() {
    // Unlike the design window, this one takes the present diameter at every opening, overwriting
    // an entry that was not applied.
    value_diameter->value(prop_.diameter());
    double pitch = 0;
    // Keeps the current station so that measuring the pitch for display does not leave the
    // propeller at another one.
    const int at = prop_.nr_of_station();
    outcome_ = pitch_at_075(prop_, pitch) ? "pitch at 0.75 R: " + fmt_g(pitch) + " m"
                                          : "no pitch at 0.75 R";
    prop_.goto_station(at);
    show_outcome();
    window->show();
}

void reshape_window::reshape() {
    reshape_input in;
    const double before = prop_.diameter();
    // An entry equal to the present diameter is passed as 0, meaning no new diameter. For a 1.8 m
    // propeller, 1.8 gives 0 and 2 gives 2. The exact comparison works because show() put the same
    // double into the field.
    in.diameter = value_diameter->value() == before ? 0 : value_diameter->value();
    const int angles = choice_angles->value();
    in.change = angles == angles_pitch    ? reshape_input::pitch_change::pitch
                : angles == angles_offset ? reshape_input::pitch_change::offset
                                          : reshape_input::pitch_change::none;
    // One field serves both uses, and in.change tells which applies: 3 is a pitch of 3 m or an
    // added angle of 3 degrees.
    in.pitch = value_angles->value();
    in.angle_offset = value_angles->value();
    // Works on the propeller as it now stands, so repeated presses add up: adding 2 degrees twice
    // turns the blades by 4.
    const reshape_status status = reshape_propeller(prop_, in);
    if (status != reshape_status::reshaped) {
        outcome_ = "not reshaped";
        show_outcome();
        if (dlg_.message)
            dlg_.message("The propeller was not reshaped: " + reshape_message(status) + ".");
        return;
    }
    double pitch = 0;
    // Measured again on the reshaped propeller, so the outcome shows what was reached rather than
    // what was typed.
    const bool has_pitch = pitch_at_075(prop_, pitch);
    outcome_ = "diameter " + fmt_g(prop_.diameter()) + " m, " +
               (has_pitch ? "pitch at 0.75 R " + fmt_g(pitch) + " m" : "no pitch at 0.75 R");
    show_outcome();
    if (changed_) changed_();
}
