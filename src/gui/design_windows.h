// The windows that the Propeller Editor opens to design a propeller of minimum
// induced loss and to reshape the propeller it shows. Both change the editor's
// propeller in place and then call the refresh they were given.
#ifndef TWIRLO_DESIGN_WINDOWS_H
#define TWIRLO_DESIGN_WINDOWS_H

#include <functional>
#include <string>

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Value_Input.H>

#include "core/design.h"
#include "core/environment.h"
#include "core/propeller.h"
#include "gui/dialogs.h"

class design_window {
public:
    // The cl choices, in the order of choice_cl.
    enum cl_entry { cl_constant = 0, cl_best = 1, cl_file = 2 };
    // The requirement choices, in the order of choice_target.
    enum target_entry { target_thrust = 0, target_power = 1 };

    design_window(const dialogs& dlg, propeller& prop, std::function<void()> changed);
    ~design_window();
    design_window(const design_window&) = delete;
    design_window& operator=(const design_window&) = delete;

    // Shows the window; its fields start from the propeller and the
    // operating point when it is first shown.
    void show(const environment& env);
    // "design": designs from the fields; a design replaces the propeller and
    // shows the report, a refused one leaves it and says why.
    void design();
    // The "select" buttons: an airfoil file, a file of cl over the radius.
    void select_airfoil();
    void select_cl_file();

    Fl_Double_Window* window = nullptr;
    Fl_Value_Input* value_blades = nullptr;
    Fl_Value_Input* value_diameter = nullptr;
    Fl_Value_Input* value_hub = nullptr;
    Fl_Value_Input* value_rpm = nullptr;
    Fl_Value_Input* value_velocity = nullptr;
    Fl_Choice* choice_target = nullptr;
    Fl_Value_Input* value_target = nullptr;
    Fl_Input* input_airfoil = nullptr;
    Fl_Choice* choice_cl = nullptr;
    Fl_Value_Input* value_cl = nullptr;
    Fl_Input* input_cl_file = nullptr;
    Fl_Value_Input* value_stations = nullptr;
    Fl_Value_Input* value_density = nullptr;
    Fl_Value_Input* value_viscosity = nullptr;
    Fl_Check_Button* check_loss = nullptr;
    Fl_Button* button_design = nullptr;
    Fl_Text_Display* display_report = nullptr;
    Fl_Text_Buffer buffer_report;

private:
    dialogs dlg_;
    propeller& prop_;
    std::function<void()> changed_;
    bool filled_ = false;
};

class reshape_window {
public:
    // The choices for the blade angles, in the order of choice_angles.
    enum angle_entry { angles_kept = 0, angles_pitch = 1, angles_offset = 2 };

    reshape_window(const dialogs& dlg, propeller& prop, std::function<void()> changed);
    ~reshape_window();
    reshape_window(const reshape_window&) = delete;
    reshape_window& operator=(const reshape_window&) = delete;

    // Shows the window with the propeller's diameter and pitch at 0.75 R.
    void show();
    // "reshape": applies the fields to the propeller.
    void reshape();

    Fl_Double_Window* window = nullptr;
    Fl_Value_Input* value_diameter = nullptr;
    Fl_Choice* choice_angles = nullptr;
    Fl_Value_Input* value_angles = nullptr;
    Fl_Button* button_reshape = nullptr;
    Fl_Box* box_outcome = nullptr;

private:
    void show_outcome();

    dialogs dlg_;
    propeller& prop_;
    std::function<void()> changed_;
    std::string outcome_;
};

#endif
