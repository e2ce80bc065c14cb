// The refresh functions of the window: they copy model values into the
// widgets of a tab and redraw it; they change nothing in the model but the
// propeller's cursor where the propeller editor needs it.
#include "gui/updates.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include <FL/fl_draw.H>

#include "core/textio.h"
#include "gui/gui.h"
#include "gui/result_fields.h"
#include "plot/plot.h"

namespace {

// Writes v into a value input and always rewrites its text, also when the
// value did not change but the text was emptied.
void show_value(Fl_Value_Input* w, double v) {
    w->value(v);
    char text[128];
    w->format(text);
    w->input.value(text);
}

// The number goes in before the text is emptied, because setting a changed value makes FLTK write
// the text again. The field then holds 0 behind an empty text, and a later 0 appears only because
// show_value() rewrites the text itself.
void show_empty(Fl_Value_Input* w) {
    w->value(0);
    w->input.value("");
}

// A batch tab's job counter on job nr of jobs, and the number of jobs.
void show_job_count(Fl_Counter* counter, Fl_Value_Output* count, int nr, int jobs) {
    counter->value(nr);
    counter->maximum(jobs);
    count->value(jobs);
}

}  // namespace

// --- propeller editor tab ---

void gui::pe_prop_values_upd() {
    input_pe_name->value(prop.name().c_str());
    show_value(value_pe_blades, prop.blades());
    show_value(value_pe_diameter, prop.diameter());
    group_pe_prop_values->redraw();
    an_state_upd();  // the fields now hold the set values
}

// Shows the station at the propeller's cursor without moving it, so the cursor has to stand on the
// wanted station beforehand.
void gui::pe_sta_values_upd() {
    Fl_Value_Input* fields[] = {value_pe_radius, value_pe_chord, value_pe_angle, value_pe_offset_x,
                                value_pe_offset_y};
    output_pe_stations->value(prop.stations());
    if (prop.at_end()) {
        // No station to show (a propeller without stations).
        counter_pe_station->value(0);
        counter_pe_station->maximum(0);
        counter_pe_station->deactivate();
        for (Fl_Value_Input* f : fields) show_empty(f);
        input_pe_af_filename->value("");
    } else {
        counter_pe_station->activate();
        counter_pe_station->value(prop.nr_of_station());
        counter_pe_station->maximum(prop.stations());
        const sta_data& st = prop.station();
        show_value(value_pe_radius, prop.station_radius());
        show_value(value_pe_chord, st.chord());
        show_value(value_pe_angle, st.angle());
        show_value(value_pe_offset_x, st.offset.x);
        show_value(value_pe_offset_y, st.offset.y);
        input_pe_af_filename->value(st.af_filename().c_str());
    }
    group_pe_sta_values->redraw();
}

void gui::pe_airfoil_upd() {
    if (prop.at_end()) {
        input_pe_af_name->value("");
        input_pe_selig_filename->value("");
        input_pe_polar_filename->value("");
        // The view keeps its contour until another is loaded or it is cleared, so without this the
        // airfoil of the station shown before would remain.
        airfoil_box_pe->clear();
    } else {
        const airfoil& foil = prop.station().foil;
        input_pe_af_name->value(foil.name().c_str());
        input_pe_selig_filename->value(foil.selig_filename().c_str());
        input_pe_polar_filename->value(foil.polar_filename().c_str());
        airfoil_box_pe->load_selig(foil.selig_filename());
    }
    group_pe_airfoil->redraw();
}

void gui::pe_blade_viewer_upd() {
    propeller_box_pe->set_prop(&prop);
    propeller_box_pe->redraw();
    // redraw() only marks the widget, so this call runs before the blade is drawn. The drawing
    // later walks the cursor of this same propeller over the stations and returns it to the
    // station number it found.
    goto_counter_station();
}

// --- environment editor tab ---

void gui::ee_env_values_upd() {
    // show_value() replaces the text even when the number is the same, so anything typed here but
    // not set is lost on this refresh.
    show_value(value_ee_velocity, env.velocity());
    show_value(value_ee_rpm, env.rpm());
    show_value(value_ee_density, env.density());
    show_value(value_ee_viscosity, env.viscosity());
    group_ee_env_values->redraw();
    an_state_upd();  // the fields now hold the set values
}

// --- analysis tab ---

