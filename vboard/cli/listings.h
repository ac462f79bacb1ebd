// What tqb710-sim can tell about itself before any run: the tests and their request bits,
// the scenario catalogue, and its version.
#pragma once

#include <optional>
#include <string>

namespace vboard::cli {

// Request bit, the name the summary uses, what the test checks: one row per test.
std::string list_tests();

// A line naming the folder, then each scenario of `folder` (default: the catalogue,
// catalogue.h) by name, with its description. Throws UsageError when the folder cannot be
// read.
std::string list_scenarios(const std::optional<std::string> &folder);

// The project's version and commit, and the firmware a run would execute: the one
// compiled in, or `image`.
std::string version_text(const std::optional<std::string> &image);

} // namespace vboard::cli
