// The main window: owns the model objects the tabs edit, builds every widget,
// and holds the member callbacks and refresh functions of all tabs.
#ifndef TWIRLO_GUI_H
#define TWIRLO_GUI_H

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Value_Output.H>
#include <FL/Fl_Window.H>

#include "batch/batchmodes.h"
#include "core/analysis.h"
#include "core/environment.h"
#include "core/filecache.h"
#include "core/filekind.h"
#include "core/propeller.h"
#include "core/results.h"
#include "gui/design_windows.h"
#include "gui/dialogs.h"
#include "gui/import_windows.h"
#include "gui/motor_window.h"
#include "gui/result_windows.h"
#include "gui/widgets/Fl_Airfoil_Box.h"
#include "gui/widgets/Fl_Plot_Box.h"
#include "gui/widgets/Fl_Propeller_Box.h"

class gui {
public:
    // Builds the window, fills it from the model, shows it with the command
    // line and runs the event loop until the window is closed.
    gui(int argc, char** argv);
    // Builds and fills the window with the given choosers and messages, but
    // neither shows it nor runs the event loop (for tests).
    explicit gui(const dialogs& seam);
    ~gui();
    gui(const gui&) = delete;
    gui& operator=(const gui&) = delete;

    // --- model ---
    // What the window's loads have read, kept while the files stay as they
    // were; the window's batches share it.
    file_store files;
    propeller prop;
    environment env;
    station_results sta_results;
    results tot_results;
    analysis solver;
    batch_polar polar_batch;
    batch_analysis analysis_batch;
    Fl_Text_Buffer buffer_license;
    Fl_Text_Buffer buffer_acknowledgements;

    // --- window frame ---
    Fl_Window* window_main = nullptr;
    Fl_Tabs* tabs_main = nullptr;
    Fl_Group* group_pe = nullptr;
    Fl_Group* group_ee = nullptr;
    Fl_Group* group_an = nullptr;
    Fl_Group* group_ba = nullptr;
    Fl_Group* group_pc = nullptr;
    Fl_Group* group_ag = nullptr;

    // --- propeller editor tab ---
    Fl_Group* group_pe_prop_values = nullptr;
    Fl_Input* input_pe_name = nullptr;
    Fl_Value_Input* value_pe_blades = nullptr;
    Fl_Value_Input* value_pe_diameter = nullptr;
    Fl_Group* group_pe_sta_values = nullptr;
    Fl_Counter* counter_pe_station = nullptr;
    Fl_Value_Output* output_pe_stations = nullptr;
    Fl_Value_Input* value_pe_radius = nullptr;
    Fl_Value_Input* value_pe_chord = nullptr;
    Fl_Value_Input* value_pe_angle = nullptr;
    Fl_Value_Input* value_pe_offset_x = nullptr;
    Fl_Value_Input* value_pe_offset_y = nullptr;
    Fl_Input* input_pe_af_filename = nullptr;
    Fl_Group* group_pe_airfoil = nullptr;
    Fl_Input* input_pe_af_name = nullptr;
    Fl_Input* input_pe_selig_filename = nullptr;
    Fl_Input* input_pe_polar_filename = nullptr;
    Fl_Airfoil_Box* airfoil_box_pe = nullptr;
    Fl_Group* group_pe_blade_viewer = nullptr;
    Fl_Propeller_Box* propeller_box_pe = nullptr;
    Fl_Group* group_pe_export = nullptr;
    // The windows that design a propeller and reshape the shown one.
    std::unique_ptr<design_window> window_pe_design;
    std::unique_ptr<reshape_window> window_pe_reshape;

    static Fl_Callback* const cb_set;
    static Fl_Callback* const cb_save;
    static Fl_Callback* const cb_load;
    static Fl_Callback* const cb_counter_pe_station;
    static Fl_Callback* const cb_del;
    static Fl_Callback* const cb_select;
    static Fl_Callback* const cb_add;
    static Fl_Callback* const cb_set1;
    static Fl_Callback* const cb_select1;
    static Fl_Callback* const cb_select2;
    static Fl_Callback* const cb_save1;
    static Fl_Callback* const cb_load1;
    static Fl_Callback* const cb_DXF;
    static Fl_Callback* const cb_design;
    static Fl_Callback* const cb_reshape;

