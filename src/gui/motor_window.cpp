// The motor window: motor file, supply, operating point and velocity sweep.
#include "gui/motor_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>

#include "core/textio.h"
#include "plot/plot.h"

namespace {

// FLTK calls back with a plain function and the data pointer that button() registered. That
// pointer is the motor_window itself, so the cast holds only while each of these buttons is
// created with `this`.
void load_cb(Fl_Widget*, void* data) { static_cast<motor_window*>(data)->load(); }
void save_cb(Fl_Widget*, void* data) { static_cast<motor_window*>(data)->save(); }
void match_cb(Fl_Widget*, void* data) { static_cast<motor_window*>(data)->match(); }
void sweep_cb(Fl_Widget*, void* data) { static_cast<motor_window*>(data)->sweep(); }

// An Fl_Group becomes the current group as it is constructed, so widgets made after this call land
// inside the frame until the caller ends it with Fl_Group::current()->end().
Fl_Group* frame(int x, int y, int w, int h, const char* label) {
    Fl_Group* g = new Fl_Group(x, y, w, h, label);
    g->box(FL_THIN_UP_BOX);
    g->align(FL_ALIGN_TOP | FL_ALIGN_INSIDE);
    return g;
}

// FLTK keeps the label and tooltip pointers without copying the text, so both must outlive the
// widget; string literals do.
Fl_Value_Input* field(int x, int y, const char* label, double value, const char* tip) {
    Fl_Value_Input* v = new Fl_Value_Input(x, y, 110, 25, label);
    v->value(value);
    v->tooltip(tip);
    return v;
}

Fl_Value_Output* output(int y, const char* label) {
    return new Fl_Value_Output(170, y, 110, 22, label);
}

Fl_Button* button(int x, int y, int w, const char* label, const char* tip, Fl_Callback* cb,
                  void* data) {
    Fl_Button* b = new Fl_Button(x, y, w, 25, label);
    b->tooltip(tip);
    b->callback(cb, data);
    return b;
}

const char* const motor_dir = "./motors/";
const char* const motor_pattern = "motor (*.mot)";

}  // namespace

// The dialogs are copied, but propeller, environment and analysis are kept as references and read
// again at each button press, so later edits to them count without reopening the window.
motor_window::motor_window(const dialogs& dlg, const propeller& prop, const environment& env,
                           const analysis& solver)
    : dlg_(dlg), prop_(prop), env_(env), solver_(solver) {
    // Default-constructed values fill the fields, so the starting numbers are defined in the motor
    // and supply types and not a second time here.
    const motor m;
    const supply s;
    window = new Fl_Double_Window(900, 690, "motor");

    frame(10, 10, 280, 190, "motor");
    input_name = new Fl_Input(80, 35, 200, 25, "name:");
    input_name->value(m.name.c_str());
    value_kv = field(170, 60, "Kv [rpm/V]:", m.kv, "speed constant: rpm per volt");
    value_resistance = field(170, 85, "R [ohm]:", m.resistance, "winding resistance");
    value_no_load_current = field(170, 110, "I0 [A]:", m.no_load_current, "no-load current");
    value_max_current = field(170, 135, "Imax [A]:", m.max_current,
                              "the largest current the motor takes (0: no limit)");
    button(20, 167, 125, "load", "load a motor file (*.mot)", load_cb, this);
    button(155, 167, 125, "save", "save the motor as a motor file (*.mot)", save_cb, this);
    // Closes the frame and makes the window current again; without it the next frame would be
    // nested inside this one.
    Fl_Group::current()->end();

    frame(10, 210, 280, 110, "supply");
    value_volts = field(170, 235, "battery [V]:", s.volts, "battery voltage");
    value_battery_resistance =
        field(170, 260, "series R [ohm]:", s.resistance,
              "resistance of battery and controller in series with the motor");
    value_throttle = field(170, 285, "throttle:", s.throttle,
                           "fraction of the battery voltage reaching the motor, above 0 up to 1");
    Fl_Group::current()->end();

    frame(10, 330, 280, 350, "operating point");
    value_velocity = field(170, 355, "velocity [m/s]:", env.velocity(), "flight velocity");
    button(20, 385, 260, "match",
           "the rpm where the motor's torque equals the propeller's (current propeller, "
           "environment and model options)",
           match_cb, this);
    output_rpm = output(418, "rpm:");
    output_thrust = output(440, "thrust [N]:");
    output_torque = output(462, "torque [N*m]:");
    output_shaft_power = output(484, "shaft power [W]:");
    output_current = output(506, "current [A]:");
    output_electric_power = output(528, "electric power [W]:");
    output_motor_eff = output(550, "motor efficiency:");
    output_prop_eff = output(572, "prop efficiency:");
    output_total_eff = output(594, "total efficiency:");
    output_grams_per_watt = output(616, "thrust per watt [g/W]:");
    // The outcome text may be longer than one line, such as an over-limit note followed by failed
    // stations, so the box is taller than the outputs and wraps.
    box_outcome = new Fl_Box(20, 640, 260, 36);
    box_outcome->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
    box_outcome->labelsize(12);
    Fl_Group::current()->end();

    frame(300, 10, 590, 670, "sweep over velocity");
    value_sweep_from = new Fl_Value_Input(360, 35, 70, 25, "from:");
    value_sweep_from->value(0);
    value_sweep_to = new Fl_Value_Input(470, 35, 70, 25, "to:");
    value_sweep_to->value(20);
    value_sweep_count = new Fl_Value_Input(600, 35, 60, 25, "points:");
    value_sweep_count->value(11);
    value_sweep_count->step(1);
    button(680, 35, 200, "sweep", "the operating point at each velocity, plotted", sweep_cb, this);
    box_plot = new Fl_Plot_Box(310, 70, 570, 600);
    Fl_Group::current()->end();

    window->end();
}

