// The core model's library, loaded when an image first runs (core_model_library.cpp), and
// the controls of it that the project uses, each as a function of its own: its uc_ctl,
// which reads its arguments by the control's type, cannot be passed on whole.
#pragma once

#include <unicorn/unicorn.h>

#include <cstdint>

namespace vboard::iss {

// Loads the library now, if it is not loaded yet: a process that forks its runs (or its
// tests) loads it once, before the first fork, so that no run pays for it again.
// std::runtime_error, naming the library, when it cannot be loaded.
void load_core_model_library();

// The CPU the core model emulates; before the core first runs.
uc_err select_cpu_model(uc_engine *uc, int model);

// Drops the code translated from [begin, end), so that it is translated afresh (with the
// hooks added since, or from bytes written since).
uc_err remove_translated_code(uc_engine *uc, uint64_t begin, uint64_t end);

} // namespace vboard::iss
