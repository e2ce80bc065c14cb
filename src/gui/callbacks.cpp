// The callbacks of the window: static callbacks that find the gui object
// through the main window, and the member callbacks of every tab, which copy
// widget values into the model, call its operations and refresh the tab.
#include "gui/callbacks.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/atmosphere.h"
#include "core/section.h"
#include "core/textio.h"
#include "gui/gui.h"

// --- shared helpers ---

namespace {

// A count typed into a field or shown by a counter: truncated toward zero,
// held inside the range of int (NaN counts as 0).
int to_count(double v) {
    // The three tests come before the cast because casting NaN or a value outside the range of int
    // is undefined in C++. A typed 3e9 therefore becomes INT_MAX.
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

// A count typed into a field: the number its text starts with, truncated
// toward zero ("7.9" is 7, "-2.5" is -2). The text, not the field's value,
// is what the user sees and typed.
int count_of(const Fl_Value_Input* field) { return to_count(to_double(field->input.value())); }

}  // namespace

// The one way the callbacks ask for a file name. They take an empty result as no choice, so a gui
// without a chooser behaves like one whose user cancels every time.
std::string gui::choose(const std::string& start_dir, const std::string& pattern,
                        dialogs::chooser_type type, const std::string& title) {
    if (!dlg.choose_file) return "";
    return stored_file_name(dlg.choose_file(start_dir, pattern, type, title));
}

// A result of 0 says nothing, so callbacks can pass on the result of a load or save without
// testing it, and use 0 for a cancelled choice.
void gui::report(int result, failure what, const std::string& kind, const std::string& file,
                 const std::string& inner) {
    if (result != 0 && dlg.message) dlg.message(failure_text(what, kind, file, inner));
}

// The names of the inner files are taken from foil, so it has to be the airfoil object the failed
// load was made into. A result of 0 ends in the last branch, where report() stays silent.
void gui::report_airfoil_load(int result, const std::string& file, const airfoil& foil) {
    if (result == airfoil_load::no_coordinates)
        report(result, failure::load_coordinates, "airfoil file", file, foil.selig_filename());
    else if (result == airfoil_load::no_polar)
        report(result, failure::load_polar, "airfoil file", file, foil.polar_filename());
    else
        report(result, failure::load, "airfoil file", file);
}

// Only a definite verdict of another kind stops the load. Any other verdict lets the caller go on,
// so that the load itself fails and reports. Callers clear the name on true, which then follows
// the path of a cancelled choice and brings no second message.
bool gui::wrong_kind(const std::string& file, file_kind kind) {
    if (file.empty()) return false;
    const kind_verdict v = check_file_kind(file, kind);
    if (v.result != kind_check::wrong_kind) return false;
    if (dlg.message) dlg.message("Not loaded: " + kind_problem_text(file, kind, v) + ".");
    return true;
}

// --- propeller editor tab ---

Fl_Callback* const gui::cb_set = call<&gui::button_pe_set_prop_values_cb>;
Fl_Callback* const gui::cb_save = call<&gui::button_pe_save_prop_cb>;
Fl_Callback* const gui::cb_load = call<&gui::button_pe_load_prop_cb>;
Fl_Callback* const gui::cb_counter_pe_station = call<&gui::counter_pe_station_cb>;
Fl_Callback* const gui::cb_del = call<&gui::button_pe_del_sta_cb>;
Fl_Callback* const gui::cb_select = call<&gui::button_pe_select_aff_cb>;
Fl_Callback* const gui::cb_add = call<&gui::button_pe_add_sta_cb>;
Fl_Callback* const gui::cb_set1 = call<&gui::button_pe_set_sta_values_cb>;
Fl_Callback* const gui::cb_select1 = call<&gui::button_pe_select_coords_cb>;
Fl_Callback* const gui::cb_select2 = call<&gui::button_pe_select_polars_cb>;
Fl_Callback* const gui::cb_save1 = call<&gui::button_pe_save_airfoil_cb>;
Fl_Callback* const gui::cb_load1 = call<&gui::button_pe_load_airfoil_cb>;
Fl_Callback* const gui::cb_DXF = call<&gui::button_pe_export_dxf_cb>;
Fl_Callback* const gui::cb_design = call<&gui::button_pe_design_cb>;
Fl_Callback* const gui::cb_reshape = call<&gui::button_pe_reshape_cb>;

// The window is built on the first press and the same object is shown again later. The environment
// is handed over at each show, so the window gets the values of that moment. Its callback
// refreshes this window's tabs after the propeller was replaced.
void gui::button_pe_design_cb() {
    if (!window_pe_design)
        window_pe_design =
            std::make_unique<design_window>(dlg, prop, [this] { pe_propeller_replaced(); });
    window_pe_design->show(env);
}

// Built once and reused like the design window, with the same refresh after a replacement; it
// takes no environment.
void gui::button_pe_reshape_cb() {
    if (!window_pe_reshape)
        window_pe_reshape =
            std::make_unique<reshape_window>(dlg, prop, [this] { pe_propeller_replaced(); });
    window_pe_reshape->show();
}

// Brings everything that shows the propeller up to date after the design or reshape window changed
// it. No analysis is run here: sta_rows still holds the rows of the last one, and the station
// window gets them again only while it is open.
void gui::pe_propeller_replaced() {
    pe_blade_viewer_upd();
    pe_prop_values_upd();
    pe_sta_values_upd();
    pe_airfoil_upd();
    an_tot_res_upd();
    an_sta_res_upd();
    if (window_an_stations && window_an_stations->window->shown())
        window_an_stations->show_rows(sta_rows);
}

// Moves the cursor to the station the counter shows; false (cursor not moved)
// when there is no such station, e.g. on a propeller without stations.
bool gui::goto_counter_station() {
    // The cursor inside prop is shared: an analysis or the contour generation can leave it
    // elsewhere, even on the end position. Callbacks that edit the shown station therefore come
    // through here before they use prop.station().
    return prop.goto_station(static_cast<int>(counter_pe_station->value())) == 0;
}

// Copies the fields into the model only; nothing is written to disk. The blade count is read from
// the field's text, so "3.7" gives 3 blades.
void gui::button_pe_set_prop_values_cb() {
    prop.name(input_pe_name->value());
    prop.blades(count_of(value_pe_blades));
    prop.diameter(value_pe_diameter->value());
    an_state_upd();
}

// Saves the propeller as the model holds it. Values typed into the fields but not yet taken over
// by one of the "set" callbacks are not read here.
void gui::button_pe_save_prop_cb() {
    std::string name =
        choose("./propellers/", "propeller (*.prop)", dialogs::create, "save *.prop");
    if (name.empty()) return;
    report(prop.save(name), failure::save, "propeller file", name);
}

// A cancelled choice and a refused file both leave the name empty and the result 0. The refresh
// runs in every case, so the tab shows what prop holds, and it comes before the message so that
// the tab is already current when the message appears.
void gui::button_pe_load_prop_cb() {
    std::string name =
        choose("./propellers/", "propeller (*.prop)", dialogs::single, "load *.prop");
    if (wrong_kind(name, file_kind::propeller)) name.clear();
    int result = name.empty() ? 0 : prop.load(name, files);
    pe_blade_viewer_upd();
    pe_prop_values_upd();
    pe_sta_values_upd();
    pe_airfoil_upd();
    report(result, failure::load, "propeller file", name);
}

// Reads the station's airfoil again from the file it names. Changes held only in the foil object,
// such as newly selected coordinates or polar names, give way to that file when it loads. A failed
// load is not reported here.
void gui::counter_pe_station_cb() {
    if (!goto_counter_station()) return;
    sta_data& st = prop.station();
    st.foil.load(st.af_filename(), files);
    pe_sta_values_upd();
    pe_airfoil_upd();
}

// The last station cannot be deleted, and an empty propeller is left alone too. After a deletion
// the cursor goes back to the first station, so that is the one the refresh shows, not a neighbour
// of the deleted one.
void gui::button_pe_del_sta_cb() {
    if (prop.stations() <= 1) return;
    if (!goto_counter_station()) return;
    prop.delete_station();
    prop.rewind();
    pe_sta_values_upd();
    pe_airfoil_upd();
    pe_blade_viewer_upd();
}

// Changes which airfoil file the station uses, unlike button_pe_load_airfoil_cb, which only fills
// the foil object.
void gui::button_pe_select_aff_cb() {
    if (!goto_counter_station()) return;
    std::string name = choose("./airfoils/", "airfoil (*.af)", dialogs::single, "load *.af");
    if (wrong_kind(name, file_kind::airfoil)) name.clear();
    sta_data& st = prop.station();
    // The new name is stored before the load, so the station keeps naming the chosen file even
    // when that file cannot be loaded.
    if (!name.empty()) st.af_filename(name);
    // Runs after a cancelled choice too, and then reads the airfoil the station already names. Its
    // failure is reported only for a name just chosen.
    int result = st.foil.load(st.af_filename(), files);
    pe_sta_values_upd();
    pe_airfoil_upd();
    if (!name.empty()) report_airfoil_load(result, name, st.foil);
}

void gui::button_pe_add_sta_cb() {
    // Has to be read before the station is added; afterwards the answer would be yes in any case.
    bool had_station = has_station();
    // The cursor may stand on the end position after an analysis: put it back
    // on the shown station, which the refresh then shows again.
    goto_counter_station();
    prop.add_station(value_pe_radius->value(), value_pe_chord->value(), value_pe_angle->value(),
                     value_pe_offset_x->value(), value_pe_offset_y->value(),
                     input_pe_af_filename->value(), files);
    // The end position holds no station to show, so a cursor still standing there after the
    // addition goes to the first one.
    if (prop.at_end()) prop.rewind();
    pe_sta_values_upd();
    pe_blade_viewer_upd();
    // The first station of an empty propeller is now shown: show its airfoil too.
    if (!had_station) pe_airfoil_upd();
}

// The radius field is not read: it counts only when a station is added. Everything else of the
// shown station is overwritten from the fields.
void gui::button_pe_set_sta_values_cb() {
    if (!goto_counter_station()) return;
    sta_data& st = prop.station();
    st.chord(value_pe_chord->value());
    st.angle(value_pe_angle->value());
    st.offset.x = value_pe_offset_x->value();
    st.offset.y = value_pe_offset_y->value();
    st.af_filename(input_pe_af_filename->value());
    // The airfoil name may have changed with the line above, so the foil is loaded anew before the
    // refresh shows it. The result is not reported.
    st.foil.load(st.af_filename(), files);
    pe_sta_values_upd();
    pe_airfoil_upd();
    pe_blade_viewer_upd();
}

// Only the foil object of the station gets the new name. It reaches an airfoil file through
// button_pe_save_airfoil_cb.
void gui::button_pe_select_coords_cb() {
    if (!goto_counter_station()) return;
    std::string name = choose("./airfoils/coordinates/", "selig coordinates (*.dat)",
                              dialogs::single, "load *.dat");
    if (!name.empty()) prop.station().foil.selig_filename(name);
    pe_airfoil_upd();
}

// Works like the choice of coordinates, with a check of the file's kind first: a file of another
// kind is refused with a message and the foil keeps its old polar name.
void gui::button_pe_select_polars_cb() {
    if (!goto_counter_station()) return;
    std::string name = choose("./polars/", "polar (*.pol)", dialogs::single, "load *.pol");
    if (wrong_kind(name, file_kind::polar)) name.clear();
    if (!name.empty()) prop.station().foil.polar_filename(name);
    pe_airfoil_upd();
}

// The fields are copied into the foil before the file is asked for, so a cancelled save still
// leaves the typed name and file names in the model. The station's own airfoil file name is not
// changed to the saved one.
void gui::button_pe_save_airfoil_cb() {
    if (!goto_counter_station()) return;
    airfoil& foil = prop.station().foil;
    foil.name(input_pe_af_name->value());
    foil.selig_filename(input_pe_selig_filename->value());
    foil.polar_filename(input_pe_polar_filename->value());
    std::string name = choose("./airfoils/", "airfoil (*.af)", dialogs::create, "save *.af");
    if (name.empty()) return;
    report(foil.save(name), failure::save, "airfoil file", name);
}

// Loads into the foil object without changing the file name kept by the station. The next load
// from that name, by moving the counter or setting the station values, brings the station's own
// airfoil back.
void gui::button_pe_load_airfoil_cb() {
    if (!goto_counter_station()) return;
    std::string name = choose("./airfoils/", "airfoil (*.af)", dialogs::single, "load *.af");
    if (wrong_kind(name, file_kind::airfoil)) name.clear();
    airfoil& foil = prop.station().foil;
    int result = name.empty() ? 0 : foil.load(name, files);
    pe_airfoil_upd();
    report_airfoil_load(result, name, foil);
}

Fl_Callback* const gui::cb_import = call<&gui::button_pe_import_cb>;

// The import window delivers its propeller through the callback given here, which leads to
// pe_imported(); pressing the button alone changes nothing in the model.
void gui::button_pe_import_cb() {
    if (!window_pe_import)
        window_pe_import = std::make_unique<geometry_import_window>(
            dlg, [this](const propeller& imported) { pe_imported(imported); });
    window_pe_import->window->show();
}

// The whole propeller is replaced by a copy. The rewind comes before the refreshes because they
// show the station the cursor stands on.
void gui::pe_imported(const propeller& imported) {
    prop = imported;
    prop.rewind();
    pe_blade_viewer_upd();
    pe_prop_values_upd();
    pe_sta_values_upd();
    pe_airfoil_upd();
}

void gui::button_pe_export_dxf_cb() {
    std::string name = choose("./userdata/", "DXF (*.dxf)", dialogs::create, "save *.dxf");
    if (name.empty()) return;
    // Tested after the choice of the file, since the message names the file to which nothing was
    // written.
    if (prop.stations() < 2) {
        // The 1 is no result of a call: report() speaks for any value other than 0.
        report(1, failure::too_few_stations, "DXF file", name);
        return;
    }
    report(prop.save_dxf(name), failure::save, "DXF file", name);
}

// --- environment editor tab ---

Fl_Callback* const gui::cb_set2 = call<&gui::button_ee_set_cb>;
Fl_Callback* const gui::cb_save2 = call<&gui::button_ee_save_cb>;
Fl_Callback* const gui::cb_load2 = call<&gui::button_ee_load_cb>;

// Until this runs, values in the fields are not part of the environment. The altitude button also
// changes only fields, so its density and viscosity need this step as well.
void gui::button_ee_set_cb() {
    env.velocity(value_ee_velocity->value());
    env.rpm(value_ee_rpm->value());
    env.density(value_ee_density->value());
    env.viscosity(value_ee_viscosity->value());
    an_state_upd();
}

void gui::button_ee_save_cb() {
    std::string name =
        choose("./environments/", "environment (*.env)", dialogs::create, "save *.env");
    if (name.empty()) return;
    report(env.save(name), failure::save, "environment file", name);
}

// Follows the same path as loading a propeller: no choice and a refused file count as result 0,
// the fields are refreshed in every case, and a failure is reported last.
void gui::button_ee_load_cb() {
    std::string name =
        choose("./environments/", "environment (*.env)", dialogs::single, "load *.env");
    if (wrong_kind(name, file_kind::environment)) name.clear();
    int result = name.empty() ? 0 : env.load(name, files);
    ee_env_values_upd();
    report(result, failure::load, "environment file", name);
}

Fl_Callback* const gui::cb_altitude = call<&gui::button_ee_altitude_cb>;

// Fills the density and viscosity fields from the altitude and leaves env as it is;
// button_ee_set_cb takes the values over. For an altitude outside the covered range both fields
// keep their values and the message names the limits.
void gui::button_ee_altitude_cb() {
    air_state air;
    const atmosphere_error e = standard_atmosphere(value_ee_altitude->value(), {}, air);
    if (e != atmosphere_error::none) {
        if (dlg.message)
            dlg.message("The standard atmosphere covers altitudes from " +
                        fmt_g(isa_lowest_altitude) + " to " + fmt_g(isa_highest_altitude) + " m.");
        return;
    }
    value_ee_density->value(air.density);
    value_ee_viscosity->value(air.viscosity);
    group_ee_env_values->redraw();
}

// --- analysis tab ---

Fl_Callback* const gui::cb_analyse = call<&gui::button_an_analyse_cb>;
Fl_Callback* const gui::cb_stations = call<&gui::button_an_stations_cb>;

void gui::button_an_analyse_cb() {
    // Stations whose airfoil or polar file is of another kind fail; the
    // message says which files and what to do.
    const std::vector<std::string> wrong_files = check_station_files(prop);
    // Both containers are emptied first so that nothing of the previous analysis is left among the
    // new results.
    sta_results.clear();
    tot_results.clear();
    // The order matters: sum_up and station_rows both work on the station results that bet fills
    // in.
    solver.bet(prop, env, sta_results, files);
    solver.sum_up(prop, env, sta_results, tot_results);
    sta_rows = station_rows(prop, sta_results, solver.options());
    // Separates "not analysed yet" from "analysed, but without stations": sta_rows is empty in
    // both cases, and button_an_stations_cb picks its message by this flag.
    analysed_ = true;
    // The environment and the options are copied because the user can change both afterwards,
    // while the results on display still belong to the values used here.
    an_env = env;
    an_options = solver.options();
    an_tot_res_upd();
    an_sta_res_upd();
    an_state_upd();
    if (window_an_stations && window_an_stations->window->shown())
        window_an_stations->show_rows(sta_rows);
    // Shown last, when the results are already on display; files of the wrong kind do not stop the
    // analysis.
    if (!wrong_files.empty() && dlg.message) {
        std::string text = "Some stations read files of the wrong kind:";
        for (const std::string& w : wrong_files) text += "\n" + w;
        dlg.message(text);
    }
}

// Without rows the window is not opened at all; the message tells an analysis of an empty
// propeller from one not made yet.
void gui::button_an_stations_cb() {
    if (sta_rows.empty()) {
        if (dlg.message)
            dlg.message(analysed_ ? "The last analysis has no station results: the propeller "
                                    "has no stations."
                                  : "There are no station results yet: press \"analyse\" first.");
        return;
    }
    if (!window_an_stations) window_an_stations = std::make_unique<station_window>(dlg);
    window_an_stations->show_rows(sta_rows);
}

Fl_Callback* const gui::cb_motor = call<&gui::button_an_motor_cb>;

// The window gets the propeller, the environment and the solver when it is built, on the first
// press; later presses show the same window.
void gui::button_an_motor_cb() {
    if (!window_an_motor) window_an_motor = std::make_unique<motor_window>(dlg, prop, env, solver);
    window_an_motor->show();
}

Fl_Callback* const gui::cb_model = call<&gui::check_an_model_cb>;

// Shared by all the model controls: whichever one changed, the complete options are built anew
// from all of them. The same options go to the solver of the analysis tab and to the batch, so
// both compute with one model.
void gui::check_an_model_cb() {
    analysis_options o;
    o.solver = check_an_robust->value() != 0 ? solver_kind::robust : solver_kind::fixed_point;
    o.tip_loss = check_an_tip_loss->value() != 0;
    o.extend_polar = check_an_extend_polar->value() != 0;
    // The stall-delay choice and the pitch offset exist only once button_an_more_cb has built
    // their window. Until then their options keep the defaults.
    if (choice_an_stall_delay) {
        // The order has to match the entries added to the menu in button_an_more_cb, since the
        // menu gives only an index. FLTK returns -1 when nothing is selected, which falls back to
        // none.
        const stall_delay_model models[] = {stall_delay_model::none, stall_delay_model::snel,
                                            stall_delay_model::du_selig};
        const int i = choice_an_stall_delay->value();
        o.stall_delay = i >= 0 && i < 3 ? models[i] : stall_delay_model::none;
    }
    if (value_an_pitch_offset) o.pitch_offset = value_an_pitch_offset->value();
    solver.options(o);
    analysis_batch.options(o);
}

Fl_Callback* const gui::cb_more_model = call<&gui::button_an_more_cb>;
Fl_Callback* const gui::cb_flat_side = call<&gui::button_an_flat_side_cb>;

void gui::button_an_more_cb() {
    if (!window_an_model) {
        // FLTK puts a new widget into the current group. The group is remembered, set to null
        // while this window is made, and restored at the end, so that widgets created later still
        // land where they belong.
        Fl_Group* const building = Fl_Group::current();
        Fl_Group::current(nullptr);  // a window of its own, not inside the tab
        window_an_model = new Fl_Double_Window(340, 130, "model: stall delay and blade angle");
        // The widgets here do not sit inside the main window, so this window carries the pointer
        // to the gui itself.
        window_an_model->user_data(this);
        choice_an_stall_delay = new Fl_Choice(185, 15, 140, 25, "rotational stall delay:");
        // These three entries are read by position in check_an_model_cb; a new or moved entry
        // needs the same change in its models array.
        choice_an_stall_delay->add("none");
        choice_an_stall_delay->add("Snel");
        choice_an_stall_delay->add("Du and Selig");
        choice_an_stall_delay->value(0);
        choice_an_stall_delay->tooltip(
            "more lift (Du and Selig: also less drag) on the inboard sections in stall");
        choice_an_stall_delay->callback(cb_model);
        value_an_pitch_offset = new Fl_Value_Input(185, 50, 140, 25, "blade-angle offset [deg]:");
        value_an_pitch_offset->tooltip("degrees added to every blade angle");
        value_an_pitch_offset->range(-90, 90);
        value_an_pitch_offset->soft(0);  // typed values are kept inside the range
        value_an_pitch_offset->callback(cb_model);
        Fl_Button* flat = new Fl_Button(15, 90, 310, 25, "offset of a flat lower side...");
        flat->tooltip(
            "the offset of a section whose twist was measured on its flat lower side, "
            "from its coordinates file (*.dat)");
        flat->callback(cb_flat_side);
        window_an_model->end();
        Fl_Group::current(building);
    }
    window_an_model->show();
}

void gui::button_an_flat_side_cb() {
    const std::string name = choose("./airfoils/coordinates/", "coordinates (*.dat)",
                                    dialogs::single, "offset of a flat lower side: *.dat");
    if (name.empty()) return;
    airfoil foil;
    // A contour of fewer than three points is refused because flat_side_offset would return 0 for
    // it, which could not be told from a real offset of 0.
    if (foil.load_selig(name) != 0 || foil.points() < 3) {
        report(1, failure::load, "coordinates file", name);
        return;
    }
    // Rounded to hundredths of a degree: 2.3456 becomes 234.56, then 235, then 2.35.
    value_an_pitch_offset->value(std::round(flat_side_offset(foil) * 100) / 100);
    // Setting a value from code does not run an FLTK widget's callback, so the options are passed
    // on by this direct call.
    check_an_model_cb();
}

// --- batch analysis tab ---

namespace {

// What a batch running on its own thread last reported: written by the batch,
// read by the window.
struct batch_position {
    // Atomic because two threads use them. Each number is whole in itself, but the four are stored
    // one after another, so the window may briefly combine a new job with an old step; the next
    // look puts that right.
    std::atomic<int> job{1};
    std::atomic<int> jobs{0};
    std::atomic<int> step{0};
    std::atomic<int> steps{0};
};

// Gives for example "job 2 of 5 - point 3 of 40", and only "job 2 of 5" while no number of steps
// has been reported.
std::string position_text(const batch_position& p, const std::string& step_name) {
    std::string text = "job " + std::to_string(p.job) + " of " + std::to_string(p.jobs);
    // Read once, so that the test and the printed number agree even if the batch stores a new
    // value in between.
    const int steps = p.steps;
    if (steps > 0)
        text += " - " + step_name + " " + std::to_string(p.step) + " of " + std::to_string(steps);
    return text;
}

// How often the window looks at a running batch.
const double batch_look_seconds = 0.05;

}  // namespace

// Runs a batch on a thread of its own while the window keeps drawing: every
// control but the batch's "cancel" is inactive meanwhile, and `line` shows
// the job and step the batch reports. Closing the window cancels the batch;
// the window goes once the batch has stopped. Otherwise, when the batch did
// not complete, one message says what failed.
void gui::run_batch(Fl_Box* line, Fl_Button* cancel, const std::string& step_name, int jobs,
                    const std::function<int(const batch_progress&, const cancel_flag*)>& run,
                    const batch_report& outcome) {
    // Lives on this function's stack although the worker writes to it. That holds because the
    // worker is joined before the function returns.
    batch_position position;
    position.jobs = jobs;
    const batch_progress store = [&position](int job, int count, int step, int steps) {
        position.job = job;
        position.jobs = count;
        position.step = step;
        position.steps = steps;
    };
    // Both flags are cleared before the worker starts; a cancellation left over from an earlier
    // batch would otherwise stop this one at once.
    batch_cancel_ = false;
    close_asked_ = false;
    batch_running_ = true;
    tabs_main->deactivate();
    // The button may still be inactive from an earlier batch that was cancelled, because the loop
    // below deactivates it then.
    cancel->activate();
    cancel->show();

    std::atomic<bool> finished{false};
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            // The return value is not used; what went wrong is read from outcome once the worker
            // has ended.
            run(store, &batch_cancel_);
        } catch (...) {
            // An exception leaving a thread's function would end the program, so it is kept here
            // and thrown again on the window's thread.
            failure = std::current_exception();
        }
        // Set last, and after an exception too; otherwise the loop below would wait for ever.
        finished = true;
    });
    std::string shown;
    do {
        std::string text = position_text(position, step_name);
        if (batch_cancel_) text += " - cancelling";
        // The line is redrawn only when its text changed, not at every look.
        if (text != shown) {
            shown = text;
            // copy_label keeps a copy of its own, which is needed because text ends with this turn
            // of the loop.
            line->copy_label(text.c_str());
            line->redraw();
            cancel->redraw();
        }
        if (batch_cancel_) cancel->deactivate();
        // Handles the window's events and returns after 0.05 seconds at the latest. The cancel
        // button and window_main_cb run inside this call, so batch_cancel_ and close_asked_ can
        // change here.
        if (!finished) Fl::wait(batch_look_seconds);
    } while (!finished);
    // Only after the join may failure and outcome be read, since the worker no longer writes to
    // them.
    worker.join();

    line->copy_label("");
    line->redraw();
    cancel->hide();
    tabs_main->activate();
    batch_running_ = false;
    // Thrown only after the tabs are active again and batch_running_ is cleared, so the window is
    // back in its normal state if a caller handles the exception.
    if (failure) std::rethrow_exception(failure);
    // The user has asked to leave, so the window closes without the message about an incomplete
    // batch.
    if (close_asked_) {
        window_main->hide();
        return;
    }
    const std::string problems = outcome.problems_text();
    if (!problems.empty() && dlg.message) dlg.message("The batch did not complete.\n\n" + problems);
}

