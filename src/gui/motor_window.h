// The motor window, opened by "motor…" on the analysis tab: a motor and its
// supply, the operating point at which they drive the current propeller in
// the current environment's air, and a sweep over the flight velocity.
#ifndef TWIRLO_MOTOR_WINDOW_H
#define TWIRLO_MOTOR_WINDOW_H

#include <string>
#include <vector>

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Value_Output.H>

#include "core/analysis.h"
#include "core/environment.h"
#include "core/motor.h"
#include "core/propeller.h"
#include "gui/dialogs.h"
#include "gui/widgets/Fl_Plot_Box.h"

class motor_window {
public:
    // The propeller, environment and analysis (with its options) that the
    // window matches the motor to, as they are when a button is pressed; they
    // must outlive the window.
    motor_window(const dialogs& dlg, const propeller& prop, const environment& env,
                 const analysis& solver);
    ~motor_window();
    motor_window(const motor_window&) = delete;
    motor_window& operator=(const motor_window&) = delete;

    // Shows the window; the velocity field starts at the environment's.
    void show();

    // "load": a motor file into the fields; a file that is refused leaves
    // them as they were and says why.
    void load();
    // "save": the fields as a motor file.
    void save();
    // "match": the operating point at the velocity of the field.
    void match();
    // "sweep": the operating points over the velocities of the sweep fields,
    // plotted.
    void sweep();

    // The motor and the supply of the fields (unchecked).
    motor motor_values() const;
    supply supply_values() const;
    void motor_values(const motor& m);

    const match_point& last_point() const { return point_; }
    const std::vector<match_point>& last_sweep() const { return sweep_; }

    Fl_Double_Window* window = nullptr;
    Fl_Input* input_name = nullptr;
    Fl_Value_Input* value_kv = nullptr;
    Fl_Value_Input* value_resistance = nullptr;
    Fl_Value_Input* value_no_load_current = nullptr;
    Fl_Value_Input* value_max_current = nullptr;
    Fl_Value_Input* value_volts = nullptr;
    Fl_Value_Input* value_battery_resistance = nullptr;
    Fl_Value_Input* value_throttle = nullptr;
    Fl_Value_Input* value_velocity = nullptr;
    Fl_Value_Output* output_rpm = nullptr;
    Fl_Value_Output* output_thrust = nullptr;
    Fl_Value_Output* output_torque = nullptr;
    Fl_Value_Output* output_shaft_power = nullptr;
    Fl_Value_Output* output_current = nullptr;
    Fl_Value_Output* output_electric_power = nullptr;
    Fl_Value_Output* output_motor_eff = nullptr;
    Fl_Value_Output* output_prop_eff = nullptr;
    Fl_Value_Output* output_total_eff = nullptr;
    Fl_Value_Output* output_grams_per_watt = nullptr;
    // "matched", "over Imax" or why there is no operating point.
    Fl_Box* box_outcome = nullptr;
    Fl_Value_Input* value_sweep_from = nullptr;
    Fl_Value_Input* value_sweep_to = nullptr;
    Fl_Value_Input* value_sweep_count = nullptr;
    Fl_Plot_Box* box_plot = nullptr;

private:
    // The motor and supply of the fields when they are usable; else says why
    // and returns false.
    bool usable_inputs(motor& m, supply& s) const;
    void show_point(const match_point& p);

    dialogs dlg_;
    const propeller& prop_;
    const environment& env_;
    const analysis& solver_;
    match_point point_;
    std::vector<match_point> sweep_;
    std::string outcome_text_;
};

#endif
