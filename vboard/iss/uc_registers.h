// Register numbers of the emulator's AArch64 core (Unicorn), by architectural number.
#pragma once

#include <unicorn/unicorn.h>

namespace vboard::iss {

// X0 to X30: the emulator numbers X29 and X30 apart from X0 to X28.
inline int uc_x_register(unsigned n)
{
    if (n <= 28)
        return UC_ARM64_REG_X0 + static_cast<int>(n);
    return n == 29 ? UC_ARM64_REG_X29 : UC_ARM64_REG_X30;
}

inline int uc_v_register(unsigned n) { return UC_ARM64_REG_V0 + static_cast<int>(n); }

} // namespace vboard::iss