Fl_Callback* const gui::cb_window_main = call<&gui::window_main_cb>;

// The close button or Escape: during a batch the batch is cancelled first and
// the window goes when it has stopped; otherwise at once. Escape, pressed
// easily by mistake, asks first during a batch.
void gui::window_main_cb() {
    // This runs inside the Fl::wait of run_batch while a batch is going. It only sets the flags;
    // run_batch hides the window after the worker has stopped, even if the batch ended while the
    // question was open.
    if (batch_running_) {
        const bool escape = Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape;
        // Once closing has been asked for, a further Escape does not ask again. Without an ask
        // function Escape is ignored during a batch, while the close button still works.
        if (escape && !close_asked_ &&
            !(dlg.ask && dlg.ask("A batch is running. Cancel it and close the window?",
                                 "Keep running", "Cancel and close")))
            return;
        close_asked_ = true;
        batch_cancel_ = true;
        return;
    }
    window_main->hide();
}

Fl_Callback* const gui::cb_counter_ba_job = call<&gui::counter_ba_job_cb>;
Fl_Callback* const gui::cb_del1 = call<&gui::button_ba_del_cb>;
Fl_Callback* const gui::cb_sel = call<&gui::button_ba_sel_prop_cb>;
Fl_Callback* const gui::cb_sel1 = call<&gui::button_ba_sel_env_cb>;
Fl_Callback* const gui::cb_save3 = call<&gui::button_ba_save_to_cb>;
Fl_Callback* const gui::cb_set3 = call<&gui::button_ba_set_cb>;
Fl_Callback* const gui::cb_add1 = call<&gui::button_ba_add_job_cb>;
Fl_Callback* const gui::cb_save4 = call<&gui::button_ba_save_cb>;
Fl_Callback* const gui::cb_load3 = call<&gui::button_ba_load_cb>;
Fl_Callback* const gui::cb_EXECUTE = call<&gui::button_ba_exec_cb>;
Fl_Callback* const gui::cb_plot = call<&gui::button_ba_plot_cb>;
Fl_Callback* const gui::cb_cancel = call<&gui::button_ba_cancel_cb>;