// Deleting the window also deletes its child widgets, so the other widget pointers need no delete
// of their own.
motor_window::~motor_window() { delete window; }

// The velocity is taken from the environment each time, replacing what was typed before; the other
// fields keep their contents.
void motor_window::show() {
    value_velocity->value(env_.velocity());
    window->show();
}

motor motor_window::motor_values() const {
    motor m;
    m.name = input_name->value();
    m.kv = value_kv->value();
    m.resistance = value_resistance->value();
    m.no_load_current = value_no_load_current->value();
    m.max_current = value_max_current->value();
    return m;
}

void motor_window::motor_values(const motor& m) {
    input_name->value(m.name.c_str());
    value_kv->value(m.kv);
    value_resistance->value(m.resistance);
    value_no_load_current->value(m.no_load_current);
    value_max_current->value(m.max_current);
}

supply motor_window::supply_values() const {
    supply s;
    s.volts = value_volts->value();
    s.resistance = value_battery_resistance->value();
    s.throttle = value_throttle->value();
    return s;
}

// The file is read into a local motor and the fields are set only in the last step, so each early
// return leaves them untouched.
void motor_window::load() {
    if (!dlg_.choose_file) return;
    const std::string name =
        stored_file_name(dlg_.choose_file(motor_dir, motor_pattern, dialogs::single, "load motor"));
    if (name.empty()) return;
    motor m;
    const motor_error e = load_motor(name, m);
    // A file that can't be opened gets the general failure text; the other errors name the reason
    // the contents were refused.
    if (e == motor_error::no_file) {
        if (dlg_.message) dlg_.message(failure_text(failure::load, "motor file", name));
        return;
    }
    if (e != motor_error::none) {
        if (dlg_.message)
            dlg_.message("The motor file \"" + name + "\" was not loaded: " + motor_error_text(e) +
                         ".");
        return;
    }
    motor_values(m);
}

void motor_window::save() {
    if (!dlg_.choose_file) return;
    const motor m = motor_values();
    // The check comes before the chooser, so nobody is asked for a file name for a motor that
    // would then be refused.
    const motor_error e = check_motor(m);
    if (e != motor_error::none) {
        if (dlg_.message) dlg_.message("The motor was not saved: " + motor_error_text(e) + ".");
        return;
    }
    const std::string name =
        stored_file_name(dlg_.choose_file(motor_dir, motor_pattern, dialogs::create, "save motor"));
    if (name.empty()) return;
    if (save_motor(name, m) != save_status::saved && dlg_.message)
        dlg_.message(failure_text(failure::save, "motor file", name));
}

