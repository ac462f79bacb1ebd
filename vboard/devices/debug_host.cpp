// Debug host model.
#include "debug_host.h"

namespace vboard {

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
    if (drain_delay_ == 0) {
        drain_now();
        return;
    }
    clock_.schedule_in(drain_delay_, [this] { drain_now(); });
}

void DebugHost::drain_now()
{
    if (!tx_full_)
        return;
    received_.push_back(static_cast<char>(tx_byte_));
    tx_full_ = false;
}

uint8_t DebugHost::core_reads()
{
    rx_full_ = false;
    return rx_byte_;
}

void DebugHost::send(uint8_t byte)
{
    rx_byte_ = byte;
    rx_full_ = true;
}

} // namespace vboard
