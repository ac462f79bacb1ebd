// --campaign, --merge and --resume, as the command line gave them.
#pragma once

#include "options.h"

namespace vboard::cli {

// A campaign's runs, the merge of its shards' folders, or the resume of a folder: the
// folder written, the summary and the expectations printed. Returns the exit status (2 for
// a usage error, which it prints).
int run_campaign_command(CampaignOptions &c);

} // namespace vboard::cli
