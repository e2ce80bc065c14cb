// The exit status of twirlo-cli.
#ifndef TWIRLO_CLI_STATUS_H
#define TWIRLO_CLI_STATUS_H

// Exit status of twirlo-cli.
enum cli_status {
    cli_ok = 0,      // everything succeeded
    cli_failed = 1,  // a file could not be read or written, a job failed, the run was cancelled
    cli_usage = 2,   // the command line is wrong
};

#endif
