// Scenario files: JSON objects whose keys set the fields of a Scenario. An unknown key, or
// a value of the wrong type or out of range, is a UsageError naming the key.
#pragma once

#include "board/scenario.h"

#include <nlohmann/json.hpp>
#include <string>

namespace vboard {

// Applies the keys of `json` on top of `scenario`; `origin` names the source in messages.
void apply_scenario_json(const nlohmann::json &json, Scenario &scenario, const std::string &origin);

Scenario load_scenario_file(const std::string &path);

} // namespace vboard