void gui::an_tot_res_upd() {
    tot_results.rewind();
    // Without a result the outputs keep what they showed, and data() is not asked for an entry.
    if (tot_results.size() == 0) return;
    const tot_res& t = tot_results.data();
    const std::pair<Fl_Value_Output*, double> outputs[] = {
        {output_an_thrust, t.thrust()}, {output_an_torque, t.torque()},
        {output_an_power, t.power()},   {output_an_adv_ratio, t.adv_ratio()},
        {output_an_eff, t.eff()},       {output_an_ct, t.ct()},
        {output_an_cp, t.cp()}};
    // The output's label is an argument of no_value_reason(), so it is more than display text:
    // rewording it can change which values are withheld.
    for (const auto& [output, v] : outputs) {
        // An efficiency that is not propulsive means nothing: shown as no
        // value, the computed one in the tooltip.
        const std::string why = no_value_reason(t, output->label(), v, prop.diameter());
        output->value(why.empty() ? v : std::numeric_limits<double>::quiet_NaN());
        // The reason is a local string that ends with this pass, hence the copying tooltip call;
        // the null one removes a reason left by an earlier result.
        if (why.empty())
            output->tooltip(nullptr);
        else
            output->copy_tooltip(why.c_str());
        output->redraw();
    }
    output_an_extended->value(t.extended());
}

// Compares the text typed in six fields with the values set in the model and returns the names of
// those that differ, in the order of the table below. It also colours the fields and sets their
// tooltips, so calling it refreshes these marks too.
std::vector<std::string> gui::unset_fields() {
    std::vector<std::string> out;
    auto differs = [](const Fl_Value_Input* field, double set) {
        const double typed = to_double(field->input.value());
        // NaN is unequal even to itself, so a NaN on both sides needs the second test, or the
        // field would stay marked. With 1200 typed and 1000 set neither test holds and the field
        // counts as unset.
        return !(typed == set || (std::isnan(typed) && std::isnan(set)));
    };
    const std::pair<Fl_Value_Input*, double> fields[] = {
        {value_ee_velocity, env.velocity()}, {value_ee_rpm, env.rpm()},
        {value_ee_density, env.density()},   {value_ee_viscosity, env.viscosity()},
        {value_pe_blades, prop.blades()},    {value_pe_diameter, prop.diameter()}};
    const Fl_Color unset_colour = fl_rgb_color(255, 236, 170);
    for (const auto& [field, set] : fields) {
        const bool unset = differs(field, set);
        const Fl_Color want = unset ? unset_colour : FL_BACKGROUND2_COLOR;
        if (field->color() != want) {
            field->color(want);
            field->redraw();
        }
        field->tooltip(unset ? "typed but not set: press \"set\" to use it" : nullptr);
        if (unset) {
            // The label's name, without its unit and colon.
            std::string name = field->label();
            // Cuts at whichever mark comes first: a label "Velocity [m/s]:" has them at 8 and 14
            // and gives "Velocity", while "Blades:" gives "Blades". A mark not found yields npos,
            // the largest value, so a label with neither stays whole. The label must not be null.
            name = name.substr(0, std::min(name.find(" ["), name.find(':')));
            out.push_back(name);
        }
    }
    return out;
}

void gui::an_state_upd() {
    if (box_an_state == nullptr) return;  // while the window is built
    // Called ahead of the test for an analysis, so that the fields are marked even when there are
    // no results yet.
    const std::vector<std::string> unset = unset_fields();
    std::string unset_text;
    for (const std::string& n : unset) unset_text += (unset_text.empty() ? "" : ", ") + n;
    if (!unset_text.empty()) unset_text = "typed, not set: " + unset_text;
    if (!analysed_) {
        box_an_state->copy_label(unset_text.c_str());
        box_an_state->labelcolor(FL_RED);
        group_an_results->redraw();
        return;
    }
    // The point comes from an_env, not from the env that the fields are compared with: the label
    // describes results already shown, and env may have been set anew since.
    const std::string point = fmt_g(an_env.rpm()) + " rpm, " + fmt_g(an_env.velocity()) + " m/s, " +
                              fmt_g(an_env.density()) + " kg/m3";
    box_an_point->copy_label((point + "; " + options_text(an_options)).c_str());
    box_an_point->copy_tooltip(("the shown results: " + point + ", viscosity " +
                                fmt_g(an_env.viscosity()) + " Pa*s; " + options_text(an_options))
                                   .c_str());
    tot_results.rewind();
    const int failed = tot_results.size() > 0 ? tot_results.data().errors() : 0;
    std::string state =
        std::to_string(failed) + " of " + std::to_string(sta_rows.size()) + " stations failed";
    if (!unset_text.empty()) state += "; " + unset_text;
    box_an_state->copy_label(state.c_str());
    // Either cause turns the line red: "0 of 20 stations failed; typed, not set: rpm" is red as
    // well, since the typed value is not in use.
    box_an_state->labelcolor(failed > 0 || !unset.empty() ? FL_RED : FL_FOREGROUND_COLOR);
    group_an_results->redraw();
}