// Shared gate of match() and sweep(). Motor, supply and propeller are checked in that order and
// only the first problem is reported. An empty text means no error, which is why the steps chain
// on problem.empty(). The references m and s are filled even when the result is false.
bool motor_window::usable_inputs(motor& m, supply& s) const {
    m = motor_values();
    s = supply_values();
    std::string problem = motor_error_text(check_motor(m));
    if (problem.empty()) problem = supply_error_text(check_supply(s));
    if (problem.empty() && prop_.stations() == 0) problem = "the propeller has no station";
    if (problem.empty()) return true;
    if (dlg_.message) dlg_.message("Nothing was matched: " + problem + ".");
    return false;
}

void motor_window::show_point(const match_point& p) {
    const bool matched = p.outcome == match_outcome::matched;
    const struct {
        Fl_Value_Output* out;
        double value;
    } values[] = {
        {output_rpm, p.motor.rpm},
        {output_thrust, p.propeller.thrust()},
        {output_torque, p.propeller.torque()},
        {output_shaft_power, p.propeller.power()},
        {output_current, p.motor.current},
        {output_electric_power, p.motor.electric_power},
        {output_motor_eff, p.motor.efficiency},
        {output_prop_eff, p.prop_efficiency},
        {output_total_eff, p.total_efficiency},
        {output_grams_per_watt, p.grams_per_watt},
    };
    // Without a match every output is set to 0, so no number of an earlier match stays beside the
    // new outcome.
    for (const auto& v : values) v.out->value(matched ? v.value : 0);
    if (!matched)
        outcome_text_ = match_outcome_text(p.outcome);
    else if (p.over_limit)
        outcome_text_ = "matched; the current is over the motor's Imax";
    else
        outcome_text_ = "matched";
    // Failed stations don't undo a match; they are appended, giving for example "matched; 2 failed
    // stations".
    if (matched && p.propeller.errors() > 0)
        outcome_text_ += "; " + std::to_string(p.propeller.errors()) + " failed stations";
    // label() keeps the pointer only, so the text lives in a member. It has to be set again after
    // each change, because assigning to the string may move its buffer.
    box_outcome->label(outcome_text_.c_str());
    // Red covers both no match and a match over the current limit; failed stations alone leave the
    // text black.
    box_outcome->labelcolor(matched && !p.over_limit ? FL_BLACK : FL_RED);
    window->redraw();
}

void motor_window::match() {
    motor m;
    supply s;
    // With unusable inputs the last point and the shown values stay as they were.
    if (!usable_inputs(m, s)) return;
    point_ = match_motor(prop_, env_, m, s, solver_.options(), value_velocity->value());
    show_point(point_);
}

void motor_window::sweep() {
    motor m;
    supply s;
    if (!usable_inputs(m, s)) return;
    const double from = value_sweep_from->value(), to = value_sweep_to->value();
    const double count = value_sweep_count->value();
    // Written as a negated range so that a NaN is refused as well. It must precede the cast below,
    // since converting a double that doesn't fit an int is undefined.
    if (!(count >= 1 && count <= 1000)) {
        if (dlg_.message) dlg_.message("Nothing was swept: give 1 to 1000 points.");
        return;
    }
    // A fraction is cut off: 11.9 gives 11 points.
    const int n = static_cast<int>(count);
    std::vector<double> velocities;
    // Spaces the points evenly with both ends included: from 0 to 20 with 11 points gives steps of
    // 2, so i = 3 is 6 and i = 10 is 20. A single point takes `from`, which avoids dividing by n -
    // 1 = 0. With `to` below `from` the velocities run downwards.
    for (int i = 0; i < n; ++i)
        velocities.push_back(n == 1 ? from : from + (to - from) * i / (n - 1));
    sweep_ = match_motor(prop_, env_, m, s, solver_.options(), velocities, 0);
    box_plot->figure(match_figure(sweep_, m.max_current));
}
