// The console UART, an Arm PL011 as the board's boot set-up leaves it: 8 data bits, no
// parity, one stop bit at the scenario's baud (115200 by default), FIFOs on. The firmware
// uses the data and flag registers. Bytes written wait in a 32-byte transmit FIFO and leave
// one per 10 bit times; TXFF reads set while 32 bytes wait. Each byte reaches the listeners
// and a record of bounded size as it leaves the line.
#pragma once

#include "core/activity_log.h"
#include "core/bounded_text.h"
#include "core/clock.h"
#include "core/register_block.h"
#include "devices/serial_transmitter.h"
#include "input/scenario_reader.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <optional>
#include <functional>
#include <string>
#include <vector>

namespace vboard {

// Scenario section "console_uart".
struct ConsoleUartConfig {
    static constexpr uint32_t kMinBaud = 300;
    // The PL011 divides its 100 MHz reference clock by at least 16.
    static constexpr uint32_t kMaxBaud = 6'250'000;
    uint32_t baud = 115200;
};

ConsoleUartConfig read_console_uart_section(const ScenarioReader &r, const nlohmann::json &value,
                                            const std::string &key);

class Pl011 : public RegisterBlock {
public:
    static constexpr uint64_t kBase = 0xF1920000;
    static constexpr uint64_t kSize = 0x10000;
    static constexpr size_t kTxFifoDepth = 32;
    static constexpr unsigned kBitsPerCharacter = 10; // start, 8 data, stop
    // UARTFR bits (PL011 TRM 3.3.3).
    static constexpr uint32_t kFrBusy = 1U << 3;
    static constexpr uint32_t kFrRxfe = 1U << 4;
    static constexpr uint32_t kFrTxff = 1U << 5;
    static constexpr uint32_t kFrTxfe = 1U << 7;

    // What the record of transmitted bytes keeps at most: this many from the start and
    // as many from the end (listeners see every byte).
    static constexpr size_t kRecordHead = 4 << 20;
    static constexpr size_t kRecordTail = 4 << 20;

    Pl011(VirtualClock &clock, const ConsoleUartConfig &config);

    // Virtual-time counts of one character on the line.
    uint64_t character_counts() const { return character_counts_; }

    // Test-side handle: every byte sent, or the first and last kRecordHead/kRecordTail
    // bytes around a marker once more were sent.
    std::string transmitted() const { return tx_.text(); }
    uint64_t transmitted_left_out() const { return tx_.left_out(); }
    // Bytes the firmware has written into the transmit FIFO, sent or not.
    uint64_t bytes_written() const { return written_; }
    void on_transmit(std::function<void(uint8_t)> listener) { listeners_.push_back(std::move(listener)); }
    // A received character with its error flags in bits 11:8 of the data register.
    void receive(uint16_t data_register_value) { rx_.push_back(data_register_value); }
    // The end of a run: what still waits goes out at once.
    void drain() { transmitter_.drain(); }
    // Notes each stretch in which the transmit FIFO stays full, the firmware waiting on the
    // line's baud, on the "console" track.
    void note_activity(ActivityLog &log) { activity_ = &log; }

private:
    uint32_t read_flags() const;
    uint32_t read_data();
    void sent(uint8_t byte);

    void write_data(uint32_t value);

    uint64_t character_counts_;
    uint64_t written_ = 0;
    ActivityLog *activity_ = nullptr;
    std::optional<uint64_t> full_since_; // while the FIFO is full
    VirtualClock &clock_;
    BoundedText tx_{kRecordHead, kRecordTail};
    std::deque<uint16_t> rx_;
    std::vector<std::function<void(uint8_t)>> listeners_;
    SerialTransmitter transmitter_;
};

} // namespace vboard
