// 16550 UART model.
#include "uart16550.h"

namespace vboard {

// The transmitter starts with a depth of 1, matching FIFOs that are off until write_fcr() enables
// them. A byte joins tx_ when its character time ends, not when it is written.
Uart16550::Uart16550(VirtualClock &clock, const Uart16550Config &config)
    : RegisterBlock("pl_uart"), config_(config),
      transmitter_(clock, 1, [this] { return character_counts(); },
                   [this](uint8_t byte) { tx_.push_back(static_cast<char>(byte)); })
{
    // While dlab() holds, this offset reaches the divisor's low byte instead, and reading it takes
    // nothing from rx_.
    define(kData, "RBR/THR/DLL", [this] { return dlab() ? dll_ : read_data(); },
           [this](uint32_t v) {
               if (dlab())
                   dll_ = v & 0xFF;
               else
                   write_data(v);
           });
    define(kIer, "IER/DLM", [this] { return dlab() ? dlm_ : ier_; },
           [this](uint32_t v) { (dlab() ? dlm_ : ier_) = v & (dlab() ? 0xFF : 0x0F); });
    define(kIirFcr, "IIR/FCR", [this] { return kIirNoInterrupt | (fifo_enabled_ ? kIirFifosEnabled : 0); },
           [this](uint32_t v) { write_fcr(v); });
    define(kLcr, "LCR", [this] { return lcr_; }, [this](uint32_t v) { lcr_ = v & 0xFF; });
    define(kMcr, "MCR", [this] { return mcr_; }, [this](uint32_t v) { mcr_ = v & 0x1F; });
    define(kLsr, "LSR", [this] { return line_status(); }, nullptr);
    define(kMsr, "MSR", nullptr, nullptr);
    define(kScr, "SCR", [this] { return scr_; }, [this](uint32_t v) { scr_ = v & 0xFF; });
}

uint32_t Uart16550::line_status() const
{
    uint32_t lsr = rx_.empty() ? 0 : kLsrDataReady;
    // THRE needs just an empty FIFO, so it is set while the last byte is still on the line; TEMT
    // waits until that byte has left too.
    if (transmitter_.fifo_empty())
        lsr |= transmitter_.idle() ? kLsrThre | kLsrTemt : kLsrThre;
    return lsr;
}

uint32_t Uart16550::read_data()
{
    // Reading with nothing received gives 0 and changes no state.
    if (rx_.empty())
        return 0;
    const uint8_t byte = rx_.front();
    rx_.pop_front();
    return byte;
}

void Uart16550::write_data(uint32_t value)
{
    // The result is dropped: a byte written to a full FIFO is lost without a sign to the firmware.
    transmitter_.write(static_cast<uint8_t>(value));
}

void Uart16550::write_fcr(uint32_t value)
{
    const bool enable = (value & kFcrEnable) != 0;
    // Changing the FIFO enable clears both FIFOs.
    if (enable != fifo_enabled_ || (value & kFcrResetTx) != 0)
        transmitter_.clear_fifo();
    if (enable != fifo_enabled_ || (value & kFcrResetRx) != 0)
        rx_.clear();
    // Updated only after both tests above, which compare against the old setting. A byte already
    // in the shift register survives either clear.
    fifo_enabled_ = enable;
    transmitter_.set_depth(enable ? kFifoDepth : 1);
}

std::optional<uint64_t> Uart16550::character_counts() const
{
    // A stuck transmitter, or one without a baud clock, keeps the byte for ever.
    if (config_.stuck || divisor() == 0)
        return std::nullopt;
    // In half bits, for the 1.5 stop bits of a 5-bit character.
    const unsigned data_bits = 5 + (lcr_ & 0x3);
    const unsigned parity = (lcr_ & 0x08) ? 1 : 0;
    const unsigned stop_halves = (lcr_ & 0x04) ? (data_bits == 5 ? 3 : 4) : 2;
    // Eight data bits, no parity and one stop bit give 2 * 9 + 2 = 20 halves, or 10 bits; five
    // data bits with 1.5 stop bits give 2 * 6 + 3 = 15, or 7.5 bits.
    const uint64_t halves = 2 * (1 + data_bits + parity) + stop_halves;
    const uint64_t clocks_x2 = halves * 16 * divisor();
    // A bit lasts 16 * divisor clocks, and counting in halves doubles the figure, hence the
    // division by 2 * kClockHz. Adding kClockHz, half of that, rounds to the nearest count.
    return (clocks_x2 * kCounterHz + kClockHz) / (2 * kClockHz);
}

std::string Uart16550::format() const
{
    const unsigned data_bits = 5 + (lcr_ & 0x3);
    static constexpr char kParity[] = {'O', 'E', 'M', 'S'};
    // With parity on, LCR bits 4 and 5 pick the letter: 0x1B has index 1 and reads as "8E1".
    const char parity = (lcr_ & 0x08) ? kParity[(lcr_ >> 4) & 0x3] : 'N';
    const char *stop = (lcr_ & 0x04) ? (data_bits == 5 ? "1.5" : "2") : "1";
    return std::to_string(data_bits) + parity + stop;
}

std::optional<double> Uart16550::baud() const
{
    // A zero divisor means no baud clock, so there is no rate to give; report() then shows null.
    if (divisor() == 0)
        return std::nullopt;
    return static_cast<double>(kClockHz) / (16.0 * divisor());
}

nlohmann::json Uart16550::report() const
{
    const std::optional<double> rate = baud();
    return {{"tx", tx_}, {"divisor", divisor()}, {"baud", rate ? nlohmann::json(*rate) : nlohmann::json()}, {"format", format()}};
}

} // namespace vboard