// Serves both batch tabs. The job on the counter is looked up first, since it is the one the user
// means, and the first job becomes current afterwards. The last job is never deleted; false tells
// the caller that there is nothing to refresh.
template <class Batch>
bool gui::delete_shown_job(Batch& batch, const Fl_Counter* counter) {
    if (batch.jobs() <= 1) return false;
    batch.goto_job(to_count(counter->value()));
    batch.delete_job();
    batch.rewind();
    return true;
}

// The folder, filter, titles and wording come from kind, so both batch tabs share the code. An
// empty name ends it without a message.
template <class Batch>
void gui::save_batch(Batch& batch, const batch_file_kind& kind) {
    std::string name = choose(kind.folder, kind.filter, dialogs::create, kind.save_title);
    if (name.empty()) return;
    report(batch.save(name), failure::save, kind.what, name);
}

// The member function passed as show refreshes the tab of the batch in question. It runs after a
// cancelled choice or a failed load too, and before the message.
template <class Batch>
void gui::load_batch(Batch& batch, const batch_file_kind& kind, void (gui::*show)()) {
    std::string name = choose(kind.folder, kind.filter, dialogs::single, kind.load_title);
    int result = name.empty() ? 0 : batch.load(name);
    (this->*show)();
    report(result, failure::load, kind.what, name);
}

