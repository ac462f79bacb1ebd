// The core model's controls that the project uses, each as a function of its own: the
// library is loaded when an image first runs (core_model_library.cpp), and its uc_ctl,
// which reads its arguments by the control's type, cannot be passed on whole.
#pragma once

#include <unicorn/unicorn.h>

#include <cstdint>

namespace vboard::iss {

// The CPU the core model emulates; before the core first runs.
uc_err select_cpu_model(uc_engine *uc, int model);

// Drops the code translated from [begin, end), so that it is translated afresh (with the
// hooks added since, or from bytes written since).
uc_err remove_translated_code(uc_engine *uc, uint64_t begin, uint64_t end);

} // namespace vboard::iss
