// Run report <-> JSON.
#include "report/report_json.h"

#include "core/json_bytes.h"

namespace vboard {

// Writes a run report as one JSON object and rebuilds a report from such an object. The reader
// looks fields up by the keys the writer uses, mostly with at(), which throws when a key is
// missing, so renaming or dropping a key on one side breaks the other. Absent optional values are
// therefore mostly written as null rather than left out. Text that may hold raw console bytes goes
// through bytes_to_utf8 on the way out and utf8_to_bytes on the way back, because JSON strings
// must be valid UTF-8.
nlohmann::json report_to_json(const RunReport &report)
{
    nlohmann::json batches = nlohmann::json::array();
    for (const BatchRecord &b : report.batches) {
        nlohmann::json tests = nlohmann::json::array();
        for (const TestRecord &t : b.tests) {
            // A test without a result gets null, not an empty string, so the reader can tell the
            // two apart. Both arms are wrapped in json because a conditional needs one common
            // type.
            tests.push_back({{"name", t.name},
                             {"result", t.result ? nlohmann::json(*t.result) : nlohmann::json(nullptr)},
                             {"virtual_s", t.virtual_s},
                             {"wall_s", t.wall_s},
                             {"console_begin", t.console_begin},
                             {"console_end", t.console_end},
                             {"start_s", t.start_s}});
        }
        batches.push_back({{"request", b.request},
                           {"result", b.result ? nlohmann::json(*b.result) : nlohmann::json(nullptr)},
                           {"start_s", b.start_s ? nlohmann::json(*b.start_s) : nlohmann::json(nullptr)},
                           {"end_s", b.end_s ? nlohmann::json(*b.end_s) : nlohmann::json(nullptr)},
                           {"tests", tests}});
    }
    nlohmann::json activity = nlohmann::json::array();
    // Only the label is converted from bytes; the track is written as it is, and the reader
    // decodes the same one of the two.
    for (const ActivitySpan &a : report.activity)
        activity.push_back({{"track", a.track}, {"label", bytes_to_utf8(a.label)}, {"start_s", a.start_s}, {"end_s", a.end_s}});
    nlohmann::json led_writes = nlohmann::json::array();
    for (const LedWrite &w : report.led_writes)
        led_writes.push_back({{"virtual_s", w.virtual_s}, {"value", w.value}});
    // Stays null unless the run was stopped, so the key is present either way, as the reader's
    // at("stopped") requires.
    nlohmann::json stopped = nullptr;
    if (report.stopped) {
        stopped = {{"reason", report.stopped->reason}, {"where", report.stopped->where}};
        // A signal of 0 means there was none and the key is left out; the reader puts the 0 back.
        if (report.stopped->signal != 0)
            stopped["signal"] = report.stopped->signal;
    }
    nlohmann::json out = {{"batches", batches},
            {"name_sent", bytes_to_utf8(report.name_sent)},
            {"console", bytes_to_utf8(report.console)},
            {"console_left_out", report.console_left_out},
            {"led_writes", led_writes},
            {"activity", activity},
            {"console_line_start_s", report.console_line_start_s},
            {"virtual_s", report.virtual_s},
            {"wall_s", report.wall_s},
            {"stopped", stopped},
            {"detected", report.detected ? nlohmann::json(bytes_to_utf8(*report.detected)) : nlohmann::json(nullptr)},
            {"el3_stack", report.el3_stack ? nlohmann::json{{"size_bytes", report.el3_stack->size_bytes},
                                                            {"used_bytes", report.el3_stack->used_bytes}}
                                           : nlohmann::json(nullptr)},
            {"devices", report.devices}};
    // Added after the fixed keys and only for a judged report: otherwise the key is missing
    // altogether, not null.
    if (report.judged) {
        out["judged"] = {{"source", report.judged->source},
                         {"result_register", "derived from the verdicts"},
                         {"times", report.judged->times == JudgedFrom::Times::Arrival         ? "arrival"
                                    : report.judged->times == JudgedFrom::Times::CaptureStamps ? "capture stamps"
                                                                                            : "unknown"},
                         {"noise_bytes", report.judged->noise_bytes}};
    }
    return out;
}

// Fills a local report field by field; a missing key or a value of the wrong type throws out of
// here, so the caller never receives a half-filled report.
RunReport report_from_json(const nlohmann::json &json)
{
    RunReport report;
    for (const auto &b : json.at("batches")) {
        BatchRecord batch;
        batch.request = b.at("request").get<uint32_t>();
        // Null leaves the optional empty, which keeps "no result" distinct from a result of 0.
        // RunReport::exit_status depends on that difference, since it looks only at batches that
        // have a result.
        if (!b.at("result").is_null())
            batch.result = b.at("result").get<uint32_t>();
        if (!b.at("start_s").is_null())
            batch.start_s = b.at("start_s").get<double>();
        if (!b.at("end_s").is_null())
            batch.end_s = b.at("end_s").get<double>();
        for (const auto &t : b.at("tests")) {
            TestRecord test;
            test.name = t.at("name").get<std::string>();
            if (!t.at("result").is_null())
                test.result = t.at("result").get<std::string>();
            test.virtual_s = t.at("virtual_s").get<double>();
            test.wall_s = t.at("wall_s").get<double>();
            test.console_begin = t.at("console_begin").get<size_t>();
            test.console_end = t.at("console_end").get<size_t>();
            test.start_s = t.at("start_s").get<double>();
            batch.tests.push_back(std::move(test));
        }
        report.batches.push_back(std::move(batch));
    }
    report.name_sent = utf8_to_bytes(json.at("name_sent").get<std::string>());
    // Brings back one byte per character: byte 0xE9 travels as U+00E9, which takes two bytes in
    // UTF-8, so the undecoded string would be longer than the console was and byte offsets into it
    // would shift.
    report.console = utf8_to_bytes(json.at("console").get<std::string>());
    report.console_left_out = json.at("console_left_out").get<uint64_t>();
    for (const auto &w : json.at("led_writes"))
        report.led_writes.push_back(LedWrite{w.at("virtual_s").get<double>(), w.at("value").get<uint32_t>()});
    // ActivitySpan is filled by position, so the order here must follow its members: track, label,
    // start, end.
    for (const auto &a : json.at("activity"))
        report.activity.push_back(ActivitySpan{a.at("track").get<std::string>(), utf8_to_bytes(a.at("label").get<std::string>()),
                                               a.at("start_s").get<double>(), a.at("end_s").get<double>()});
    report.console_line_start_s = json.at("console_line_start_s").get<std::vector<double>>();
    report.virtual_s = json.at("virtual_s").get<double>();
    report.wall_s = json.at("wall_s").get<double>();
    // The default of 0 stands for the key the writer leaves out. It matters to the exit status: a
    // stop without a signal gives 3, while signal 11 gives 128 + 11 = 139.
    if (const auto &stopped = json.at("stopped"); !stopped.is_null())
        report.stopped = StopRecord{stopped.at("reason").get<std::string>(), stopped.at("where").get<std::string>(),
                                    stopped.value("signal", 0)};
    if (const auto &detected = json.at("detected"); !detected.is_null())
        report.detected = utf8_to_bytes(detected.get<std::string>());
    if (const auto &stack = json.at("el3_stack"); !stack.is_null())
        report.el3_stack = StackUse{stack.at("size_bytes").get<uint64_t>(), stack.at("used_bytes").get<uint64_t>()};
    // Device data is taken over as JSON, with no field of it interpreted here, but the key itself
    // must be there.
    report.devices = json.at("devices");
    return report;
}

} // namespace vboard