namespace {

// The fields are folder, filter, save title, load title and the wording used in messages, in the
// order save_batch and load_batch expect.
const gui::batch_file_kind analysis_batch_file = {"./batch_analysis/", "batch-analysis (*.ba)",
                                                  "save *.ba", "load *.ba", "batch-analysis file"};
const gui::batch_file_kind polar_batch_file = {"./batch_polar/", "batch-polar (*.bp)", "save *.bp",
                                               "load *.bp", "batch-polar file"};

}  // namespace

// Makes the job on the counter the current one; the file choices and the "set" button then work on
// that job.
void gui::counter_ba_job_cb() {
    analysis_batch.goto_job(to_count(counter_ba_job->value()));
    ba_batch_job_upd();
}

void gui::button_ba_del_cb() {
    if (delete_shown_job(analysis_batch, counter_ba_job)) ba_batch_job_upd();
}

// Stores the name in the current job only; the propeller itself is not loaded here. After a
// cancelled choice or a refused file the job keeps its old name.
void gui::button_ba_sel_prop_cb() {
    std::string name =
        choose("./propellers/", "propeller (*.prop)", dialogs::single, "load *.prop");
    if (wrong_kind(name, file_kind::propeller)) name.clear();
    if (!name.empty()) analysis_batch.prop_file(name);
    ba_batch_job_upd();
}

