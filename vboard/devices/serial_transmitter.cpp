// UART transmit FIFO and shift register in virtual time.
#include "serial_transmitter.h"

namespace vboard {

SerialTransmitter::SerialTransmitter(VirtualClock &clock, size_t depth, CharacterTime character_time, Sent sent)
    : clock_(clock), depth_(depth), character_time_(std::move(character_time)), sent_(std::move(sent))
{
}

bool SerialTransmitter::write(uint8_t byte)
{
    if (full())
        return false;
    // The byte passes straight on if the shift register is free. At depth 1, two quick writes are
    // therefore accepted, one on the line and one waiting, and the third is refused.
    fifo_.push_back(byte);
    start_next();
    return true;
}

void SerialTransmitter::start_next()
{
    if (shifting_ || fifo_.empty())
        return;
    shift_byte_ = fifo_.front();
    fifo_.pop_front();
    shifting_ = true;
    // The time is asked for as each byte starts, so new line settings apply from the next byte.
    // With none, shifting_ stays true and later bytes pile up behind it.
    const std::optional<uint64_t> counts = character_time_();
    if (!counts)
        return;
    clock_.schedule_in(*counts, [this, generation = generation_] {
        if (generation != generation_)
            return;
        shifting_ = false;
        sent_(shift_byte_);
        start_next();
    });
}

void SerialTransmitter::drain()
{
    if (!character_time_())
        return; // this line sends nothing, now or later
    ++generation_;
    // The byte on the line was written before those in the FIFO, so it goes first.
    if (shifting_) {
        shifting_ = false;
        sent_(shift_byte_);
    }
    for (; !fifo_.empty(); fifo_.pop_front())
        sent_(fifo_.front());
}

} // namespace vboard
