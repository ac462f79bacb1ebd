// The emulated core runs at EL1 and the firmware expects EL3: its saved and shown PSTATE
// carries EL3 in M[3:2] where the emulated core has EL1 (Arm ARM C5.2.18).
#pragma once

#include <cstdint>

namespace vboard::iss {

inline constexpr uint64_t kPstateElMask = 0xC; // M[3:2]: exception level
inline constexpr uint64_t kPstateEl1 = 0x4;
inline constexpr uint64_t kPstateEl3 = 0xC;

// EL3's view of the emulated core's PSTATE.
constexpr uint64_t el3_spsr(uint64_t pstate)
{
    return (pstate & kPstateElMask) == kPstateEl1 ? (pstate & ~kPstateElMask) | kPstateEl3 : pstate;
}

// The emulated core's PSTATE for what EL3 sees or writes.
constexpr uint64_t el1_spsr(uint64_t spsr)
{
    return (spsr & kPstateElMask) == kPstateEl3 ? (spsr & ~kPstateElMask) | kPstateEl1 : spsr;
}

} // namespace vboard::iss
