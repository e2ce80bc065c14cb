// The geometry and polar import windows: fields for the choices the command
// line's import and import-polar take, over the same model functions.
#include "gui/import_windows.h"

#include <cmath>

#include <FL/Fl_Box.H>

#include "core/geometry_import.h"
#include "core/polar.h"
#include "core/polar_import.h"
#include "core/section.h"
#include "core/textio.h"

namespace {

// Adapts a member function to FLTK's plain function callbacks. The untyped data pointer must be
// the Window object that registered the button, since the cast has no check.
template <class Window>
void call(Fl_Widget* w, void* data, void (Window::*member)()) {
    (void)w;
    (static_cast<Window*>(data)->*member)();
}

// The same for members that report success. The bool is dropped here because an FLTK callback
// returns nothing; import() has shown its message by then.
template <class Window>
void call_bool(Fl_Widget* w, void* data, bool (Window::*member)()) {
    (void)w;
    (static_cast<Window*>(data)->*member)();
}

// The new button joins whichever FLTK group is open, so this must run between a window's
// construction and its end(). The label and tip are kept as pointers, not copied, so they must
// outlive the button; string literals do.
Fl_Button* window_button(int x, int y, int w, const char* label, const char* tip, Fl_Callback* cb,
                         void* data) {
    Fl_Button* b = new Fl_Button(x, y, w, 25, label);
    b->tooltip(tip);
    b->callback(cb, data);
    return b;
}

// A count typed into a field, truncated toward zero; NaN as 0.
int count_in(const Fl_Value_Input* field) {
    // Gives -1 for NaN, an infinity, anything below 0 and anything above one million, which
    // import() turns into a refusal. The range test comes before the cast because converting an
    // out-of-range double to int is undefined. 2.7 gives 2, and -0.5 gives -1 rather than 0.
    const double v = field->value();
    if (!std::isfinite(v) || v < 0 || v > 1e6) return -1;
    return static_cast<int>(v);
}

}  // namespace

// --- geometry ---

geometry_import_window::geometry_import_window(const dialogs& dlg,
                                               std::function<void(const propeller&)> imported)
    : dlg_(dlg), imported_(std::move(imported)) {
    // Constructing the window makes it the current group, so the widgets created up to end()
    // become its children. The buttons hold `this` as callback data, so this object must stay at
    // its address while the window exists.
    window = new Fl_Double_Window(440, 300, "import geometry");
    input_table = new Fl_Input(130, 10, 200, 25, "table:");
    window_button(
        335, 10, 95, "choose", "choose the geometry table (r/R c/R beta, CSV, columns)",
        [](Fl_Widget* w, void* d) { call(w, d, &geometry_import_window::choose_table); }, this);
    // The bars split this string into four menu entries with indices 0 to 3. import() uses the
    // index to look up its formats array, so both lists must keep the same order.
    choice_format = new Fl_Choice(130, 40, 200, 25, "format:");
    choice_format->add("detect|uiuc|csv|columns");
    choice_format->value(0);
    input_diameter = new Fl_Input(130, 70, 200, 25, "diameter:");
    input_diameter->tooltip("metres, or inches as 10in; empty: from the file");
    value_blades = new Fl_Value_Input(130, 100, 200, 25, "blades:");
    value_blades->step(1);
    value_blades->value(2);
    input_airfoil = new Fl_Input(130, 130, 200, 25, "airfoil file:");
    window_button(
        335, 130, 95, "choose", "choose the airfoil (*.af) every station names",
        [](Fl_Widget* w, void* d) { call(w, d, &geometry_import_window::choose_airfoil); }, this);
    value_stations = new Fl_Value_Input(130, 160, 200, 25, "stations:");
    value_stations->step(1);
    value_stations->tooltip("0: one station per row; else evenly spaced, interpolated");
    input_name = new Fl_Input(130, 190, 200, 25, "name:");
    input_name->tooltip("empty: from the file");
    value_pitch_offset = new Fl_Value_Input(130, 220, 200, 25, "pitch offset [deg]:");
    value_pitch_offset->tooltip("added to every blade angle");
    check_flat_side = new Fl_Check_Button(335, 220, 100, 25, "flat side");
    check_flat_side->tooltip(
        "the blade angles were measured on the section's flat lower side:\n"
        "add the angle by which its chord line stands nose-up from there");
    button_import = window_button(
        130, 260, 200, "import", "make the table the editor's propeller (not saved)",
        [](Fl_Widget* w, void* d) { call_bool(w, d, &geometry_import_window::import); }, this);
    window->end();
}

