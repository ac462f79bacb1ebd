// The summary printed after the console: the scenario's description, each requested test's
// outcome, virtual duration and start with the cause of a failure, each batch's pauses and
// result register, the totals, why the core stopped, and virtual and wall time.
#pragma once

#include "core/run_report.h"

#include <string>

namespace vboard::cli {

struct SummaryContext {
    std::string description;       // the scenario's
    bool batches_replaced = false; // --run replaced the scenario's batches
    std::string no_test_note;      // why the run counts as testing nothing, if it does
};

std::string format_summary(const RunReport &report, const SummaryContext &context);

} // namespace vboard::cli