void gui::button_ba_sel_env_cb() {
    std::string name =
        choose("./environments/", "environment (*.env)", dialogs::single, "load *.env");
    if (wrong_kind(name, file_kind::environment)) name.clear();
    if (!name.empty()) analysis_batch.env_file(name);
    ba_batch_job_upd();
}

// Only names the file for the results; it is written when the batch runs.
void gui::button_ba_save_to_cb() {
    std::string name = choose("./userdata/", "results (*.csv)", dialogs::create, "save *.csv");
    if (!name.empty()) analysis_batch.save_to(name);
    ba_batch_job_upd();
}

// Overwrites the current job with the fields. The two step counts are whole numbers read from the
// text of their fields, so "10.5" counts as 10; the limits of the ranges stay as decimals.
void gui::button_ba_set_cb() {
    analysis_batch.prop_file(input_ba_prop_file->value());
    analysis_batch.env_file(input_ba_env_file->value());
    analysis_batch.save_to(input_ba_save_to->value());
    analysis_batch.rpm_from(value_ba_rpm_from->value());
    analysis_batch.rpm_steps(count_of(value_ba_rpm_steps));
    analysis_batch.rpm_to(value_ba_rpm_to->value());
    analysis_batch.velocity_from(value_ba_velocity_from->value());
    analysis_batch.velocity_steps(count_of(value_ba_velocity_steps));
    analysis_batch.velocity_to(value_ba_velocity_to->value());
}

