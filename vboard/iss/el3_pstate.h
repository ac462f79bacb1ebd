// PSTATE of the EL3 core: the recompiler keeps NZCV alone; the interrupt masks are kept
// here, and the core is always at EL3 with SP_EL3 selected (the firmware never leaves EL3
// nor selects SP_EL0). Read and written as SPSR_EL3 holds PSTATE (Arm ARM C5.2.18).
#pragma once

#include "iss/core_model.h"

#include <cstdint>

namespace vboard::iss {

class El3Pstate {
public:
    static constexpr uint64_t kNzcv = 0xF0000000;
    static constexpr uint64_t kDaif = 0x3C0; // D, A, I and F: set means masked
    static constexpr uint64_t kModeEl3h = 0xD;
    // Out of reset every interrupt is masked; NZCV are UNKNOWN, and the core starts with Z
    // set, as debug sessions of the image have always shown it.
    static constexpr uint64_t kReset = 0x40000000 | kDaif | kModeEl3h;

    explicit El3Pstate(CoreModel &core) : core_(core) {}

    uint64_t read() const { return core_.nzcv() | daif_ | kModeEl3h; }
    void write(uint64_t spsr)
    {
        core_.set_nzcv(static_cast<uint32_t>(spsr & kNzcv));
        daif_ = spsr & kDaif;
    }

    uint64_t daif() const { return daif_; }
    void set_daif(uint64_t value) { daif_ = value & kDaif; }

private:
    CoreModel &core_;
    uint64_t daif_ = kDaif;
};

} // namespace vboard::iss
