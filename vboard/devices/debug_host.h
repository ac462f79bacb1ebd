// The debugger at the other end of the core's debug communications channel. It takes each
// byte the core writes to DBGDTRTX_EL0 after a settable delay, or, when absent, never.
#pragma once

#include "core/clock.h"
#include "core/debug_channel.h"

#include <cstdint>
#include <string>

namespace vboard {

class DebugHost : public DebugChannel {
public:
    explicit DebugHost(VirtualClock &clock) : clock_(clock) {}

    void set_present(bool present) { present_ = present; }
    void set_drain_delay(uint64_t counts) { drain_delay_ = counts; }

    // Seen by the core through MDCCSR_EL0.
    bool tx_full() const override { return tx_full_; }
    bool rx_full() const override { return rx_full_; }

    void core_writes(uint8_t byte) override;
    uint8_t core_reads() override;

    // Test-side handle.
    const std::string &received() const { return received_; }
    uint64_t overruns() const { return overruns_; }
    void send(uint8_t byte);
    void drain_now();

private:
    VirtualClock &clock_;
    bool present_ = true;
    uint64_t drain_delay_ = 0;
    bool tx_full_ = false;
    uint8_t tx_byte_ = 0;
    bool rx_full_ = false;
    uint8_t rx_byte_ = 0;
    uint64_t overruns_ = 0;
    std::string received_;
};

} // namespace vboard