// The new job gets the values now in the fields. Afterwards the first job is current and on
// display, whatever place the new one took.
void gui::button_ba_add_job_cb() {
    analysis_batch.add_job(input_ba_prop_file->value(), input_ba_env_file->value(),
                           input_ba_save_to->value(), value_ba_rpm_from->value(),
                           count_of(value_ba_rpm_steps), value_ba_rpm_to->value(),
                           value_ba_velocity_from->value(), count_of(value_ba_velocity_steps),
                           value_ba_velocity_to->value());
    analysis_batch.rewind();
    ba_batch_job_upd();
}

void gui::button_ba_save_cb() { save_batch(analysis_batch, analysis_batch_file); }

void gui::button_ba_load_cb() {
    load_batch(analysis_batch, analysis_batch_file, &gui::ba_batch_job_upd);
}

// run_batch returns only when the batch has ended, so the lines after it work on the finished
// report. That report is passed in before the run fills it and must therefore be the batch's own
// object.
void gui::button_ba_exec_cb() {
    run_batch(
        box_ba_progress, button_ba_cancel, "point", analysis_batch.jobs(),
        [this](const batch_progress& progress, const cancel_flag* cancel) {
            return analysis_batch.exec(files, progress, cancel);
        },
        analysis_batch.report());
    // Remembers for each results file the options it was computed with. Jobs whose file was not
    // written add nothing, and a file written again gets the options of the latest run.
    for (const job_report& j : analysis_batch.report().jobs)
        if (j.file_result == file_state::written) written_with[j.file] = analysis_batch.options();
    analysis_batch.rewind();
    ba_batch_job_upd();
}

