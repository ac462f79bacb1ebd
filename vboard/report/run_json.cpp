// The --json report.
#include "report/run_json.h"

#include "report/report_json.h"
#include "report/test_outcomes.h"
#include "report/timeline.h"

namespace vboard {

namespace {

using ojson = nlohmann::ordered_json;

// Builds the run's JSON document out of the record, the derived outcomes and the timeline.
// run_json computes the timeline once; for each batch it pairs the outcomes from test_outcomes
// with their raw records, and test_json and batch_gaps then pick that batch's spans out of the
// shared timeline. Spans number batches from 1, so index i is passed on as i + 1. An unset
// optional time becomes null through optional_number, which keeps it apart from a measured zero.
ojson optional_number(const std::optional<double> &value) { return value ? ojson(*value) : ojson(nullptr); }

// The record is null for a test that was requested but never started; its result is then null, and
// its wall time and console offsets are 0.
ojson test_json(const TestOutcome &t, const TestRecord *record, const std::vector<TimelineSpan> &timeline, size_t batch)
{
    ojson cause = ojson::array();
    for (const std::string &line : t.cause.lines)
        cause.push_back(bytes_to_utf8(line));
    std::optional<double> pause;
    for (const TimelineSpan &s : timeline) {
        // Both batch and name must match, since another batch may hold a test of the same name. A
        // test without a result has no pause span, so its pause_after_s stays null.
        if (s.kind == TimelineSpan::Kind::Pause && s.batch == batch && s.label == t.name)
            pause = s.end_s - s.start_s;
    }
    return {{"name", t.name},
            {"outcome", outcome_word(t.kind)},
            {"result", record && record->result ? ojson(*record->result) : ojson(nullptr)},
            {"start_s", optional_number(t.start_s)},
            {"end_s", optional_number(t.end_s())},
            {"virtual_s", t.virtual_s},
            {"wall_s", record ? record->wall_s : 0.0},
            {"pause_after_s", optional_number(pause)},
            {"console_begin", record ? record->console_begin : 0},
            {"console_end", record ? record->console_end : 0},
            {"cause", cause},
            {"cause_more", t.cause.more}};
}

ojson timeline_json(const std::vector<TimelineSpan> &timeline)
{
    ojson spans = ojson::array();
    for (const TimelineSpan &s : timeline) {
        // An activity is told apart by its track, so the track takes the place of the general word
        // "activity".
        ojson span = {{"kind", s.kind == TimelineSpan::Kind::Activity ? s.track : span_kind_word(s.kind)},
                      {"start_s", s.start_s},
                      {"end_s", s.end_s}};
        // Batch 0 marks start-up and activities, which belong to no batch, so the key is left out.
        if (s.batch != 0)
            span["batch"] = s.batch;
        if (!s.label.empty())
            span[s.kind == TimelineSpan::Kind::Pause ? "after" : s.kind == TimelineSpan::Kind::Test ? "test" : "label"] =
                bytes_to_utf8(s.label);
        spans.push_back(std::move(span));
    }
    return spans;
}

} // namespace

nlohmann::ordered_json run_json(const RunReport &report, const Provenance &provenance)
{
    const std::vector<TimelineSpan> timeline = run_timeline(report);
    ojson batches = ojson::array();
    for (size_t i = 0; i < report.batches.size(); ++i) {
        const BatchRecord &b = report.batches[i];
        ojson tests = ojson::array();
        for (const TestOutcome &t : test_outcomes(report, b)) {
            const TestRecord *record = nullptr;
            for (const TestRecord &r : b.tests) {
                if (r.name == t.name)
                    record = &r;
            }
            tests.push_back(test_json(t, record, timeline, i + 1));
        }
        const BatchGaps gaps = batch_gaps(timeline, i + 1);
        // batch_gaps gives zeros for a batch without spans; testing start_s turns those into null
        // for a batch that never started.
        batches.push_back({{"request", b.request},
                           {"result", b.result ? ojson(*b.result) : ojson(nullptr)},
                           {"start_s", optional_number(b.start_s)},
                           {"end_s", optional_number(b.end_s)},
                           {"request_wait_s", b.start_s ? ojson(gaps.request_wait_s) : ojson(nullptr)},
                           {"pauses_s", b.start_s ? ojson(gaps.pauses_s) : ojson(nullptr)},
                           {"tests", tests}});
    }
    // The run report's own fields, in their order, with the batches as above.
    ojson out = ojson::object();
    out["provenance"] = provenance.to_json();
    // Kept in a named variable because items() only refers to the object; a temporary would be
    // gone while the loop runs.
    const nlohmann::json fields = report_to_json(report);
    for (const auto &[key, value] : fields.items())
        out[key] = key == "batches" ? batches : ojson(value);
    out["timeline"] = timeline_json(timeline);
    return out;
}

} // namespace vboard
