// The far end of the core's debug communications channel as the CPU model reaches it
// through MDCCSR_EL0, DBGDTRTX_EL0 and DBGDTRRX_EL0 (Arm ARM D19.3).
#pragma once

#include <cstdint>

namespace vboard {

class DebugChannel {
public:
    virtual ~DebugChannel() = default;
    // MDCCSR_EL0.TXfull: the last byte the core wrote has not been taken yet.
    virtual bool tx_full() const = 0;
    // MDCCSR_EL0.RXfull: a byte waits for the core.
    virtual bool rx_full() const = 0;
    virtual void core_writes(uint8_t byte) = 0;
    virtual uint8_t core_reads() = 0;
};

} // namespace vboard