// Plots the results file of the job on the counter, whose cursor is set first because the file
// names below come from the current job.
void gui::button_ba_plot_cb() {
    analysis_batch.goto_job(to_count(counter_ba_job->value()));
    const std::string file = analysis_batch.save_to();
    // With an error code the test does not throw; a path that cannot be examined counts as a file
    // that does not exist.
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        if (dlg.message)
            dlg.message("There is no results file \"" + file + "\" to plot yet: job " +
                        std::to_string(analysis_batch.nr_of_job()) +
                        " writes it when the batch runs (\"EXECUTE\").");
        return;
    }
    if (!window_ba_plot) window_ba_plot = std::make_unique<plot_window>(dlg);
    plot_options options;
    options.title = plot_title(analysis_batch.prop_file(), file);
    window_ba_plot->show_file(file, options);
}
// Only raises the flag that the worker was given. The loop in run_batch then adds " - cancelling"
// to the line and deactivates the button while the worker comes to its end.
void gui::button_ba_cancel_cb() { batch_cancel_ = true; }

// --- polar calculation tab ---

Fl_Callback* const gui::cb_counter_pc_job = call<&gui::counter_pc_job_cb>;
Fl_Callback* const gui::cb_del2 = call<&gui::button_pc_del_cb>;
Fl_Callback* const gui::cb_select3 = call<&gui::button_pc_sel_coords_cb>;
Fl_Callback* const gui::cb_save5 = call<&gui::button_pc_save_to_cb>;
Fl_Callback* const gui::cb_set4 = call<&gui::button_pc_set_cb>;
Fl_Callback* const gui::cb_add2 = call<&gui::button_pc_add_job_cb>;
Fl_Callback* const gui::cb_save6 = call<&gui::button_pc_save_cb>;
Fl_Callback* const gui::cb_load4 = call<&gui::button_pc_load_cb>;
Fl_Callback* const gui::cb_EXECUTE1 = call<&gui::button_pc_exec_cb>;
Fl_Callback* const gui::cb_cancel1 = call<&gui::button_pc_cancel_cb>;

void gui::counter_pc_job_cb() {
    polar_batch.goto_job(to_count(counter_pc_job->value()));
    pc_batch_job_upd();
}

// The tab is refreshed only when a job was really deleted, which delete_shown_job refuses for the
// last one.
void gui::button_pc_del_cb() {
    if (delete_shown_job(polar_batch, counter_pc_job)) pc_batch_job_upd();
}

// Stores the name of the coordinates file in the current job; the contour is not used until the
// batch runs.
void gui::button_pc_sel_coords_cb() {
    std::string name =
        choose("./airfoils/coordinates/", "coordinates (*.dat)", dialogs::single, "load *.dat");
    if (wrong_kind(name, file_kind::coordinates)) name.clear();
    if (!name.empty()) polar_batch.coordinates_file(name);
    pc_batch_job_upd();
}

void gui::button_pc_save_to_cb() {
    std::string name = choose("./polars/", "polardata (*.pol)", dialogs::create, "save *.pol");
    if (!name.empty()) polar_batch.save_to(name);
    pc_batch_job_upd();
}

// Overwrites the current polar job with the fields. Panels, iterations and Reynolds steps are
// counts taken from the typed text, while the remaining numbers are passed on as decimals.
void gui::button_pc_set_cb() {
    polar_batch.coordinates_file(input_pc_coordinates_file->value());
    polar_batch.save_to(input_pc_save_to->value());
    polar_batch.panels(count_of(value_pc_panels));
    polar_batch.le_te(value_pc_le_te->value());
    polar_batch.ncrit(value_pc_ncrit->value());
    polar_batch.iterations(count_of(value_pc_iterations));
    polar_batch.rnr_from(value_pc_rnr_from->value());
    polar_batch.rnr_steps(count_of(value_pc_rnr_steps));
    polar_batch.rnr_to(value_pc_rnr_to->value());
    polar_batch.aoa_from(value_pc_aoa_from->value());
    polar_batch.aoa_to_pos(value_pc_aoa_to_pos->value());
    polar_batch.aoa_to_neg(value_pc_aoa_to_neg->value());
    polar_batch.aoa_inc(value_pc_aoa_inc->value());
}

// As in the analysis tab, the fields become a new job and the first job is shown afterwards.
void gui::button_pc_add_job_cb() {
    polar_batch.add_job(input_pc_coordinates_file->value(), input_pc_save_to->value(),
                        count_of(value_pc_panels), value_pc_le_te->value(), value_pc_ncrit->value(),
                        count_of(value_pc_iterations), value_pc_rnr_from->value(),
                        count_of(value_pc_rnr_steps), value_pc_rnr_to->value(),
                        value_pc_aoa_from->value(), value_pc_aoa_to_pos->value(),
                        value_pc_aoa_to_neg->value(), value_pc_aoa_inc->value());
    polar_batch.rewind();
    pc_batch_job_upd();
}

void gui::button_pc_save_cb() { save_batch(polar_batch, polar_batch_file); }

void gui::button_pc_load_cb() { load_batch(polar_batch, polar_batch_file, &gui::pc_batch_job_upd); }

// Runs like the analysis batch, with the Reynolds number as the step shown: "job 1 of 2 -
// reynoldsnr 3 of 8". No analysis options are recorded, since they play no part here.
void gui::button_pc_exec_cb() {
    run_batch(
        box_pc_progress, button_pc_cancel, "reynoldsnr", polar_batch.jobs(),
        [this](const batch_progress& progress, const cancel_flag* cancel) {
            return polar_batch.exec(progress, cancel);
        },
        polar_batch.report());
    polar_batch.rewind();
    pc_batch_job_upd();
}

void gui::button_pc_cancel_cb() { batch_cancel_ = true; }

// --- airfoil generation tab ---

namespace {

// The message for stations that got no contour, and why.
std::string skipped_stations_text(const std::vector<int>& stations, const std::string& why_one,
                                  const std::string& why_many) {
    // Builds the list with commas, so stations 2 and 5 give "2, 5". Callers pass at least one
    // station; the number of stations picks the singular or plural wording.
    std::string list;
    for (int nr : stations) list += (list.empty() ? "" : ", ") + std::to_string(nr);
    if (stations.size() == 1)
        return "No coordinates file was written for station " + list + ": " + why_one + ".";
    return "No coordinates file was written for stations " + list + ": " + why_many + ".";
}

// The message for values whose contour has points that are no finite numbers.
std::string not_finite_text(double camber, double position, double thickness) {
    return "No contour was made for camber " + fmt_g(camber) + ", position " + fmt_g(position) +
           " and thickness " + fmt_g(thickness) +
           ": some of its points would not be finite numbers (at a position of 1 the camber line "
           "has no height at the trailing edge).";
}

}  // namespace