    void button_pe_set_prop_values_cb();
    void button_pe_save_prop_cb();
    void button_pe_load_prop_cb();
    void counter_pe_station_cb();
    void button_pe_del_sta_cb();
    void button_pe_select_aff_cb();
    void button_pe_add_sta_cb();
    void button_pe_set_sta_values_cb();
    void button_pe_select_coords_cb();
    void button_pe_select_polars_cb();
    void button_pe_save_airfoil_cb();
    void button_pe_load_airfoil_cb();
    void button_pe_export_dxf_cb();
    // "import...": the geometry import window, which fills prop.
    Fl_Button* button_pe_import = nullptr;
    std::unique_ptr<geometry_import_window> window_pe_import;
    static Fl_Callback* const cb_import;
    void button_pe_import_cb();
    // prop becomes the imported propeller; the tab shows its first station.
    void pe_imported(const propeller& imported);
    void button_pe_design_cb();
    void button_pe_reshape_cb();

    void pe_prop_values_upd();
    void pe_sta_values_upd();
    void pe_airfoil_upd();
    void pe_blade_viewer_upd();

    // --- environment editor tab ---
    Fl_Group* group_ee_env_values = nullptr;
    Fl_Value_Input* value_ee_velocity = nullptr;
    Fl_Value_Input* value_ee_rpm = nullptr;
    Fl_Value_Input* value_ee_density = nullptr;
    Fl_Value_Input* value_ee_viscosity = nullptr;

    static Fl_Callback* const cb_set2;
    static Fl_Callback* const cb_save2;
    static Fl_Callback* const cb_load2;

    void button_ee_set_cb();
    void button_ee_save_cb();
    void button_ee_load_cb();

    void ee_env_values_upd();

    // The standard atmosphere: "fill" puts the density and viscosity of the
    // altitude into their fields (applied with "set", as typed values are).
    Fl_Group* group_ee_atmosphere = nullptr;
    Fl_Value_Input* value_ee_altitude = nullptr;
    static Fl_Callback* const cb_altitude;
    void button_ee_altitude_cb();

    // --- analysis tab ---
    Fl_Group* group_an_results = nullptr;
    Fl_Group* group_an_tot_res = nullptr;
    Fl_Value_Output* output_an_thrust = nullptr;
    Fl_Value_Output* output_an_torque = nullptr;
    Fl_Value_Output* output_an_power = nullptr;
    Fl_Value_Output* output_an_adv_ratio = nullptr;
    Fl_Value_Output* output_an_eff = nullptr;
    Fl_Value_Output* output_an_ct = nullptr;
    Fl_Value_Output* output_an_cp = nullptr;
    Fl_Group* group_an_sta_res = nullptr;
    // The station charts, each over the radius.
    Fl_Plot_Box* chart_an_thrust = nullptr;
    Fl_Plot_Box* chart_an_torque = nullptr;
    Fl_Plot_Box* chart_an_rnr = nullptr;
    Fl_Plot_Box* chart_an_aoa = nullptr;
    Fl_Plot_Box* chart_an_cl = nullptr;
    Fl_Plot_Box* chart_an_error = nullptr;
    // The stations of the last analysis with their radius, chord and angle
    // as they were analysed; the table window that shows them.
    std::vector<station_row> sta_rows;
    std::unique_ptr<station_window> window_an_stations;
    // The motor window ("motor…"): a motor driving the current propeller.
    std::unique_ptr<motor_window> window_an_motor;

    // The model options of the tab's analysis and of the window's batch
    // analyses, and how many stations the last analysis took from beyond
    // their polars.
    Fl_Group* group_an_model = nullptr;
    Fl_Check_Button* check_an_robust = nullptr;
    Fl_Check_Button* check_an_tip_loss = nullptr;
    Fl_Check_Button* check_an_extend_polar = nullptr;
    Fl_Value_Output* output_an_extended = nullptr;
    // "more...": a window of its own with the rotational stall delay and the
    // blade-angle offset, made when first opened.
    Fl_Button* button_an_more = nullptr;
    Fl_Double_Window* window_an_model = nullptr;
    Fl_Choice* choice_an_stall_delay = nullptr;
    Fl_Value_Input* value_an_pitch_offset = nullptr;
    // Above the results: the operating point and options the shown results
    // belong to; the failed stations and the fields typed but not "set".
    Fl_Box* box_an_point = nullptr;
    Fl_Box* box_an_state = nullptr;
    // The environment the shown results were computed at, and the options.
    environment an_env;
    analysis_options an_options;

    static Fl_Callback* const cb_analyse;
    static Fl_Callback* const cb_more_model;
    static Fl_Callback* const cb_flat_side;
    static Fl_Callback* const cb_stations;
    static Fl_Callback* const cb_motor;
    static Fl_Callback* const cb_model;

    void button_an_analyse_cb();
    void button_an_stations_cb();
    void button_an_motor_cb();
    void check_an_model_cb();
    void button_an_more_cb();
    // "offset of a flat lower side": the offset of a chosen coordinates file.
    void button_an_flat_side_cb();