std::string gui::plot_title(const std::string& prop_file, const std::string& results_file) const {
    std::string title = "propeller " + prop_file;
    // A lookup with find() adds no entry, so a results file without recorded options simply gets a
    // title without them.
    const auto it = written_with.find(results_file);
    if (it != written_with.end()) title += "; " + options_text(it->second);
    return title;
}

void gui::an_sta_res_upd() {
    const std::pair<Fl_Plot_Box*, station_quantity> charts[] = {
        {chart_an_thrust, station_quantity::thrust}, {chart_an_torque, station_quantity::torque},
        {chart_an_rnr, station_quantity::rnr},       {chart_an_aoa, station_quantity::aoa},
        {chart_an_cl, station_quantity::cl},         {chart_an_error, station_quantity::error}};
    // figure() draws each chart into its image at once, so the work is done here and the later
    // redraw only puts the images on the screen.
    for (const auto& [chart, q] : charts) chart->figure(station_figure(sta_rows, q));
    group_an_sta_res->redraw();
}

// --- batch analysis tab ---

void gui::ba_batch_job_upd() {
    // Reads the job the batch currently stands on and does not select one, so the batch has to be
    // moved before the refresh.
    show_job_count(counter_ba_job, output_ba_jobs, analysis_batch.nr_of_job(),
                   analysis_batch.jobs());
    input_ba_prop_file->value(analysis_batch.prop_file().c_str());
    input_ba_env_file->value(analysis_batch.env_file().c_str());
    input_ba_save_to->value(analysis_batch.save_to().c_str());
    show_value(value_ba_rpm_from, analysis_batch.rpm_from());
    show_value(value_ba_rpm_steps, analysis_batch.rpm_steps());
    show_value(value_ba_rpm_to, analysis_batch.rpm_to());
    show_value(value_ba_velocity_from, analysis_batch.velocity_from());
    show_value(value_ba_velocity_steps, analysis_batch.velocity_steps());
    show_value(value_ba_velocity_to, analysis_batch.velocity_to());
    group_ba_jobs->redraw();
}

// --- polar calculation tab ---

void gui::pc_batch_job_upd() {
    show_job_count(counter_pc_job, output_pc_jobs, polar_batch.nr_of_job(), polar_batch.jobs());
    input_pc_coordinates_file->value(polar_batch.coordinates_file().c_str());
    input_pc_save_to->value(polar_batch.save_to().c_str());
    show_value(value_pc_panels, polar_batch.panels());
    show_value(value_pc_le_te, polar_batch.le_te());
    show_value(value_pc_ncrit, polar_batch.ncrit());
    show_value(value_pc_iterations, polar_batch.iterations());
    show_value(value_pc_rnr_from, polar_batch.rnr_from());
    show_value(value_pc_rnr_steps, polar_batch.rnr_steps());
    show_value(value_pc_rnr_to, polar_batch.rnr_to());
    show_value(value_pc_aoa_from, polar_batch.aoa_from());
    show_value(value_pc_aoa_to_pos, polar_batch.aoa_to_pos());
    show_value(value_pc_aoa_to_neg, polar_batch.aoa_to_neg());
    show_value(value_pc_aoa_inc, polar_batch.aoa_inc());
    group_pc_jobs->redraw();
}

// --- airfoil generation tab ---

void gui::ag_ctb_upd() {
    // The preview is read from its file at every call, so the file has to be written in full
    // before this runs.
    airfoil_box_ag->load_selig(ag_preview_file);
    group_ag_ctb->redraw();
}
