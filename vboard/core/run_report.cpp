// Exit status of a run; the batches it never reached.
#include "core/run_report.h"

namespace vboard {

int RunReport::exit_status() const
{
    if (stopped)
        return stopped->signal != 0 ? 128 + stopped->signal : 3;
    if (detected)
        return 1;
    for (const BatchRecord &b : batches) {
        if (b.result && (*b.result & 0x7FFFFFFFU) != 0)
            return 1;
    }
    return 0;
}

void add_unreached_batches(RunReport &report, const std::vector<uint32_t> &requests)
{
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
