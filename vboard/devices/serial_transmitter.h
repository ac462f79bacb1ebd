// A UART's transmit path: a FIFO in front of a shift register. A byte moves into the shift
// register as soon as it is free and leaves the line one character time later, as an
// event on the virtual clock; then the next byte starts. A polling loop therefore sees the
// FIFO drain at the line rate. A character time of none (a stuck transmitter, a UART
// without a baud clock) keeps the byte in the shift register for ever.
#pragma once

#include "core/clock.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

namespace vboard {

class SerialTransmitter {
public:
    // Counts of virtual time one character takes at the UART's current settings.
    using CharacterTime = std::function<std::optional<uint64_t>()>;
    // Called with each byte as its stop bit ends.
    using Sent = std::function<void(uint8_t)>;

    SerialTransmitter(VirtualClock &clock, size_t depth, CharacterTime character_time, Sent sent);

    // Places in the FIFO (1: a holding register alone).
    void set_depth(size_t depth) { depth_ = depth; }
    bool full() const { return fifo_.size() >= depth_; }
    bool fifo_empty() const { return fifo_.empty(); }
    // Nothing waits and nothing is on the line.
    bool idle() const { return fifo_.empty() && !shifting_; }

    // A byte written while the FIFO is full is lost, as on the hardware: false.
    bool write(uint8_t byte);
    // Empties the FIFO; the byte on the line goes on.
    void clear_fifo() { fifo_.clear(); }
    // Sends at once what is still waiting or on the line, unless the line sends nothing:
    // the end of a run, after which the line goes on draining where no one measures time.
    void drain();

private:
    void start_next();

    VirtualClock &clock_;
    size_t depth_;
    CharacterTime character_time_;
    Sent sent_;
    std::deque<uint8_t> fifo_;
    bool shifting_ = false;
    uint8_t shift_byte_ = 0;
    // Bumped by drain(), so an event for a byte already sent does nothing.
    uint64_t generation_ = 0;
};

} // namespace vboard
