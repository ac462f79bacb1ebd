// The summary printed after the console: each test's result word and virtual duration,
// each batch's result register, virtual and wall time, and why the core stopped.
#pragma once

#include "report.h"

#include <string>

namespace vboard::cli {

std::string format_summary(const RunReport &report);

} // namespace vboard::cli
