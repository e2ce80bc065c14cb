// Polar generation with XFOIL: every Reynolds number of a polar is run as two
// XFOIL sweeps, each in a scratch folder of its own, bounded in time, on a
// pool of workers; their output is added to the polars in a fixed order.
#ifndef TWIRLO_XFOIL_H
#define TWIRLO_XFOIL_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/batchjobs.h"
#include "core/cancel.h"
#include "core/polar.h"

// The time limit of one XFOIL run in seconds, when none is asked for: the
// value of the environment variable TWIRLO_XFOIL_TIMEOUT when it holds a
// positive number, else 120.
double xfoil_default_timeout();

// Removes the scratch folders in the temporary directory that XFOIL runs of
// processes that no longer exist left behind (killed before they could tidy
// up); returns how many. Generation does it at its start.
int remove_stale_scratch_folders();

struct xfoil_options {
    int workers = 0;                      // XFOIL runs at a time; 0 or less: one per core
    double timeout = 0;                   // seconds per run; 0 or less: xfoil_default_timeout()
    const cancel_flag* cancel = nullptr;  // stops the generation; runs in progress are killed
};

enum class polar_state {
    done,       // every Reynolds number was run and added
    failed,     // a run failed: the polar holds the points added before
    cancelled,  // cancelled before the polar was complete
    not_run,    // nothing ran: there was no X display
};

struct polar_outcome {
    polar_state state = polar_state::not_run;
    int steps_done = 0;  // Reynolds numbers whose two sweeps were added
    // When failed: what failed and why, and the last lines XFOIL wrote.
    std::string failure;
    std::vector<std::string> xfoil_output;
};

// A job's Reynolds number step (1-based) has been added; `job` is its place
// in the list.
using polar_step = std::function<void(std::size_t job, int step, int steps)>;
// A job's polar is complete, failed or cancelled; called once per job, in the
// order of the jobs.
using polar_finished = std::function<void(std::size_t job, const polar_outcome& outcome)>;

// Generates the polars of `jobs` (their coordinates files and settings; where
// the polars go is the caller's business), adding each one's points to the
// polar at the same place of `targets` (as many, none null).
// The XFOIL runs of all jobs share one pool of workers and one X display;
// their output is added as running them one after another would add it: for
// every job and Reynolds number the upward sweep, then the downward one, the
// first failed run ending that job. The callbacks are called one at a
// time, possibly from other threads. Returns "" when the runs took place;
// otherwise why none ran (no X display), every job then being not_run.
std::string generate_polars(const std::vector<job_polar>& jobs, const std::vector<polar*>& targets,
                            const xfoil_options& options, const polar_step& step = {},
                            const polar_finished& finished = {});

// XFOIL as the maker of polar::create: one job through generate_polars.
class xfoil_polar_maker : public polar_maker {
public:
    explicit xfoil_polar_maker(const xfoil_options& options = xfoil_options());
    int make(const job_polar& job, polar& target, const polar_progress& progress) const override;

private:
    xfoil_options options_;
};

#endif