Fl_Callback* const gui::cb_set5 = call<&gui::button_ag_set_cb>;
Fl_Callback* const gui::cb_naca_set = call<&gui::button_ag_naca_set_cb>;

// A refused designation or number of points is said; the preview stays.
void gui::button_ag_naca_set_cb() {
    const double points = value_ag_naca_points->value();
    const std::string digits = input_ag_naca->value();
    // The negated range test also catches NaN. Within the limits a fraction such as 40.5 is
    // refused rather than cut off, and the cast to int below is then exact.
    if (!(points >= naca4_min_points && points <= 1000) || points != std::floor(points)) {
        if (dlg.message) dlg.message("The points per side are a whole number from 3 to 1000.");
        return;
    }
    // The section is built in an airfoil of its own, so a refused designation changes neither the
    // preview file nor the propeller.
    airfoil foil;
    const naca4_error e = create_naca4(foil, digits, static_cast<int>(points));
    if (e != naca4_error::none) {
        if (dlg.message)
            dlg.message("\"" + digits + "\" is no NACA four-digit section: " + naca4_problem(e) +
                        ".");
        return;
    }
    // The preview file is what passes the contour on: button_ag_save_cb later copies from it,
    // whether it was written here or by button_ag_set_cb.
    const int result = foil.save_selig(ag_preview_file);
    ag_ctb_upd();
    report(result, failure::save, "coordinates file", ag_preview_file);
}
Fl_Callback* const gui::cb_save7 = call<&gui::button_ag_save_cb>;
Fl_Callback* const gui::cb_generate = call<&gui::button_ag_gen_act_prop_cb>;

// Values whose contour would hold points that are not finite numbers are
// refused: the preview stays as it was.
void gui::button_ag_set_cb() {
    airfoil foil;
    const double camber = value_ag_camber->value();
    const double position = value_ag_position->value();
    const double thickness = value_ag_thickness->value();
    // The check comes before the save, so values without a usable contour never reach the preview
    // file.
    if (foil.create_ctb(camber, position, thickness) != 0) {
        ag_ctb_upd();
        if (dlg.message) dlg.message(not_finite_text(camber, position, thickness));
        return;
    }
    int result = foil.save_selig(ag_preview_file);
    ag_ctb_upd();
    report(result, failure::save, "coordinates file", ag_preview_file);
}

// Saves the contour of the last preview, not the values now in the fields. The preview file is
// read before a name is asked for, so a missing one is reported without a pointless choice.
void gui::button_ag_save_cb() {
    airfoil foil;
    if (foil.load_selig(ag_preview_file, files) != 0) {
        report(1, failure::load, "coordinates file", ag_preview_file);
        return;
    }
    std::string name = choose("./userdata/", "coordinates (*.dat)", dialogs::create, "save *.dat");
    if (name.empty()) return;
    report(foil.save_selig(name), failure::save, "coordinates file", name);
}

// One contour per station with the same absolute thickness, written to
// "./userdata/<propeller name> - <station number>.dat". A station whose chord
// is 0 or less would get no finite heights and is skipped, as is one whose
// contour has points that are not finite numbers (a position of 1); skipped
// stations and files that could not be written are named in one message at
// the end.
void gui::button_ag_gen_act_prop_cb() {
    airfoil foil;
    std::vector<int> no_chord;
    std::vector<int> not_finite;
    std::string problems;
    // Walks with the propeller's own cursor and leaves it on the end position;
    // goto_counter_station puts it back when a station is next edited.
    for (prop.rewind(); !prop.at_end(); prop.next_station()) {
        const double chord = prop.station().chord();
        const int nr = prop.nr_of_station();
        // The negated test also skips a chord that is NaN. It protects the division by the chord
        // below.
        if (!(chord > 0)) {
            no_chord.push_back(nr);
            continue;
        }
        // The contour's thickness is a fraction of the chord, so the absolute thickness is divided
        // by it, both in the same unit: 0.003 on a chord of 0.03 gives 0.1, and on a chord of 0.02
        // gives 0.15.
        if (foil.create_ctb(value_ag_camber->value(), value_ag_position->value(),
                            value_ag_abs_thickness->value() / chord) != 0) {
            not_finite.push_back(nr);
            continue;
        }
        const std::string file = "./userdata/" + prop.name() + " - " + std::to_string(nr) + ".dat";
        // A file that could not be written is noted and the loop goes on, so one failure does not
        // cost the remaining stations their contours.
        if (foil.save_selig(file) != 0)
            problems += failure_text(failure::save, "coordinates file", file) + "\n";
    }
    if (!no_chord.empty())
        problems +=
            skipped_stations_text(no_chord, "its chord is 0 or less", "their chord is 0 or less") +
            "\n";
    if (!not_finite.empty())
        problems += skipped_stations_text(not_finite,
                                          "its contour would have points that are not finite "
                                          "numbers",
                                          "their contours would have points that are not finite "
                                          "numbers") +
                    "\n";
    // Each part ends with a line break, and the last one is cut off here. The test for an empty
    // text comes first, since its size less 1 would wrap around.
    if (!problems.empty() && dlg.message) dlg.message(problems.substr(0, problems.size() - 1));
}

Fl_Callback* const gui::cb_import1 = call<&gui::button_pc_import_cb>;

// Unlike the geometry import, this window gets no callback, so nothing in this tab is refreshed
// from it.
void gui::button_pc_import_cb() {
    if (!window_pc_import) window_pc_import = std::make_unique<polar_import_window>(dlg);
    window_pc_import->window->show();
}
