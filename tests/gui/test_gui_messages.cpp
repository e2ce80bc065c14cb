// Failed saves and loads on the propeller and environment tabs each show one
// short message naming the file and what failed; successful ones show none.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "editor_fixtures.h"
#include "fake_dialogs.h"
#include "gui/gui.h"
#include "test_support.h"

namespace {

// One press of a save or load button and the message it must give. The callback is a pointer to
// member, so one loop can run buttons of both tabs on whichever window it has just made.
struct row {
    const char* what;
    const char* answer;       // the chosen file name
    void (gui::*callback)();  // the button pressed
    bool three_stations;      // propeller three.prop loaded first
    const char* message;      // "" for none
};

// The names refer to the scratch directory the test fills. The directory nodir is not created, so
// saves into it fail; the missing.* files are not written, so loads of them fail; nodat.af and
// nopol.af exist but each names one file that does not.
const row rows[] = {
    {"propeller save", "nodir/x.prop", &gui::button_pe_save_prop_cb, false,
     "Could not save the propeller file \"nodir/x.prop\"."},
    {"propeller load", "missing.prop", &gui::button_pe_load_prop_cb, false,
     "Could not load the propeller file \"missing.prop\"."},
    {"airfoil file missing", "missing.af", &gui::button_pe_load_airfoil_cb, false,
     "Could not load the airfoil file \"missing.af\"."},
    {"coordinates file missing", "nodat.af", &gui::button_pe_load_airfoil_cb, false,
     "Could not load the coordinates file \"missing.dat\" named in the airfoil file "
     "\"nodat.af\"."},
    {"polar file missing", "nopol.af", &gui::button_pe_load_airfoil_cb, false,
     "Could not load the polar file \"missing.pol\" named in the airfoil file \"nopol.af\"."},
    {"selected airfoil without polar", "nopol.af", &gui::button_pe_select_aff_cb, false,
     "Could not load the polar file \"missing.pol\" named in the airfoil file \"nopol.af\"."},
    {"airfoil save", "nodir/x.af", &gui::button_pe_save_airfoil_cb, false,
     "Could not save the airfoil file \"nodir/x.af\"."},
    {"environment save", "nodir/x.env", &gui::button_ee_save_cb, false,
     "Could not save the environment file \"nodir/x.env\"."},
    {"environment load", "missing.env", &gui::button_ee_load_cb, false,
     "Could not load the environment file \"missing.env\"."},
    {"DXF save", "nodir/x.dxf", &gui::button_pe_export_dxf_cb, true,
     "Could not save the DXF file \"nodir/x.dxf\"."},
    {"DXF of one station", "x.dxf", &gui::button_pe_export_dxf_cb, false,
     "Nothing was written to the DXF file \"x.dxf\": the propeller needs at least two "
     "stations."},
    // Successful operations say nothing.
    {"propeller saved", "ok.prop", &gui::button_pe_save_prop_cb, false, ""},
    {"propeller loaded", "three.prop", &gui::button_pe_load_prop_cb, false, ""},
    {"airfoil loaded", "a.af", &gui::button_pe_load_airfoil_cb, false, ""},
    {"airfoil selected", "a.af", &gui::button_pe_select_aff_cb, false, ""},
    {"airfoil saved", "ok.af", &gui::button_pe_save_airfoil_cb, false, ""},
    {"environment saved", "ok.env", &gui::button_ee_save_cb, false, ""},
    {"DXF written", "ok.dxf", &gui::button_pe_export_dxf_cb, true, ""},
};

// Each row gets its own fake and window, so no message, answer or propeller carries over from the
// row before. The directory is shared by all rows.
TEST(Messages, OneMessageForEveryFailedSaveOrLoad) {
    scratch_dir dir;
    write_airfoil("a");
    // An airfoil file has three lines: name, coordinates file, polar file. Here the second is
    // broken, in the next file the third.
    write_file("nodat.af", "x\nmissing.dat\na.pol\n");
    write_file("nopol.af", "x\na.dat\nmissing.pol\n");
    write_three_stations("three.prop");
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        fake_dialogs fake;
        gui g(fake.seam());
        if (r.three_stations) {
            fake.answer("three.prop");
            g.button_pe_load_prop_cb();
        }
        // Queued after the preparing load has taken its own answer, so this name goes to the row's
        // callback. A message from that load would be counted against the row.
        fake.answer(r.answer);
        (g.*r.callback)();
        // The text after << is evaluated only when the check fails, so messages[0] is not read
        // from an empty list.
        if (*r.message == '\0') {
            EXPECT_TRUE(fake.messages.empty()) << fake.messages[0];
        } else {
            // Ends the whole test, later rows included, before messages[0] could be read from an
            // empty list.
            ASSERT_EQ(fake.messages.size(), 1u);
            EXPECT_EQ(fake.messages[0], r.message);
        }
    }
}

// No answer is queued, which the choosers take as a cancel.
TEST(Messages, CancelledChoosersSayNothing) {
    scratch_dir dir;
    fake_dialogs fake;
    gui g(fake.seam());
    for (auto cb :
         {&gui::button_pe_save_prop_cb, &gui::button_pe_load_prop_cb, &gui::button_pe_select_aff_cb,
          &gui::button_pe_save_airfoil_cb, &gui::button_pe_load_airfoil_cb,
          &gui::button_pe_export_dxf_cb, &gui::button_ee_save_cb, &gui::button_ee_load_cb}) {
        (g.*cb)();
    }
    // Eight requests for eight callbacks show that each one did open its chooser, so the silence
    // comes from the cancel and not from a callback that did nothing.
    EXPECT_EQ(fake.requests.size(), 8u);
    EXPECT_TRUE(fake.messages.empty());
}

// A failed load refreshes all the same: the message comes after the refresh.
TEST(Messages, FailedLoadStillRefreshes) {
    scratch_dir dir;
    fake_dialogs fake;
    gui g(fake.seam());
    // Typed into the field but not set, so the model still holds 3000. The field goes back to that
    // number only if the refresh runs after the failed load.
    g.value_ee_rpm->value(1234);
    fake.answer("missing.env");
    g.button_ee_load_cb();
    EXPECT_EQ(g.value_ee_rpm->value(), 3000);
    EXPECT_EQ(fake.messages.size(), 1u);
}

// When a file named inside another fails, the third argument is the file that was picked and the
// fourth the one it names. The sentence gives them the other way round, the file that failed
// first.
TEST(Messages, TextsNameTheFileAndWhatFailed) {
    EXPECT_EQ(failure_text(failure::save, "propeller file", "p.prop"),
              "Could not save the propeller file \"p.prop\".");
    EXPECT_EQ(failure_text(failure::load_coordinates, "airfoil file", "x.af", "c.dat"),
              "Could not load the coordinates file \"c.dat\" named in the airfoil file "
              "\"x.af\".");
}

}  // namespace
