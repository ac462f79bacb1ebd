// Fuzz target: campaign files. Any file is either refused with a UsageError that names the
// problem, or read into a campaign whose runs each have a scenario that wires a board.
#include "input_file.h"

#include "board/board.h"
#include "campaign/campaign_file.h"
#include "input/usage_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static InputFile file("campaign.json");
    vboard::campaign::Campaign campaign;
    try {
        campaign = vboard::campaign::load_campaign_file(file.hold(data, size));
    } catch (const vboard::UsageError &) {
        return 0;
    }
    // The first and the last run span every variation's values.
    vboard::Board first(campaign.scenario_of(0));
    vboard::Board last(campaign.scenario_of(campaign.run_count() - 1));
    return 0;
}
