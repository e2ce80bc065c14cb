// What a batch run did, job by job: what was computed, what failed and why,
// and what became of the job's file. The window shows it as a message, the
// command line prints it.
#ifndef TWIRLO_BATCHREPORT_H
#define TWIRLO_BATCHREPORT_H

#include <string>
#include <vector>

enum class job_state {
    done,       // every point or Reynolds number was computed
    failed,     // something failed; the problems say what
    cancelled,  // the run was cancelled while the job was in progress
    not_run,    // the job was not started (cancelled or stopped before it)
};

enum class file_state {
    written,  // the job's file was written
    kept,     // nothing was written: a file of that name is as it was
    failed,   // the file could not be written
};

// The words for the states: "done", "failed", "cancelled", "not run";
// "written", "kept", "failed".
const char* job_state_name(job_state s);
const char* file_state_name(file_state s);

struct job_report {
    int job = 0;            // 1-based position in the batch
    std::string file_kind;  // "results file", "polar file"
    std::string file;       // the job's file as named in the job
    job_state state = job_state::not_run;
    file_state file_result = file_state::kept;
    // With file_result kept: whether a file of that name existed (else
    // nothing was written and there is no file).
    bool file_existed = true;
    std::string computed;  // e.g. "12 of 77 points", "13 of 13 Reynolds numbers, 382 points"
    std::vector<std::string> problems;  // one line each

    // "job 2: failed, 1 of 13 Reynolds numbers; polar file "x.pol" left as it
    // was", then the problems, indented, one per line.
    std::string text() const;
};

struct batch_report {
    std::vector<job_report> jobs;
    bool cancelled = false;
    std::string stopped;  // why the batch stopped before running anything

    // Every job done and its file written.
    bool clean() const;
    // Every job's text, one after another.
    std::string text() const;
    // What did not complete: the reason the batch stopped, and the text of
    // every job that is not done and written; "" when the run was clean.
    std::string problems_text() const;
};

#endif
