// Geometry tables and polar exports of other programs, and the file-kind
// check, on any text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/filekind.h"
#include "core/geometry_import.h"
#include "core/polar_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    geometry_table table;
    if (!read_geometry(text, geometry_format::detect, table)) {
        geometry_import_options options;
        options.diameter = 0.254;
        options.blades = 2;
        options.stations = 7;
        propeller prop;
        make_propeller(table, options, prop);
    }
    imported_polar p;
    read_polar_export(text, p);
    check_text_kind(text, file_kind::propeller);
    return 0;
}
