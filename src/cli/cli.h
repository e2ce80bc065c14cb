// The command-line front end: the commands of twirlo-cli over the model,
// with their usage texts, messages, progress line, reports and exit status.
#ifndef TWIRLO_CLI_H
#define TWIRLO_CLI_H

#include <iosfwd>

#include "cli/status.h"
#include "core/cancel.h"

// Runs the command given in argv[1] .. argv[argc - 1]: results and reports go
// to `out`, messages to `err`. With `progress` the batches redraw one progress
// line on `err` (for a terminal). Once *cancel is set, a running batch stops
// after the work in progress. Returns the exit status.
int cli_main(int argc, char** argv, std::ostream& out, std::ostream& err, bool progress = false,
             const cancel_flag* cancel = nullptr);

#endif