    void an_tot_res_upd();
    void an_sta_res_upd();
    // Writes which operating point, options and failed stations the shown
    // results have, and marks fields typed but not "set" (their colour, and
    // a list on the analysis tab).
    void an_state_upd();
    // The fields on the propeller and environment tabs whose text differs
    // from the value set in the model, named as their labels.
    std::vector<std::string> unset_fields();

    // A batch file: its folder, filter and chooser titles and the name the
    // messages give it.
    struct batch_file_kind {
        const char* folder;
        const char* filter;
        const char* save_title;
        const char* load_title;
        const char* what;
    };

    // --- batch analysis tab ---
    Fl_Group* group_ba_batch = nullptr;
    Fl_Group* group_ba_jobs = nullptr;
    Fl_Counter* counter_ba_job = nullptr;
    Fl_Value_Output* output_ba_jobs = nullptr;
    Fl_Input* input_ba_prop_file = nullptr;
    Fl_Input* input_ba_env_file = nullptr;
    Fl_Input* input_ba_save_to = nullptr;
    Fl_Value_Input* value_ba_rpm_from = nullptr;
    Fl_Value_Input* value_ba_rpm_steps = nullptr;
    Fl_Value_Input* value_ba_rpm_to = nullptr;
    Fl_Value_Input* value_ba_velocity_from = nullptr;
    Fl_Value_Input* value_ba_velocity_steps = nullptr;
    Fl_Value_Input* value_ba_velocity_to = nullptr;
    // Shows which job and operating point a running batch is at.
    Fl_Box* box_ba_progress = nullptr;
    // Stops a running batch; shown above the progress line while one runs.
    Fl_Button* button_ba_cancel = nullptr;

    static Fl_Callback* const cb_counter_ba_job;
    static Fl_Callback* const cb_del1;
    static Fl_Callback* const cb_sel;
    static Fl_Callback* const cb_sel1;
    static Fl_Callback* const cb_save3;
    static Fl_Callback* const cb_set3;
    static Fl_Callback* const cb_add1;
    static Fl_Callback* const cb_save4;
    static Fl_Callback* const cb_load3;
    static Fl_Callback* const cb_EXECUTE;
    static Fl_Callback* const cb_plot;
    static Fl_Callback* const cb_cancel;

    void counter_ba_job_cb();
    void button_ba_del_cb();
    void button_ba_sel_prop_cb();
    void button_ba_sel_env_cb();
    void button_ba_save_to_cb();
    void button_ba_set_cb();
    void button_ba_add_job_cb();
    void button_ba_save_cb();
    void button_ba_load_cb();
    void button_ba_exec_cb();
    void button_ba_plot_cb();
    // The plot of the current job's results file.
    std::unique_ptr<plot_window> window_ba_plot;
    // The title of the plot of a results file: the job's propeller, and the
    // options when this window wrote the file.
    std::string plot_title(const std::string& prop_file, const std::string& results_file) const;
    std::map<std::string, analysis_options> written_with;
    void button_ba_cancel_cb();

    void ba_batch_job_upd();

    // --- polar calculation tab ---
    Fl_Group* group_pc_batch = nullptr;
    Fl_Group* group_pc_jobs = nullptr;
    Fl_Counter* counter_pc_job = nullptr;
    Fl_Value_Output* output_pc_jobs = nullptr;
    Fl_Input* input_pc_coordinates_file = nullptr;
    Fl_Input* input_pc_save_to = nullptr;
    Fl_Value_Input* value_pc_panels = nullptr;
    Fl_Value_Input* value_pc_le_te = nullptr;
    Fl_Value_Input* value_pc_ncrit = nullptr;
    Fl_Value_Input* value_pc_iterations = nullptr;
    Fl_Value_Input* value_pc_rnr_from = nullptr;
    Fl_Value_Input* value_pc_rnr_steps = nullptr;
    Fl_Value_Input* value_pc_rnr_to = nullptr;
    Fl_Value_Input* value_pc_aoa_from = nullptr;
    Fl_Value_Input* value_pc_aoa_to_pos = nullptr;
    Fl_Value_Input* value_pc_aoa_to_neg = nullptr;
    Fl_Value_Input* value_pc_aoa_inc = nullptr;
    // Shows which job and Reynolds number a running batch is at.
    Fl_Box* box_pc_progress = nullptr;
    // Stops a running batch; shown above the progress line while one runs.
    Fl_Button* button_pc_cancel = nullptr;

    static Fl_Callback* const cb_counter_pc_job;
    static Fl_Callback* const cb_del2;
    static Fl_Callback* const cb_select3;
    static Fl_Callback* const cb_save5;
    static Fl_Callback* const cb_set4;
    static Fl_Callback* const cb_add2;
    static Fl_Callback* const cb_save6;
    static Fl_Callback* const cb_load4;
    static Fl_Callback* const cb_EXECUTE1;
    static Fl_Callback* const cb_cancel1;

