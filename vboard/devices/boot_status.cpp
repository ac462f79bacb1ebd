// Boot status words model.
#include "boot_status.h"

#include <string>

namespace vboard {

BootStatus::BootStatus() : RegisterBlock("boot_status")
{
    for (unsigned core = 0; core < kCores; ++core)
        define(core * kStride, "CORE" + std::to_string(core), [this, core] { return words_[core]; }, nullptr);
}

} // namespace vboard
