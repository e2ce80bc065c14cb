/*
 * Turns the record of a batch run into text for the user. Both batch texts are joined from the
 * texts of single jobs. The problems text repeats the per-job condition of the clean test, so the
 * two must change together.
 */
#include "batch/batchreport.h"

const char* job_state_name(job_state s) {
    switch (s) {
    case job_state::done:
        return "done";
    case job_state::failed:
        return "failed";
    case job_state::cancelled:
        return "cancelled";
    case job_state::not_run:
        return "not run";
    }
    // Reached only by a value outside the enumerators, since each case returns.
    return "";
}

const char* file_state_name(file_state s) {
    switch (s) {
    case file_state::written:
        return "written";
    case file_state::kept:
        return "kept";
    case file_state::failed:
        return "failed";
    }
    return "";
}

std::string job_report::text() const {
    std::string s = "job " + std::to_string(job) + ": " + job_state_name(state);
    if (!computed.empty()) s += ", " + computed;
    s += "; " + file_kind + " \"" + file + "\" ";
    switch (file_result) {
    case file_state::written:
        // A cancelled job can still have a written file, so the wording marks it as partial.
        s += state == job_state::cancelled ? "written with what was computed before" : "written";
        break;
    case file_state::kept:
        // With the default file_existed of true this reads "left as it was".
        s += file_existed ? "left as it was" : "not written";
        break;
    case file_state::failed:
        s += "could not be written";
        break;
    }
    s += "\n";
    for (const std::string& p : problems) s += "  " + p + "\n";
    return s;
}

bool batch_report::clean() const {
    // An empty job list passes the loop below, so cancellation and an early stop are tested first.
    if (cancelled || !stopped.empty()) return false;
    for (const job_report& j : jobs)
        if (j.state != job_state::done || j.file_result != file_state::written) return false;
    return true;
}

std::string batch_report::text() const {
    std::string s;
    if (!stopped.empty()) s += stopped + "\n";
    for (const job_report& j : jobs) s += j.text();
    return s;
}

std::string batch_report::problems_text() const {
    if (clean()) return "";
    std::string s;
    if (!stopped.empty()) s += stopped + "\n";
    if (cancelled) s += "The batch was cancelled.\n";
    // A done job whose file was kept or failed is listed too.
    for (const job_report& j : jobs)
        if (j.state != job_state::done || j.file_result != file_state::written) s += j.text();
    return s;
}
