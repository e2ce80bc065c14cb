// The commands of twirlo-cli, one unit each in cli/commands/; cli.cpp lists
// them in the order the main help shows them.
#ifndef TWIRLO_CLI_COMMANDS_H
#define TWIRLO_CLI_COMMANDS_H

#include "cli/cli_support.h"

namespace cli {

command_def analyse_command();
command_def batch_command();
command_def polars_command();
command_def dxf_command();
command_def ctb_command();
command_def plot_command();

}  // namespace cli

#endif
