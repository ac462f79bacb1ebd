// PL011 console UART model.
#include "pl011.h"

namespace vboard {

Pl011::Pl011() : RegisterBlock("uart0")
{
    define(0x00, "UARTDR", [this] { return read_data(); }, [this](uint32_t v) { write_data(v); });
    define(0x18, "UARTFR", [this] { return read_flags(); }, nullptr);
}

uint32_t Pl011::read_flags()
{
    uint32_t flags = rx_.empty() ? kFrRxfe : 0;
    if (tx_full_left_ > 0) {
        --tx_full_left_;
        flags |= kFrTxff;
    }
    return flags;
}

uint32_t Pl011::read_data()
{
    if (rx_.empty())
        return 0;
    const uint16_t v = rx_.front();
    rx_.pop_front();
    return v;
}

void Pl011::write_data(uint32_t value)
{
    const auto byte = static_cast<uint8_t>(value);
    tx_.push_back(static_cast<char>(byte));
    tx_full_left_ = tx_full_polls_;
    for (auto &listener : listeners_)
        listener(byte);
}

} // namespace vboard
