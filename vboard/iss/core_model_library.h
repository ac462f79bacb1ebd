// The core model's module (vboard/iss/recompiler), loaded when an image first runs.
#pragma once

#include "iss/core_model.h"

#include <memory>

namespace vboard::iss {

// Loads the module and the recompiler library it links now, if they are not loaded yet: a
// process that forks its runs (or its tests) loads them once, before the first fork, so
// that no run pays for it again. std::runtime_error, naming the library, when they cannot
// be loaded.
void load_core_model_library();

// A core of its own, with the image's system as `host`.
std::unique_ptr<CoreModel> open_core_model(CoreModelHost &host, const CoreModelSetup &setup);

} // namespace vboard::iss
