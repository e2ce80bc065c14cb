// The airfoil generation tab: its widgets, the preview through "temp.dat",
// saving the preview, and one contour per station of the current propeller.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fake_dialogs.h"
#include "gui/gui.h"
#include "test_support.h"
#include "widget_find.h"

namespace fs = std::filesystem;

namespace {

// First line of "temp.dat", and with it the name of the preview, when "set" is pressed on the
// tab's start values 0.1, 0.4 and 0.01.
const char* const default_name = "CTB - camber: 0.1 - pos: 0.4 - thickness: 0.01";

// The label given here serves as trace text and is not compared with the widget's own, so callers
// check that themselves or find the widget by its label. A null widget ends this helper but not
// the calling test.
void expect_widget(Fl_Widget* w, int x, int y, int width, int height, const char* label,
                   const char* tooltip) {
    ASSERT_NE(w, nullptr) << label;
    SCOPED_TRACE(label);
    EXPECT_EQ(w->x(), x);
    EXPECT_EQ(w->y(), y);
    EXPECT_EQ(w->w(), width);
    EXPECT_EQ(w->h(), height);
    if (tooltip == nullptr)
        EXPECT_EQ(w->tooltip(), nullptr);
    else
        EXPECT_STREQ(w->tooltip(), tooltip);
}

// A propeller named "P" with the given chords, one station per chord.
void use_propeller(gui& g, const std::vector<double>& chords) {
    // The window starts with a propeller that already has a station, so it is emptied first;
    // otherwise the station numbers would not match the positions in `chords`.
    g.prop.clear();
    g.prop.name("P");
    // The step is added before the radius is used: two chords give stations at 0.2 and 0.3, so the
    // radii rise and no station lies at 0.1.
    double radius = 0.1;
    for (double chord : chords) g.prop.add_station(radius += 0.1, chord, 10, 0, 0, "x.af");
}

// Stations count from 1, and the "P" is the name given by use_propeller: station 2 is looked for
// in "userdata/P - 2.dat".
std::string station_file(int nr) { return "userdata/P - " + std::to_string(nr) + ".dat"; }

TEST(AirfoilGenerationTab, Widgets) {
    scratch_dir dir;
    // The window's dialogs hold a pointer to this object, so it is declared before the window and
    // destroyed after it. The other tests keep the same order.
    fake_dialogs fake;
    gui g(fake.seam());
    Fl_Group* ctb = g.group_ag_ctb;
    ASSERT_NE(ctb, nullptr);
    EXPECT_EQ(ctb->parent(), g.group_ag);
    expect_widget(ctb, 290, 35, 285, 390, "CTB", nullptr);
    EXPECT_STREQ(ctb->label(), "CTB");
    EXPECT_EQ(ctb->box(), FL_THIN_UP_BOX);
    EXPECT_EQ(ctb->color(), 50);

    // One expected input field; x, width and height are the same for these fields, so they are not
    // part of the row.
    struct field {
        Fl_Value_Input* widget;
        int y;
        const char* label;
        const char* tooltip;
        double value;
    };
    const field fields[] = {
        {g.value_ag_camber, 65, "max chamber:", "enter maximal camber as a fraction of chord = 1",
         0.1},
        {g.value_ag_position, 85,
         "position:", "enter the position of maximal camber as fraction of chord = 1", 0.4},
        {g.value_ag_thickness, 110, "thickness:", "enter thickness as a fraction of chord = 1",
         0.01},
        {g.value_ag_abs_thickness, 360, "thickness [m]:", "enter the absolute thickness.", 0.001},
    };
    for (const field& f : fields) {
        expect_widget(f.widget, 445, f.y, 70, 25, f.label, f.tooltip);
        EXPECT_STREQ(f.widget->label(), f.label);
        EXPECT_EQ(f.widget->parent(), ctb);
        EXPECT_EQ(f.widget->value(), f.value);
        // With a step of 0 FLTK does not round a value, so small fractions such as 0.001 can be
        // entered as they are.
        EXPECT_EQ(f.widget->step(), 0);
    }
    // These buttons have no member checked here and are looked up by their label, which also
    // proves the label.
    expect_widget(find_widget(ctb, "set"), 300, 140, 265, 25, "set", nullptr);
    expect_widget(find_widget(ctb, "save"), 300, 165, 265, 25, "save", nullptr);
    expect_widget(find_widget(ctb, "generate for actual prop"), 300, 390, 265, 25,
                  "generate for actual prop",
                  "prop_name_nr_of_station.dat will be saved in ./userdata/");
    expect_widget(g.airfoil_box_ag, 300, 195, 265, 160, "view", nullptr);
    EXPECT_EQ(g.airfoil_box_ag->parent(), ctb);
    EXPECT_EQ(g.airfoil_box_ag->border(), 5);
    EXPECT_TRUE(g.airfoil_box_ag->coordinates().empty());  // no temp.dat at start
}

TEST(AirfoilGenerationTab, StartShowsAnExistingPreview) {
    scratch_dir dir;
    // The file must exist before the window is made, because the preview is read while the window
    // starts. The first line becomes the name and the other four lines become the four points.
    write_file("temp.dat", "kept from last time\n1 0\n0 0.1\n0 0\n1 0\n");
    fake_dialogs fake;
    gui g(fake.seam());
    EXPECT_EQ(g.airfoil_box_ag->name(), "kept from last time");
    EXPECT_EQ(g.airfoil_box_ag->coordinates().size(), 4u);
}

TEST(AirfoilGenerationTab, SetWritesThePreviewAndShowsIt) {
    scratch_dir dir;
    fake_dialogs fake;
    gui g(fake.seam());
    press(g.group_ag, "set");
    std::vector<std::string> lines = read_lines("temp.dat");
    // One line for the name and one for each of the 182 points make 183. The check is fatal
    // because the next one reads the first line.
    ASSERT_EQ(lines.size(), 183u);
    EXPECT_EQ(lines[0], default_name);
    EXPECT_EQ(g.airfoil_box_ag->name(), default_name);
    EXPECT_EQ(g.airfoil_box_ag->coordinates().size(), 182u);
    EXPECT_TRUE(fake.messages.empty());

    // A changed field has no effect until "set" is pressed again; then both the file and the shown
    // name carry 0.05.
    g.value_ag_thickness->value(0.05);
    press(g.group_ag, "set");
    EXPECT_EQ(read_lines("temp.dat")[0], "CTB - camber: 0.1 - pos: 0.4 - thickness: 0.05");
    EXPECT_EQ(g.airfoil_box_ag->name(), "CTB - camber: 0.1 - pos: 0.4 - thickness: 0.05");
}

// A directory takes the name of the preview file, so the write fails. It is made after the window,
// which keeps the start out of the test and leaves exactly one message to expect.
TEST(AirfoilGenerationTab, SetThatCannotWriteSaysSo) {
    scratch_dir dir;
    fake_dialogs fake;
    gui g(fake.seam());
    fs::create_directory("temp.dat");  // no file of that name can be written
    press(g.group_ag, "set");
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0], failure_text(failure::save, "coordinates file", "temp.dat"));
}