// Deleting the window deletes its child widgets too, so the field pointers must not be deleted
// separately.
geometry_import_window::~geometry_import_window() { delete window; }

void geometry_import_window::choose_table() {
    if (!dlg_.choose_file) return;
    const std::string name =
        stored_file_name(dlg_.choose_file("./userdata/", "geometry table (*.txt,*.csv,*.dat)",
                                          dialogs::single, "import geometry table"));
    // An empty name leaves the field alone, so an earlier choice survives.
    if (!name.empty()) input_table->value(name.c_str());
}

void geometry_import_window::choose_airfoil() {
    if (!dlg_.choose_file) return;
    const std::string name = stored_file_name(
        dlg_.choose_file("./airfoils/", "airfoil (*.af)", dialogs::single, "load *.af"));
    if (!name.empty()) input_airfoil->value(name.c_str());
}

// Reads the fields afresh on each press, so typed names count as much as chosen ones. The steps
// run from the cheap checks to the file reading, and the first problem ends the import with a
// message and false.
bool geometry_import_window::import() {
    // Returns false so that a refusal can be shown and returned in one statement. Without a
    // message function the import still fails, only silently.
    const auto say = [this](const std::string& text) {
        if (dlg_.message) dlg_.message(text);
        return false;
    };
    const std::string file = input_table->value();
    if (file.empty()) return say("Choose the geometry table first.");
    geometry_import_options options;
    const std::string diameter = input_diameter->value();
    // An empty field skips the parsing and leaves options.diameter at its default, which asks for
    // the diameter from the file.
    if (!diameter.empty() && !read_diameter(diameter, options.diameter))
        return say("The diameter \"" + diameter +
                   "\" is no length above 0 (metres, or inches as 10in).");
    options.blades = count_in(value_blades);
    options.stations = count_in(value_stations);
    if (options.blades < 0 || options.stations < 0)
        return say("Blades and stations must be whole numbers of 0 or more.");
    // The airfoil name and the typed pitch offset must be stored before the flat side step, which
    // reads the first and adds to the second.
    options.airfoil_file = input_airfoil->value();
    options.name = input_name->value();
    options.pitch_offset = value_pitch_offset->value();
    if (!std::isfinite(options.pitch_offset)) return say("The pitch offset is no number.");
    if (check_flat_side->value()) {
        const flat_side_result flat = flat_side_offset_of(options.airfoil_file);
        if (flat.status == flat_side_status::airfoil_not_read)
            return say("The airfoil file \"" + options.airfoil_file +
                       "\" cannot be read: the flat side needs the section's contour.");
        if (flat.status == flat_side_status::no_contour)
            return say("The coordinates file \"" + flat.coordinates_file + "\" (named in \"" +
                       options.airfoil_file +
                       "\") cannot be read: the flat side needs the section's contour.");
        // The two offsets add up: 1.5 typed and 2 from the section give 3.5 degrees.
        options.pitch_offset += flat.offset;
    }
    // In the order of the menu entries. With no entry selected FLTK's value is -1, which falls
    // back to index 0, detect.
    const geometry_format formats[] = {geometry_format::detect, geometry_format::uiuc,
                                       geometry_format::csv, geometry_format::columns};
    const int chosen = choice_format->value();
    // Filled apart from the editor's propeller, which a failed import therefore leaves untouched.
    propeller prop;
    const geometry_problem p =
        import_geometry_file(file, formats[chosen >= 0 && chosen < 4 ? chosen : 0], options, prop);
    if (p)
        return say("The geometry table \"" + file +
                   "\" was not imported: " + geometry_problem_text(p));
    // Needs a callback to have been given. It receives a reference to a local, so the receiver
    // must copy what it keeps.
    imported_(prop);
    window->hide();
    return true;
}

// --- polars ---

