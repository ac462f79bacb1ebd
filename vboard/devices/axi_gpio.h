// An AXI GPIO block of the programmable logic: one or two channels of up to 32 lines, each
// with a data and a direction register. A line whose direction bit is 1 is an input and
// reads the level driven from outside; a line whose bit is 0 is an output and reads back
// what the firmware wrote. Lines above the channel's width read 0. Whoever looks at the
// lines (the board's wiring, a wave recorder) subscribes to their changes.
#pragma once

#include "core/register_block.h"

#include <array>
#include <functional>
#include <vector>

namespace vboard {

class AxiGpio : public RegisterBlock {
public:
    static constexpr uint64_t kSize = 0x10000;

    using InputSource = std::function<uint32_t()>;
    using Listener = std::function<void(uint32_t value)>;

    AxiGpio(std::string name, unsigned width, bool dual = false);

    unsigned width() const { return width_; }

    // Handle of the board's wiring and of tests. Channels are numbered 1 and 2.
    void drive_inputs(unsigned channel, uint32_t levels);
    void set_input_source(unsigned channel, InputSource source);
    uint32_t inputs(unsigned channel) const { return chan(channel).inputs; }
    uint32_t outputs(unsigned channel) const;
    uint32_t direction(unsigned channel) const { return chan(channel).tri; }
    // Called with the output levels whenever they change.
    void on_outputs(unsigned channel, Listener listener) { chan(channel).output_listeners.push_back(std::move(listener)); }
    // Called with the levels driven from outside whenever drive_inputs changes them.
    void on_inputs(unsigned channel, Listener listener) { chan(channel).input_listeners.push_back(std::move(listener)); }
    // Called with the value of every firmware write to the data register, changed or not.
    void on_data_write(unsigned channel, Listener listener) { chan(channel).write_listeners.push_back(std::move(listener)); }

private:
    struct Channel {
        uint32_t data_out = 0;
        uint32_t tri = 0xFFFFFFFF; // every line an input after reset
        uint32_t inputs = 0;
        InputSource source;
        std::vector<Listener> output_listeners;
        std::vector<Listener> input_listeners;
        std::vector<Listener> write_listeners;
    };
    Channel &chan(unsigned channel) { return channels_.at(channel - 1); }
    const Channel &chan(unsigned channel) const { return channels_.at(channel - 1); }
    void define_channel(unsigned channel, uint64_t offset);
    uint32_t read_data(unsigned channel);
    void write_register(unsigned channel, uint32_t &reg, uint32_t value);
    static void notify(const std::vector<Listener> &listeners, uint32_t value);

    unsigned width_;
    uint32_t mask_;
    std::array<Channel, 2> channels_{};
    uint32_t gier_ = 0;
    uint32_t ier_ = 0;
    uint32_t isr_ = 0;
};

} // namespace vboard
