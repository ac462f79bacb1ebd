// The debugger at the other end of the core's debug communications channel. It takes each
// byte the core writes to DBGDTRTX_EL0 after a settable delay, or, when absent, never; it
// may detach during a run.
#pragma once

#include "core/bounded_text.h"
#include "core/clock.h"
#include "core/debug_channel.h"
#include "input/scenario_reader.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace vboard {

class DebugHost : public DebugChannel {
public:
    // Scenario section "dcc_host". The default is a debugger that drains at once.
    struct Config {
        bool present = true;
        double drain_us = 1;            // from the core's write to the debugger's read
        std::optional<double> detach_s; // virtual seconds from power-on; drains nothing after
    };

    explicit DebugHost(VirtualClock &clock) : clock_(clock) {}

    void configure(const Config &config);
    void set_present(bool present) { present_ = present; }
    void set_drain_delay(uint64_t counts) { drain_delay_ = counts; }

    // Seen by the core through MDCCSR_EL0.
    bool tx_full() const override { return tx_full_; }
    bool rx_full() const override { return rx_full_; }

    void core_writes(uint8_t byte) override;
    uint8_t core_reads() override;

    // Report section "debug_channel": what a debugger would have shown.
    nlohmann::json report() const;

    // Test-side handle.
    // What the debugger took: every byte, or its first and last 4 MiB around a marker, as
    // the console's record keeps them.
    std::string received() const { return received_.text(); }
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
    static constexpr size_t kRecordHead = 4 << 20, kRecordTail = 4 << 20;
    BoundedText received_{kRecordHead, kRecordTail};
};

DebugHost::Config read_dcc_host_section(const ScenarioReader &r, const nlohmann::json &value, const std::string &key);

} // namespace vboard