    void counter_pc_job_cb();
    void button_pc_del_cb();
    void button_pc_sel_coords_cb();
    void button_pc_save_to_cb();
    void button_pc_set_cb();
    void button_pc_add_job_cb();
    void button_pc_save_cb();
    void button_pc_load_cb();
    void button_pc_exec_cb();
    void button_pc_cancel_cb();

    void pc_batch_job_upd();

    // "import...": the polar import window.
    Fl_Button* button_pc_import = nullptr;
    std::unique_ptr<polar_import_window> window_pc_import;
    static Fl_Callback* const cb_import1;
    void button_pc_import_cb();

    // --- airfoil generation tab ---
    // The preview contour, written by "set" and read back by the view and "save".
    static constexpr const char* ag_preview_file = "temp.dat";
    Fl_Group* group_ag_ctb = nullptr;
    Fl_Value_Input* value_ag_camber = nullptr;
    Fl_Value_Input* value_ag_position = nullptr;
    Fl_Value_Input* value_ag_thickness = nullptr;
    Fl_Value_Input* value_ag_abs_thickness = nullptr;
    Fl_Airfoil_Box* airfoil_box_ag = nullptr;
    // "NACA 4-digit": the designation and the points per side; its "set"
    // previews like the CTB "set" (through temp.dat), its "save" is the CTB's.
    Fl_Group* group_ag_naca = nullptr;
    Fl_Input* input_ag_naca = nullptr;
    Fl_Value_Input* value_ag_naca_points = nullptr;

    static Fl_Callback* const cb_set5;
    static Fl_Callback* const cb_naca_set;
    static Fl_Callback* const cb_save7;
    static Fl_Callback* const cb_generate;

    void button_ag_set_cb();
    void button_ag_naca_set_cb();
    void button_ag_save_cb();
    void button_ag_gen_act_prop_cb();

    void ag_ctb_upd();

    // --- file choosers and messages ---
    dialogs dlg;

    // The close button or Escape (cancels a running batch first).
    static Fl_Callback* const cb_window_main;
    void window_main_cb();

private:
    // The gui object of the window that holds widget w.
    static gui* owner(Fl_Widget* w);
    // The one shape of the window's callbacks: the window that holds the
    // widget runs the member function (the cb_ names above are these).
    template <void (gui::*member)()>
    static void call(Fl_Widget* w, void*) {
        (owner(w)->*member)();
    }

    void build_window();
    void build_pe_tab();
    void build_ee_tab();
    void build_an_tab();
    void build_ba_tab();
    void build_pc_tab();
    void build_ag_tab();
    void build_info_tab();
    void refresh_all();
    void set_icon();

    // Asks for a file name through the seam ("" when none was chosen).
    std::string choose(const std::string& start_dir, const std::string& pattern,
                       dialogs::chooser_type type, const std::string& title);
    // Shows the failure message when result is not 0.
    void report(int result, failure what, const std::string& kind, const std::string& file,
                const std::string& inner = "");
    // Shows which of an airfoil's three files failed to load (result 1, 2 or 3).
    void report_airfoil_load(int result, const std::string& file, const airfoil& foil);

    // Shows what is wrong when the file is clearly of another kind than
    // `kind`; true then, and the caller does not load it.
    bool wrong_kind(const std::string& file, file_kind kind);

    // Propeller editor helpers: to the counter's station (false when there is
    // no such station), and whether the propeller has a station at all.
    bool goto_counter_station();
    bool has_station() const { return prop.stations() > 0; }
    // After the propeller was replaced as a whole (designed or reshaped):
    // the editor and the analysis tab show it.
    void pe_propeller_replaced();

    // What the two batch tabs do alike (callbacks.cpp), for either batch:
    // the shown job going away; the batch file saved and loaded.
    // False when the batch has one job only, which stays (nothing changes).
    template <class Batch>
    bool delete_shown_job(Batch& batch, const Fl_Counter* counter);
    template <class Batch>
    void save_batch(Batch& batch, const batch_file_kind& kind);
    template <class Batch>
    void load_batch(Batch& batch, const batch_file_kind& kind, void (gui::*show)());

    // Runs a batch on its own thread with the window held (callbacks.cpp).
    void run_batch(Fl_Box* line, Fl_Button* cancel, const std::string& step_name, int jobs,
                   const std::function<int(const batch_progress&, const cancel_flag*)>& run,
                   const batch_report& outcome);

    bool runs_ = false;
    // Whether "analyse" was pressed since the start.
    bool analysed_ = false;
    // The batch running, its cancel request, and a close asked for meanwhile.
    bool batch_running_ = false;
    cancel_flag batch_cancel_{false};
    bool close_asked_ = false;
};

#endif
