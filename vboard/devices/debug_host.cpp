// Debug host model.
#include "debug_host.h"

#include "core/json_bytes.h"

namespace vboard {

void DebugHost::configure(const Config &config)
{
    present_ = config.present;
    drain_delay_ = VirtualClock::counts_from_us(config.drain_us);
    // Detaching only clears the flag: a byte still waiting then stays in the register, and
    // tx_full() keeps reporting it.
    if (config.detach_s)
        clock_.schedule_at(VirtualClock::counts_from_seconds(*config.detach_s), [this] { present_ = false; });
}

void DebugHost::core_writes(uint8_t byte)
{
    if (tx_full_) {
        // The host has not read the previous byte: the new one replaces it unseen.
        ++overruns_;
    }
    tx_full_ = true;
    tx_byte_ = byte;
    if (!present_)
        return;
    // Without a delay the byte is taken before this call returns, so the core never sees the
    // register full.
    if (drain_delay_ == 0) {
        drain_now();
        return;
    }
    // A host that detaches before the delay is over never reads the byte.
    clock_.schedule_in(drain_delay_, [this] {
        if (present_)
            drain_now();
    });
}

void DebugHost::drain_now()
{
    // Overruns leave more drains scheduled than bytes. With a delay of 10 counts and writes at 0
    // and 4, the drain at 10 takes the second byte and the one at 14 finds nothing.
    if (!tx_full_)
        return;
    received_.push_back(static_cast<char>(tx_byte_));
    tx_full_ = false;
}

uint8_t DebugHost::core_reads()
{
    // Reading empties the register but keeps the byte, so a read with nothing new returns the last
    // one again, or 0 before any was sent.
    rx_full_ = false;
    return rx_byte_;
}

void DebugHost::send(uint8_t byte)
{
    rx_byte_ = byte;
    rx_full_ = true;
}

nlohmann::json DebugHost::report() const { return {{"received", bytes_to_utf8(received_.text())}}; }

DebugHost::Config read_dcc_host_section(const ScenarioReader &r, const nlohmann::json &value, const std::string &key)
{
    DebugHost::Config config;
    r.object(value, key, {
        {"present", [&](const nlohmann::json &x, const std::string &k) { config.present = r.boolean(x, k); }},
        {"drain_us", [&](const nlohmann::json &x, const std::string &k) { config.drain_us = r.seconds(x, k, true); }},
        {"detach_s", [&](const nlohmann::json &x, const std::string &k) { config.detach_s = r.seconds(x, k, true); }},
    });
    return config;
}

} // namespace vboard