TEST(AirfoilGenerationTab, SaveCopiesTheContourOfTheLastSet) {
    scratch_dir dir;
    fs::create_directory("userdata");
    fake_dialogs fake;
    gui g(fake.seam());
    press(g.group_ag, "set");
    g.value_ag_camber->value(0.02);  // not set: the saved contour is the earlier one
    // The answer has to be queued before the press, because the chooser is asked while the
    // button's callback runs. The name has no extension, and the file is expected under just that
    // name.
    fake.answer("userdata/mine");
    press(g.group_ag, "save");
    ASSERT_EQ(fake.requests.size(), 1u);
    EXPECT_EQ(fake.requests[0].start_dir, "./userdata/");
    EXPECT_EQ(fake.requests[0].pattern, "coordinates (*.dat)");
    EXPECT_EQ(fake.requests[0].type, dialogs::create);
    EXPECT_EQ(fake.requests[0].title, "save *.dat");
    // Comparing whole files shows that "save" takes the contour from "temp.dat": a contour made
    // from the changed camber would have 0.02 in its first line.
    EXPECT_EQ(read_file("userdata/mine"), read_file("temp.dat"));
    EXPECT_TRUE(fake.messages.empty());

    press(g.group_ag, "save");  // cancelled: nothing written, nothing said
    EXPECT_TRUE(fake.messages.empty());

    // The directory "missing" does not exist, so the write fails. Messages add up over the test,
    // and a count of 1 also confirms that the two saves before were silent.
    fake.answer("missing/mine.dat");
    press(g.group_ag, "save");
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0],
              failure_text(failure::save, "coordinates file", "missing/mine.dat"));
}

TEST(AirfoilGenerationTab, SaveWithoutPreviewOpensNoChooser) {
    scratch_dir dir;
    fake_dialogs fake;
    gui g(fake.seam());
    // This answer is there to be left unused: if the chooser were opened before the preview is
    // read, the request would be recorded and "x.dat" could be written.
    fake.answer("x.dat");
    press(g.group_ag, "save");
    EXPECT_TRUE(fake.requests.empty());
    EXPECT_FALSE(file_exists("x.dat"));
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0], failure_text(failure::load, "coordinates file", "temp.dat"));
}

TEST(AirfoilGenerationTab, GenerateWritesOneContourPerStation) {
    scratch_dir dir;
    fs::create_directory("userdata");
    fake_dialogs fake;
    gui g(fake.seam());
    // The thickness in a name is the absolute thickness divided by the chord. With the start value
    // 0.001, chord 0.1 gives 0.001 / 0.1 = 0.01 and chord 0.05 gives 0.001 / 0.05 = 0.02.
    use_propeller(g, {0.1, 0.05});
    g.prop.goto_station(1);
    press(g.group_ag, "generate for actual prop");
    EXPECT_EQ(read_lines(station_file(1))[0], "CTB - camber: 0.1 - pos: 0.4 - thickness: 0.01");
    EXPECT_EQ(read_lines(station_file(2))[0], "CTB - camber: 0.1 - pos: 0.4 - thickness: 0.02");
    EXPECT_EQ(read_lines(station_file(2)).size(), 183u);
    // Generating walks the window's own propeller and leaves its cursor at the end, not on station
    // 1 where it was put before.
    EXPECT_TRUE(g.prop.at_end());
    EXPECT_FALSE(file_exists("temp.dat"));  // the preview is not touched
    EXPECT_TRUE(g.airfoil_box_ag->coordinates().empty());
    EXPECT_TRUE(fake.messages.empty());
}

