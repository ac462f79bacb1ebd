// JSON form of a run report: the --json file, and the way a run's report comes back from
// the process it ran in. Console bytes are carried one character each (bytes above 0x7F
// as the code points U+0080..U+00FF), so any console text survives the round trip.
#pragma once

#include "core/json_bytes.h"
#include "core/run_report.h"

#include <nlohmann/json.hpp>

namespace vboard {

nlohmann::json report_to_json(const RunReport &report);
RunReport report_from_json(const nlohmann::json &json);

} // namespace vboard
