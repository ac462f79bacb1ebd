// Exit status of a run.
#include "report.h"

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

} // namespace vboard
