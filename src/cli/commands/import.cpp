// twirlo-cli import and import-polar: geometry tables and polars of other
// programs made into a propeller file and a polar file
#include "cli/commands.h"

#include <string>
#include <vector>

#include "core/airfoil.h"
#include "core/filekind.h"
#include "core/geometry_import.h"
#include "core/polar.h"
#include "core/polar_import.h"
#include "core/propeller.h"
#include "core/section.h"
#include "core/textio.h"

namespace cli {

namespace {

// Options are checked first, then the table is read into a propeller, which is saved near the end.
// Bad option values return through usage_error(), unreadable or unsuitable files through
// failure(). OUT.prop is not written until all of these checks have passed.
int run_import(const context& c, const command_line& cl) {
    const std::string& table_file = cl.operands[0];
    const std::string& out_file = cl.operands[1];
    geometry_import_options options;
    geometry_format format = geometry_format::detect;
    // Without --format the value stays at detect and import_geometry_file() has to tell the format
    // itself. The three names are compared exactly, so "CSV" is refused.
    if (cl.has("format")) {
        const std::string& f = cl.value("format");
        if (f == "uiuc")
            format = geometry_format::uiuc;
        else if (f == "csv")
            format = geometry_format::csv;
        else if (f == "columns")
            format = geometry_format::columns;
        else
            return usage_error(c, "invalid format " + in_quotes(f) + ": uiuc, csv or columns");
    }
    // Without --diameter the default in options stays, and the import may still come back with
    // no_diameter, which is handled further down.
    if (cl.has("diameter") && !read_diameter(cl.value("diameter"), options.diameter))
        return usage_error(c, "invalid diameter " + in_quotes(cl.value("diameter")) +
                                  ": metres, or inches as 10in");
    double number = 0;
    if (cl.has("blades")) {
        // The range tests stand before the cast because converting a double outside the range of
        // int is undefined. The cast then finds fractions: 2.5 becomes 2, differs from the number
        // read and is refused.
        if (!read_number(cl.value("blades"), number) || number < 1 || number > 1000 ||
            number != static_cast<int>(number))
            return usage_error(c, "invalid blade count " + in_quotes(cl.value("blades")));
        options.blades = static_cast<int>(number);
    }
    if (cl.has("stations")) {
        // Same order of tests as for the blades, with 2 to 100000 accepted. Two is the least that
        // can span the first and the last radius.
        if (!read_number(cl.value("stations"), number) || number < 2 || number > 100000 ||
            number != static_cast<int>(number))
            return usage_error(c, "invalid number of stations " + in_quotes(cl.value("stations")) +
                                      ": a whole number of 2 or more");
        options.stations = static_cast<int>(number);
    }
    // Sets the offset, while --flat-side further down adds to it; this has to run first or it
    // would overwrite that sum.
    if (cl.has("pitch-offset") && !read_number(cl.value("pitch-offset"), options.pitch_offset))
        return usage_error(c, "invalid pitch offset " + in_quotes(cl.value("pitch-offset")));
    if (cl.has("name")) {
        options.name = cl.value("name");
        if (options.name.find_first_of("\r\n") != std::string::npos)
            return usage_error(c, "the name must be one line");
    }
    // Written as an option but required all the same, so its absence is tested here by hand.
    if (!cl.has("airfoil"))
        return usage_error(c, "missing airfoil file: give it as --airfoil FILE.af");
    options.airfoil_file = cl.value("airfoil");
    if (options.airfoil_file.empty() ||
        options.airfoil_file.find_first_of("\r\n") != std::string::npos)
        return usage_error(c, "invalid airfoil file name " + in_quotes(options.airfoil_file));
    // A verdict that tests true is a problem, not a match. The check comes before --flat-side
    // reads the same file for its contour.
    const kind_verdict airfoil_kind = check_file_kind(options.airfoil_file, file_kind::airfoil);
    if (airfoil_kind)
        return failure(c,
                       kind_problem_text(options.airfoil_file, file_kind::airfoil, airfoil_kind));
    if (cl.has("flat-side")) {
        // Blade angles measured on the section's flat lower side: its chord
        // line stands nose-up from there by the contour's offset.
        const flat_side_result flat = flat_side_offset_of(options.airfoil_file);
        // With --flat-side the contents of the airfoil file are needed for the angle, so an
        // unreadable file ends the import here. Without the option it leads to no more than the
        // warning after the save.
        if (flat.status == flat_side_status::airfoil_not_read)
            return failure(c, cannot_read("airfoil file", options.airfoil_file));
        if (flat.status == flat_side_status::no_contour)
            return failure(c, cannot_read("coordinates file", flat.coordinates_file) +
                                  " (named in " + in_quotes(options.airfoil_file) +
                                  "): --flat-side needs the section's contour");
        // Added, not assigned, so that both options work together: --pitch-offset 1 and a contour
        // offset of 2.5 turn every blade by 3.5 degrees.
        options.pitch_offset += flat.offset;
    }

    propeller prop;
    const geometry_problem p = import_geometry_file(table_file, format, options, prop);
    if (p.code == geometry_error::not_read)
        return failure(c, cannot_read("geometry table", table_file));
    // With no table line to point at, a missing diameter or bad blade count is put down to the
    // command line, and the message names the option that cures it. With a line number the problem
    // falls through to the next report, which quotes the table file.
    if (p.line == 0 &&
        (p.code == geometry_error::no_diameter || p.code == geometry_error::bad_blades))
        return usage_error(c, geometry_problem_text(p) + " (--" +
                                  (p.code == geometry_error::no_diameter ? "diameter" : "blades") +
                                  ")");
    if (p) return failure(c, in_quotes(table_file) + ": " + geometry_problem_text(p));
    // First write to OUT.prop; the returns above leave an existing file untouched.
    const int saved = prop.save(out_file);
    if (saved != 0) return failure(c, save_failed("propeller file", out_file, saved));
    // The propeller is already saved at this point, so an unreadable airfoil file gives a warning
    // and the status stays cli_ok.
    if (!read_problem(options.airfoil_file).empty())
        c.err << program << ": warning: " << cannot_read("airfoil file", options.airfoil_file)
              << "; the stations name it all the same\n";
    return cli_ok;
}

// Merges all inputs in memory and saves once at the end, so a problem in one of the files leaves
// OUT.pol unwritten.
int run_import_polar(const context& c, const command_line& cl) {
    const std::string& out_file = cl.operands[0];
    // The inputs are the operands after the first. begin() + 1 needs at least one operand to be
    // there, which the minimum of 2 in import_polar_command() provides for.
    const std::vector<std::string> files(cl.operands.begin() + 1, cl.operands.end());
    // -1 stands for "no Ncrit asked for"; it can't be mistaken for a given value, as negative ones
    // are refused below.
    double ncrit = -1;
    // Negating the whole condition also refuses a NaN, since NaN >= 0 is false; a plain ncrit < 0
    // would let it through.
    if (cl.has("ncrit") && !(read_number(cl.value("ncrit"), ncrit) && ncrit >= 0))
        return usage_error(c, "invalid Ncrit " + in_quotes(cl.value("ncrit")));
    // The polar file comes first: an export named there was meant as input.
    polar_source source;
    // If the file can't be loaded, for instance because it doesn't exist yet, the test is skipped
    // and the import goes on. An existing file that doesn't look like an export is overwritten.
    // The call fills source, but its value isn't used here.
    std::string existing;
    if (load_text(out_file, existing) && looks_like_polar_export(existing, source))
        return failure(c, in_quotes(out_file) +
                              " is an XFOIL or XFLR5 polar file, not overwritten: name the polar "
                              "file to write first, then the files to import");
    polar merged;
    // Receives the index of the input that a problem belongs to. It counts in files, not in the
    // operands: 0 is operands[1].
    std::size_t which = 0;
    const polar_import_problem p = import_polar_files(files, ncrit, merged, which);
    if (p.code == polar_import_error::not_read)
        return failure(c, cannot_read("polar file", files[which]));
    if (p) return failure(c, in_quotes(files[which]) + ": " + polar_import_problem_text(p));
    const int saved = merged.save(out_file);
    if (saved != 0) return failure(c, save_failed("polar file", out_file, saved));
    return cli_ok;
}

}  // namespace

// The option names are the strings that run_import asks for with cl.has(), so a renamed option
// must change in both places. nullptr in place of a value name marks --flat-side as a plain
// switch.
command_def import_command() {
    return {"import",
            "GEOMETRY OUT.prop --airfoil FILE.af [OPTION]...",
            {{"GEOMETRY", "geometry table"}, {"OUT.prop", "propeller file"}},
            "make a propeller of a geometry table",
            "Make the propeller file OUT.prop of the blade geometry in GEOMETRY: a UIUC\n"
            "table (a header \"r/R c/R beta\", then rows), a CSV table (a header naming r or\n"
            "r/R, c or c/R and beta, in any order, separated by \",\" or \";\"; r and c in\n"
            "metres) or the propeller file of the column BEM programs (name; blades [tip\n"
            "radius]; four section lines; Rfac Cfac Bfac; Radd Cadd Badd; rows of r, chord,\n"
            "beta; \"!\" starts a comment). Relative radii and chords are multiplied by half\n"
            "the diameter. Every station names the airfoil file FILE.af. The rows must be\n"
            "sorted from hub to tip, with chords above 0 and no radius beyond the tip.\n",
            {{"airfoil", "FILE.af", "the airfoil file every station names"},
             {"diameter", "D",
              "diameter in metres, or in inches as 10in (default:\n"
              "the columns file's tip radius, or the \"9x6\" of a\n"
              "UIUC file name)"},
             {"blades", "B", "number of blades (default: the columns file's)"},
             {"format", "FORMAT", "uiuc, csv or columns (default: told from the file)"},
             {"stations", "N",
              "N stations evenly spaced from the first radius to\n"
              "the last, interpolated (default: one per row)"},
             {"name", "NAME", "the propeller's name (default: the file's)"},
             {"pitch-offset", "DEG", "degrees added to every blade angle"},
             {"flat-side", nullptr,
              "the blade angles were measured on the section's flat\n"
              "lower side: add the offset of FILE.af's contour (the\n"
              "angle of its lower bitangent to the chord line)"}},
            run_import};
}

// The closing 2 and true demand an output and at least one input, and let the last operand repeat
// for further polars.
command_def import_polar_command() {
    return {"import-polar",
            "OUT.pol POLAR... [OPTION]...",
            {{"OUT.pol", "polar file"}, {"POLAR", "XFOIL polar file or XFLR5 export"}},
            "merge XFOIL or XFLR5 polars into a polar file",
            "Merge XFOIL polar files (saved with XFOIL's PACC command) and XFLR5 polar\n"
            "exports, one Reynolds number each (read from its header), into the polar file\n"
            "OUT.pol. All must share their Mach number and Ncrit. An angle given twice\n"
            "for one Reynolds number keeps the first file's values.\n",
            {{"ncrit", "N", "the Ncrit every file must have"}},
            run_import_polar,
            2,
            true};
}

}  // namespace cli
