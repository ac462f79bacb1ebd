// Exit status of a run; the kind of stop it ended in; the batches it never reached.
#include "core/run_report.h"

#include <algorithm>
#include <string_view>

namespace vboard {

namespace {

// Condenses a finished run into what tools compare: a stop reason stripped of its addresses, an
// exit status, and a one-line origin for judged consoles. It also pads the report with records for
// requests the run never got to, which carry no result and so leave the exit status alone.
void trim_end(std::string &text)
{
    while (text.ends_with(' '))
        text.pop_back();
}

} // namespace

std::string StopRecord::kind() const
{
    // Words holding a hexadecimal number ("0x800400000", "GICD+0x1234") go, with an "at"
    // before them.
    std::string out;
    size_t at = 0;
    while (at < reason.size()) {
        const size_t end = std::min(reason.find_first_of(" ,", at), reason.size());
        const std::string_view word = std::string_view(reason).substr(at, end - at);
        if (word.find("0x") != std::string_view::npos) {
            // For "data abort at 0x800400000", out is "data abort at " here; trimming the space
            // exposes " at", which is cut to leave "data abort".
            trim_end(out);
            if (out.ends_with(" at"))
                out.resize(out.size() - 3);
        } else {
            out += word;
        }
        if (end < reason.size())
            out += reason[end];
        at = end + 1;
    }
    trim_end(out);
    return out;
}

int RunReport::exit_status() const
{
    // A stop outranks failed tests, so an interrupted run gives 128 plus its signal even if a
    // batch had failed.
    if (stopped)
        return stopped->signal != 0 ? 128 + stopped->signal : 3;
    if (detected)
        return 1;
    for (const BatchRecord &b : batches) {
        // The top bit is masked off: 0x80000000 alone is no failure, 0x80000001 is.
        if (b.result && (*b.result & 0x7FFFFFFFU) != 0)
            return 1;
    }
    return 0;
}

void add_unreached_batches(RunReport &report, const std::vector<uint32_t> &requests)
{
    // Starting at the current count relies on the records being in request order, one for each
    // request reached.
    for (size_t i = report.batches.size(); i < requests.size(); ++i)
        report.batches.push_back(BatchRecord{requests[i], std::nullopt, {}, std::nullopt, std::nullopt});
}

std::string judged_text(const JudgedFrom &judged)
{
    return "judged: the console of " + judged.source + ", " +
           (judged.times == JudgedFrom::Times::Arrival         ? "times as the bytes arrived, "
            : judged.times == JudgedFrom::Times::CaptureStamps ? "times from the capture's line stamps, "
                                                               : "no times in a log, ") +
           std::to_string(judged.noise_bytes) + " noise bytes left out";
}

} // namespace vboard
