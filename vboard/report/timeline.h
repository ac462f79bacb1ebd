// Where a run's virtual time went: start-up, each batch's wait for its request, each test,
// and the executive's pause after each test, in order from power-on; beside them what the
// device models and the operator noted (prompts, answers, long device waits). The JSON, the
// summary's pause lines, the trace events and the HTML page all read it from here.
#pragma once

#include "core/run_report.h"

#include <optional>
#include <string>
#include <vector>

namespace vboard {

struct TimelineSpan {
    // StartUp: power-on to the SC's first request (the name from the SC, the banner).
    // RequestWait: from the end of the batch before (or the request) until the executive
    // starts the batch's first test. Test: from its request bit taken to its result line.
    // Pause: the executive's pause after a test's result line, until the next test or the
    // batch's result. Activity: a span a model or the operator noted (`track`, `label`).
    enum class Kind { StartUp, RequestWait, Test, Pause, Activity };
    Kind kind;
    double start_s = 0;
    double end_s = 0;
    size_t batch = 0;   // 1-based; 0 for start-up and activities
    std::string label;  // the test's name; after a pause, the test it follows; an activity's text
    std::string track;  // an activity's track ("operator", "flash", "console")
};

std::vector<TimelineSpan> run_timeline(const RunReport &report);

// A batch's time outside its tests: its pauses after tests and its wait for the request.
struct BatchGaps {
    double pauses_s = 0;
    size_t pauses = 0;
    double request_wait_s = 0;
};
BatchGaps batch_gaps(const std::vector<TimelineSpan> &timeline, size_t batch);

const char *span_kind_word(TimelineSpan::Kind kind);

} // namespace vboard
