// The AXI 16550 UART of the programmable logic (registers from 0xB2001000, one per 32-bit
// word): divisor latch behind DLAB, line and FIFO control, line status. The transmitter
// sends one character per (start + data + parity + stop bits) x 16 x divisor clocks of
// 99,999,000 Hz, from a 16-byte FIFO when FCR enables it, else from the holding register
// alone. It records the bytes sent and the line settings. Fault: a transmitter that never
// drains.
#pragma once

#include "core/clock.h"
#include "core/register_block.h"
#include "devices/serial_transmitter.h"
#include "input/scenario_reader.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace vboard {

// Scenario section "pl_uart".
struct Uart16550Config {
    bool stuck = false; // the transmitter never sends a byte
};

Uart16550Config read_pl_uart_section(const ScenarioReader &r, const nlohmann::json &value, const std::string &key);

class Uart16550 : public RegisterBlock {
public:
    static constexpr uint64_t kBase = 0xB2001000;
    static constexpr uint64_t kSize = 0x1000;
    static constexpr uint64_t kClockHz = 99'999'000;
    static constexpr size_t kFifoDepth = 16;
    // Register offsets: RBR/THR/DLL, IER/DLM, IIR/FCR, LCR, MCR, LSR, MSR, SCR.
    static constexpr uint64_t kData = 0x00, kIer = 0x04, kIirFcr = 0x08, kLcr = 0x0C, kMcr = 0x10, kLsr = 0x14,
                              kMsr = 0x18, kScr = 0x1C;
    static constexpr uint32_t kLcrDlab = 0x80;
    static constexpr uint32_t kFcrEnable = 0x01, kFcrResetRx = 0x02, kFcrResetTx = 0x04;
    static constexpr uint32_t kLsrDataReady = 0x01, kLsrThre = 0x20, kLsrTemt = 0x40;
    static constexpr uint32_t kIirNoInterrupt = 0x01, kIirFifosEnabled = 0xC0;

    Uart16550(VirtualClock &clock, const Uart16550Config &config);

    // Test-side handle.
    const std::string &transmitted() const { return tx_; }
    uint16_t divisor() const { return static_cast<uint16_t>(dll_ | dlm_ << 8); }
    uint32_t line_control() const { return lcr_; }
    bool fifo_enabled() const { return fifo_enabled_; }
    // "8N1": data bits, parity (N, O, E, M, S) and stop bits ("1", "1.5", "2").
    std::string format() const;
    // Line rate at the current divisor; none for divisor 0 (no baud clock).
    std::optional<double> baud() const;
    // A byte arriving on the receive line.
    void receive(uint8_t byte) { rx_.push_back(byte); }
    nlohmann::json report() const;

private:
    bool dlab() const { return (lcr_ & kLcrDlab) != 0; }
    void write_data(uint32_t value);
    void write_fcr(uint32_t value);
    uint32_t read_data();
    uint32_t line_status() const;
    // Virtual-time counts of one character at the current settings; none when the
    // transmitter sends nothing.
    std::optional<uint64_t> character_counts() const;

    Uart16550Config config_;
    std::string tx_;
    SerialTransmitter transmitter_;
    std::deque<uint8_t> rx_;
    bool fifo_enabled_ = false;
    uint32_t dll_ = 0, dlm_ = 0, ier_ = 0, lcr_ = 0, mcr_ = 0, scr_ = 0;
};

} // namespace vboard
