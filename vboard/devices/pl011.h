// The console UART, an Arm PL011 as far as the firmware uses it: the data register and
// the flag register. It is set up before the firmware starts; bytes written go out at
// once to whoever listens, and into a record of bounded size. Fault knob: a number of flag-register polls that report the
// transmit FIFO full after each byte.
#pragma once

#include "core/bounded_text.h"
#include "core/register_block.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace vboard {

class Pl011 : public RegisterBlock {
public:
    static constexpr uint64_t kBase = 0xF1920000;
    static constexpr uint64_t kSize = 0x10000;
    // UARTFR bits (PL011 TRM 3.3.3).
    static constexpr uint32_t kFrRxfe = 1U << 4;
    static constexpr uint32_t kFrTxff = 1U << 5;

    // What the record of transmitted bytes keeps at most: this many from the start and
    // as many from the end (listeners see every byte).
    static constexpr size_t kRecordHead = 4 << 20;
    static constexpr size_t kRecordTail = 4 << 20;

    Pl011();

    // Test-side handle: every byte sent, or the first and last kRecordHead/kRecordTail
    // bytes around a marker once more were sent.
    std::string transmitted() const { return tx_.text(); }
    uint64_t transmitted_left_out() const { return tx_.left_out(); }
    void on_transmit(std::function<void(uint8_t)> listener) { listeners_.push_back(std::move(listener)); }
    // A received character with its error flags in bits 11:8 of the data register.
    void receive(uint16_t data_register_value) { rx_.push_back(data_register_value); }
    void set_tx_full_polls(unsigned polls) { tx_full_polls_ = polls; }

private:
    uint32_t read_flags();
    uint32_t read_data();
    void write_data(uint32_t value);

    BoundedText tx_{kRecordHead, kRecordTail};
    std::deque<uint16_t> rx_;
    std::vector<std::function<void(uint8_t)>> listeners_;
    unsigned tx_full_polls_ = 0;
    unsigned tx_full_left_ = 0;
};

} // namespace vboard