TEST(AirfoilGenerationTab, GenerateSkipsStationsWithoutChord) {
    // `written` holds the numbers of the stations that get a file. A skipped station keeps its
    // number, so chords 0.1, 0, 0.05 give files 1 and 3, not 1 and 2.
    struct chord_case {
        std::vector<double> chords;
        std::vector<int> written;
        const char* message;  // nullptr: none
    };
    const chord_case cases[] = {
        {{0.1, 0, 0.05},
         {1, 3},
         "No coordinates file was written for station 2: its chord is 0 or less."},
        {{0, -0.1, 0.05},
         {3},
         "No coordinates file was written for stations 1, 2: their chord is 0 or less."},
        {{0.1}, {1}, nullptr},
    };
    // Every case has its own directory and window, so a file left by one case cannot pass for the
    // output of the next.
    for (const chord_case& c : cases) {
        scratch_dir dir;
        fs::create_directory("userdata");
        fake_dialogs fake;
        gui g(fake.seam());
        use_propeller(g, c.chords);
        press(g.group_ag, "generate for actual prop");
        for (int nr = 1; nr <= static_cast<int>(c.chords.size()); ++nr) {
            // For the first case station 2 is not in {1, 3}, so its file has to be absent; files
            // that should not exist are checked as strictly as those that should.
            bool expected = std::find(c.written.begin(), c.written.end(), nr) != c.written.end();
            EXPECT_EQ(file_exists(station_file(nr)), expected) << nr;
        }
        if (c.message == nullptr) {
            EXPECT_TRUE(fake.messages.empty());
        } else {
            ASSERT_EQ(fake.messages.size(), 1u);
            EXPECT_EQ(fake.messages[0], c.message);
        }
        EXPECT_TRUE(g.prop.at_end());
    }
}

TEST(AirfoilGenerationTab, GenerateOnTheDefaultPropellerSkipsItsStation) {
    scratch_dir dir;
    // The directory is made so that an empty result means a skipped station and not a failed
    // write; is_empty would also throw on a missing path.
    fs::create_directory("userdata");
    fake_dialogs fake;
    gui g(fake.seam());
    press(g.group_ag, "generate for actual prop");
    EXPECT_TRUE(fs::is_empty("userdata"));
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0],
              "No coordinates file was written for station 1: its chord is 0 or less.");
}

TEST(AirfoilGenerationTab, GenerateWithoutUserdataNamesEveryFileInOneMessage) {
    scratch_dir dir;
    fake_dialogs fake;
    gui g(fake.seam());
    // Station 3 is still tried after the write for station 1 has failed. The message lists the
    // failed files in station order and then the station skipped for its chord.
    use_propeller(g, {0.1, 0, 0.05});
    press(g.group_ag, "generate for actual prop");
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0],
              failure_text(failure::save, "coordinates file", "./userdata/P - 1.dat") + "\n" +
                  failure_text(failure::save, "coordinates file", "./userdata/P - 3.dat") +
                  "\nNo coordinates file was written for station 2: its chord is 0 or less.");
}

// Position 1 gives the trailing edge no height: "set" refuses the values
// with a message and keeps the preview; "generate" writes no file for any
// station and names them.
TEST(AirfoilGenerationTab, ContourThatIsNotFiniteIsRefused) {
    scratch_dir dir;
    fs::create_directory("userdata");
    fake_dialogs fake;
    gui g(fake.seam());
    // A first "set" with usable values provides a preview, so the refused one below has something
    // it could wrongly overwrite.
    press(g.group_ag, "set");
    const std::string preview = read_file("temp.dat");
    g.value_ag_position->value(1);
    press(g.group_ag, "set");
    EXPECT_EQ(read_file("temp.dat"), preview);
    EXPECT_EQ(g.airfoil_box_ag->name(), default_name);
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0],
              "No contour was made for camber 0.1, position 1 and thickness 0.01: some of its "
              "points would not be finite numbers (at a position of 1 the camber line has no "
              "height at the trailing edge).");

    // The position is still 1 here, so no station can get a contour. Station 2 is listed for its
    // chord alone, which shows that a station is not named under both reasons.
    use_propeller(g, {0.1, 0, 0.05});
    press(g.group_ag, "generate for actual prop");
    EXPECT_TRUE(fs::is_empty("userdata"));
    ASSERT_EQ(fake.messages.size(), 2u);
    EXPECT_EQ(fake.messages[1],
              "No coordinates file was written for station 2: its chord is 0 or less.\n"
              "No coordinates file was written for stations 1, 3: their contours would have "
              "points that are not finite numbers.");
}

}  // namespace