polar_import_window::polar_import_window(const dialogs& dlg) : dlg_(dlg) {
    window = new Fl_Double_Window(440, 300, "import polars");
    browser_files = new Fl_Browser(10, 30, 420, 130,
                                   "XFOIL polar files or XFLR5 exports, one Reynolds number each:");
    // Puts the label above the list, in the 30 pixels left free there.
    browser_files->align(FL_ALIGN_TOP_LEFT);
    window_button(
        10, 165, 205, "add file", "add an XFOIL polar file or XFLR5 export",
        [](Fl_Widget* w, void* d) { call(w, d, &polar_import_window::add_file); }, this);
    window_button(
        225, 165, 205, "clear", "empty the list",
        [](Fl_Widget* w, void* d) { call(w, d, &polar_import_window::clear_files); }, this);
    input_ncrit = new Fl_Input(130, 200, 200, 25, "Ncrit:");
    input_ncrit->tooltip("the Ncrit every file must have; empty: any, as long as they agree");
    input_output = new Fl_Input(130, 230, 200, 25, "save to (*.pol):");
    window_button(
        335, 230, 95, "save to", "choose the polar file to write (*.pol)",
        [](Fl_Widget* w, void* d) { call(w, d, &polar_import_window::choose_output); }, this);
    button_import = window_button(
        130, 265, 200, "import", "merge the files into the polar file",
        [](Fl_Widget* w, void* d) { call_bool(w, d, &polar_import_window::import); }, this);
    window->end();
}

polar_import_window::~polar_import_window() { delete window; }

void polar_import_window::add_file() {
    if (!dlg_.choose_file) return;
    const std::string name = stored_file_name(
        dlg_.choose_file("./polars/", "XFOIL or XFLR5 polar (*)", dialogs::single, "add polar"));
    if (!name.empty()) browser_files->add(name.c_str());
}

void polar_import_window::clear_files() { browser_files->clear(); }

void polar_import_window::choose_output() {
    if (!dlg_.choose_file) return;
    const std::string name = stored_file_name(
        dlg_.choose_file("./polars/", "polardata (*.pol)", dialogs::create, "save *.pol"));
    if (!name.empty()) input_output->value(name.c_str());
}

std::vector<std::string> polar_import_window::files() const {
    std::vector<std::string> list;
    // Fl_Browser numbers its lines from 1, so the loop includes size() itself. The order shown is
    // kept, and so are duplicates.
    for (int i = 1; i <= browser_files->size(); ++i) list.emplace_back(browser_files->text(i));
    return list;
}

// Merges in memory first and saves only once all files were accepted, so a bad input file leaves
// the output file as it was.
bool polar_import_window::import() {
    const auto say = [this](const std::string& text, bool done) {
        if (dlg_.message) dlg_.message(text);
        return done;
    };
    const std::vector<std::string> list = files();
    const std::string out = input_output->value();
    if (list.empty()) return say("Add the polar files to import first.", false);
    if (out.empty()) return say("Choose the polar file to write first.", false);
    // -1 stands for an empty field, meaning no particular Ncrit is demanded. Typed text can't
    // produce it, as negative values are refused below.
    double ncrit = -1;
    const std::string ncrit_text = input_ncrit->value();
    if (!ncrit_text.empty()) {
        const char* p = ncrit_text.c_str();
        const char* const end = p + ncrit_text.size();
        // The scan must use up the whole text: "9" passes, while "9x" stops before the x and is
        // refused. Writing the test as !(ncrit >= 0) also catches NaN, which ncrit < 0 would let
        // through.
        if (!scan_double(p, end, ncrit) || p != end || !(ncrit >= 0))
            return say("Ncrit \"" + ncrit_text + "\" is no number of 0 or more.", false);
    }
    polar merged;
    // Receives the index in the list of the file that caused the problem, for the message.
    std::size_t which = 0;
    const polar_import_problem p = import_polar_files(list, ncrit, merged, which);
    if (p)
        return say("Nothing was written: \"" + list[which] + "\": " + polar_import_problem_text(p),
                   false);
    if (merged.save(out) != 0) return say(failure_text(failure::save, "polar file", out), false);
    // Unlike the geometry import, the window stays open with its list and fields as they are.
    return say("The polar file \"" + out + "\" was written with " +
                   std::to_string(merged.tables().size()) + " Reynolds numbers.",
               true);
}
