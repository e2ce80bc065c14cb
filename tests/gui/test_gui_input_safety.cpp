// What the user types and picks: counts typed with a decimal point, files
// picked inside the working directory, and names of things that are no
// file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include <FL/Fl.H>

#include "editor_fixtures.h"
#include "fake_dialogs.h"
#include "gui/gui.h"
#include "test_support.h"
#include "widget_find.h"

namespace fs = std::filesystem;

namespace {

// Types text into a value input as a user does: the pointer enters the
// field, its text is selected and replaced key by key. The keys go to the
// field's text input, which holds the focus, and on to the field itself when
// the input refuses them.
void type_into(Fl_Value_Input* field, const std::string& text) {
    static char no_text[1] = "";
    field->handle(FL_ENTER);
    field->input.position(0, field->input.size());
    for (char c : text) {
        char key[2] = {c, '\0'};
        Fl::e_text = key;
        Fl::e_length = 1;
        Fl::e_keysym = static_cast<unsigned char>(c);
        Fl::e_state = 0;
        if (field->input.handle(FL_KEYBOARD) == 0) field->handle(FL_KEYBOARD);
    }
    Fl::e_text = no_text;
    Fl::e_length = 0;
    field->handle(FL_LEAVE);
}

// A count field, the group of its "set" button, and the stored count.
struct count_field_case {
    const char* label;
    std::function<Fl_Value_Input*(gui&)> field;
    std::function<Fl_Group*(gui&)> group;
    std::function<int(gui&)> stored;
};

const count_field_case count_fields[] = {
    {"blades", [](gui& g) { return g.value_pe_blades; },
     [](gui& g) { return g.group_pe_prop_values; }, [](gui& g) { return g.prop.blades(); }},
    {"rpm steps", [](gui& g) { return g.value_ba_rpm_steps; },
     [](gui& g) { return g.group_ba_jobs; }, [](gui& g) { return g.analysis_batch.rpm_steps(); }},
    {"velocity steps", [](gui& g) { return g.value_ba_velocity_steps; },
     [](gui& g) { return g.group_ba_jobs; },
     [](gui& g) { return g.analysis_batch.velocity_steps(); }},
    {"panels", [](gui& g) { return g.value_pc_panels; }, [](gui& g) { return g.group_pc_jobs; },
     [](gui& g) { return g.polar_batch.panels(); }},
    {"iterations", [](gui& g) { return g.value_pc_iterations; },
     [](gui& g) { return g.group_pc_jobs; }, [](gui& g) { return g.polar_batch.iterations(); }},
    {"reynoldsnr steps", [](gui& g) { return g.value_pc_rnr_steps; },
     [](gui& g) { return g.group_pc_jobs; }, [](gui& g) { return g.polar_batch.rnr_steps(); }},
};

// A typed count keeps its decimal point and is truncated toward zero.
TEST(TypedCounts, DecimalsAreTruncatedTowardZero) {
    struct typed {
        const char* text;
        int stored;
    };
    const typed cases[] = {{"7.9", 7}, {"-2.5", -2}, {"12", 12}, {"0.5", 0}, {"15.", 15}};
    scratch_dir dir;
    fake_dialogs fake;
    gui g(fake.seam());
    for (const count_field_case& f : count_fields) {
        for (const typed& t : cases) {
            SCOPED_TRACE(std::string(f.label) + " typed " + t.text);
            Fl_Value_Input* field = f.field(g);
            type_into(field, t.text);
            EXPECT_STREQ(field->input.value(), t.text);
            ASSERT_TRUE(press(f.group(g), "set"));
            EXPECT_EQ(f.stored(g), t.stored);
        }
    }
}

// A count set by the program shows as the whole number that is stored.
TEST(TypedCounts, CountsShowTruncated) {
    scratch_dir dir;
    fake_dialogs fake;
    gui g(fake.seam());
    g.value_ba_rpm_steps->value(7.9);
    EXPECT_STREQ(g.value_ba_rpm_steps->input.value(), "7");
    g.value_ba_rpm_steps->value(-0.5);
    EXPECT_STREQ(g.value_ba_rpm_steps->input.value(), "0");
}

// Every chooser whose name is stored: a file inside the working directory is
// kept relative to it, any other name as chosen.
struct stored_name_case {
    const char* button;
    std::function<Fl_Group*(gui&)> group;
    std::function<std::string(gui&)> stored;
};

const stored_name_case stored_names[] = {
    {"select airfoil file", [](gui& g) { return g.group_pe_sta_values; },
     [](gui& g) { return g.prop.station().af_filename(); }},
    {"select coordinates", [](gui& g) { return g.group_pe_airfoil; },
     [](gui& g) { return g.prop.station().foil.selig_filename(); }},
    {"select polardata", [](gui& g) { return g.group_pe_airfoil; },
     [](gui& g) { return g.prop.station().foil.polar_filename(); }},
    {"sel prop", [](gui& g) { return g.group_ba_jobs; },
     [](gui& g) { return g.analysis_batch.prop_file(); }},
    {"sel env", [](gui& g) { return g.group_ba_jobs; },
     [](gui& g) { return g.analysis_batch.env_file(); }},
    {"save to", [](gui& g) { return g.group_ba_jobs; },
     [](gui& g) { return g.analysis_batch.save_to(); }},
    {"select coordinates", [](gui& g) { return g.group_pc_jobs; },
     [](gui& g) { return g.polar_batch.coordinates_file(); }},
    {"save to", [](gui& g) { return g.group_pc_jobs; },
     [](gui& g) { return g.polar_batch.save_to(); }},
};

TEST(ChosenFiles, InsideTheWorkingDirectoryAreKeptRelative) {
    scratch_dir dir;
    const std::string cwd = fs::current_path().string();
    struct answer {
        std::string chosen;
        std::string stored;
    };
    const answer answers[] = {
        {cwd + "/polars/naca4412.pol", "./polars/naca4412.pol"},
        {cwd + "/polars/../x.y", "./x.y"},
        {cwd + "/a b/c d.e", "./a b/c d.e"},
        {"/elsewhere/x.y", "/elsewhere/x.y"},
        {cwd + "-other/x.y", cwd + "-other/x.y"},  // a sibling whose name starts alike
        {"rel/x.y", "rel/x.y"},
    };
    fake_dialogs fake;
    gui g(fake.seam());
    for (const stored_name_case& c : stored_names) {
        for (const answer& a : answers) {
            SCOPED_TRACE(std::string(c.button) + " choosing " + a.chosen);
            fake.answer(a.chosen);
            ASSERT_TRUE(press(c.group(g), c.button));
            EXPECT_EQ(c.stored(g), a.stored);
        }
    }
}

TEST(ChosenFiles, ThroughALinkToTheWorkingDirectoryAreKeptRelative) {
    scratch_dir dir;
    const fs::path cwd = fs::current_path();
    const fs::path link = cwd.string() + "-link";
    fs::create_directory_symlink(cwd, link);
    fs::create_directory("polars");
    fake_dialogs fake;
    gui g(fake.seam());
    fake.answer((link / "polars" / "p.pol").string());
    press(g.group_ba_jobs, "sel prop");
    EXPECT_EQ(g.analysis_batch.prop_file(), "./polars/p.pol");
    fs::remove(link);
}

// Files written before, with absolute names in them, still load.
class AbsoluteNames : public window_test {};

TEST_F(AbsoluteNames, StillLoad) {
    const std::string cwd = fs::current_path().string();
    write_file("abs.af", "abs\n" + cwd + "/a.dat\n" + cwd + "/a.pol\n");
    write_prop("abs.prop", "abs", 2, 0.5, {{0.1, 0.03, 20, 0, 0, cwd + "/abs.af"}});
    load_prop(cwd + "/abs.prop");
    EXPECT_EQ(g->prop.name(), "abs");
    EXPECT_EQ(g->prop.station().af_filename(), cwd + "/abs.af");
    EXPECT_EQ(g->prop.station().foil.name(), "a contour");
    EXPECT_EQ(g->prop.station().foil.polar_filename(), cwd + "/a.pol");
    EXPECT_TRUE(fake.messages.empty());
}

// The airfoil view, a reader of its own, keeps its contour when the file it
// is given is no regular file.
TEST(AirfoilView, KeepsItsContourForWhatIsNoFile) {
    scratch_dir dir;
    write_file("a.dat", "a\n1 0\n0 0\n1 0\n");
    fs::create_directory("dir");
    ASSERT_EQ(::mkfifo("fifo", 0600), 0);
    fake_dialogs fake;
    gui g(fake.seam());
    ASSERT_EQ(g.airfoil_box_pe->load_selig("a.dat"), 0);
    for (const char* file : {"dir", "fifo", "/dev/zero"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(g.airfoil_box_pe->load_selig(file), 1);
        EXPECT_EQ(g.airfoil_box_pe->name(), "a");
        EXPECT_EQ(g.airfoil_box_pe->coordinates().size(), 3u);
    }
}

}  // namespace
