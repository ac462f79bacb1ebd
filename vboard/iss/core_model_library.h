// The core model's module (vboard/iss/recompiler), loaded when an image first runs.
#pragma once

#include "iss/core_model.h"

#include <memory>

namespace vboard::iss {

// Loads the module and the recompiler library it links, and builds a core ahead, if that
// is not done yet: a process that forks its runs (or its tests) pays for both once, before
// the first fork, and each run takes its own copy of the core built ahead.
// std::runtime_error, naming the library, when they cannot be loaded, or saying what to
// run when this build has no core model.
void prepare_core_model();

// A core that has never run, with `host` attached: the one built ahead, or a new one.
std::unique_ptr<CoreModel> open_core_model(CoreModelHost &host);

} // namespace vboard::iss
