// PL011 console UART model.
#include "pl011.h"

namespace vboard {

// Adding half the baud before the division rounds the character time to the nearest count instead
// of down. The product is formed in 64 bits so that it cannot overflow on the way.
Pl011::Pl011(VirtualClock &clock, const ConsoleUartConfig &config)
    : RegisterBlock("uart0"),
      character_counts_((uint64_t{kBitsPerCharacter} * kCounterHz + config.baud / 2) / config.baud), clock_(clock),
      transmitter_(clock, kTxFifoDepth, [this] { return std::optional<uint64_t>(character_counts_); },
                   [this](uint8_t byte) { sent(byte); })
{
    define(0x00, "UARTDR", [this] { return read_data(); },
           [this](uint32_t v) { write_data(v); });
    define(0x18, "UARTFR", [this] { return read_flags(); }, nullptr);
}

uint32_t Pl011::read_flags() const
{
    uint32_t flags = rx_.empty() ? kFrRxfe : 0;
    if (transmitter_.full())
        flags |= kFrTxff;
    if (transmitter_.fifo_empty())
        flags |= kFrTxfe;
    if (!transmitter_.idle())
        flags |= kFrBusy;
    return flags;
}

// Reading has a side effect: it takes the oldest character, with its error bits, off the queue. An
// empty queue reads as 0, which only RXFE tells apart from a received zero byte.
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
    // A byte written while TXFF is set is lost, as on the PL011; it never reaches the line.
    if (transmitter_.write(static_cast<uint8_t>(value)))
        ++written_;
    // Only the first write that finds the FIFO full sets the start time; later ones must not move
    // it, or the logged stretch would be too short.
    if (transmitter_.full() && !full_since_)
        full_since_ = clock_.now();
}

void Pl011::sent(uint8_t byte)
{
    tx_.push_back(static_cast<char>(byte));
    // The stretch ends with the first byte that leaves room in the FIFO. The start time is cleared
    // even without a log, so that the next stretch begins afresh.
    if (full_since_ && !transmitter_.full()) {
        if (activity_)
            activity_->span("console", "transmit FIFO full, draining at its baud", *full_since_);
        full_since_.reset();
    }
    for (auto &listener : listeners_)
        listener(byte);
}

} // namespace vboard
