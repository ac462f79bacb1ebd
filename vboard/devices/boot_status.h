// Per-core boot status words of the SoC, one 32-bit word every 0x30 bytes from
// 0xECB10000; the firmware only reads them.
#pragma once

#include "core/register_block.h"

#include <array>

namespace vboard {

class BootStatus : public RegisterBlock {
public:
    static constexpr uint64_t kBase = 0xECB10000;
    static constexpr uint64_t kStride = 0x30;
    static constexpr unsigned kCores = 16;
    static constexpr uint64_t kSize = kStride * kCores;

    BootStatus();
    void set(unsigned core, uint32_t value) { words_.at(core) = value; }

private:
    std::array<uint32_t, kCores> words_{};
};

} // namespace vboard
