// AXI GPIO model.
#include "axi_gpio.h"

namespace vboard {

// Models the port as registers whose reads mix outside levels with written data, line by line,
// according to the direction bits. Firmware writes pass through write_register, which tells output
// listeners only of real changes on the lines, while the wiring enters through drive_inputs or an
// input source. The mask treats width 32 apart because shifting a 32-bit value by 32 is undefined.
AxiGpio::AxiGpio(std::string name, unsigned width, bool dual)
    : RegisterBlock(std::move(name)), width_(width), mask_(width >= 32 ? 0xFFFFFFFFU : (1U << width) - 1)
{
    define_channel(1, 0x0);
    if (dual)
        define_channel(2, 0x8);
    define_storage(0x11C, "GIER", gier_);
    define(0x120, "IPISR", [this] { return isr_; }, [this](uint32_t v) { isr_ &= ~v; });
    define_storage(0x128, "IPIER", ier_);
}

void AxiGpio::define_channel(unsigned channel, uint64_t offset)
{
    const std::string suffix = channel == 1 ? "" : "2";
    define(offset, "GPIO" + suffix + "_DATA", [this, channel] { return read_data(channel); },
           [this, channel](uint32_t v) {
               // Output listeners hear of the change before write listeners, which get the value
               // as written, without the width mask.
               write_register(channel, chan(channel).data_out, v);
               notify(chan(channel).write_listeners, v);
           });
    define(offset + 4, "GPIO" + suffix + "_TRI", [this, channel] { return chan(channel).tri & mask_; },
           [this, channel](uint32_t v) { write_register(channel, chan(channel).tri, v); });
}

uint32_t AxiGpio::read_data(unsigned channel)
{
    Channel &c = chan(channel);
    // A source, once set, replaces the levels stored by drive_inputs for reads.
    const uint32_t inputs = c.source ? c.source() : c.inputs;
    // With width 4, direction 0x3, inputs 0x5 and data 0xA, this reads 0x1 | 0x8 = 0x9.
    return ((inputs & c.tri) | (c.data_out & ~c.tri)) & mask_;
}

void AxiGpio::write_register(unsigned channel, uint32_t &reg, uint32_t value)
{
    Channel &c = chan(channel);
    // Sampled before the store, since reg is the channel's own data or direction field; writing
    // data to an input line changes no output and notifies nobody.
    const uint32_t before = outputs(channel);
    reg = value & mask_;
    const uint32_t after = outputs(channel);
    if (after != before)
        notify(c.output_listeners, after);
}

void AxiGpio::notify(const std::vector<Listener> &listeners, uint32_t value)
{
    for (const Listener &listener : listeners)
        listener(value);
}

void AxiGpio::drive_inputs(unsigned channel, uint32_t levels)
{
    Channel &c = chan(channel);
    levels &= mask_;
    if (levels == c.inputs)
        return;
    c.inputs = levels;
    notify(c.input_listeners, levels);
}

void AxiGpio::set_input_source(unsigned channel, InputSource source) { chan(channel).source = std::move(source); }

uint32_t AxiGpio::outputs(unsigned channel) const
{
    const Channel &c = chan(channel);
    return c.data_out & ~c.tri & mask_;
}

} // namespace vboard
