// The PMC GPIO bank 0 as far as it drives MIO pins 0-15: the masked data register (the
// upper half is a write mask, 0 = write that bit), the direction and the output-enable
// registers. A pin is driven when it is an output, its output is enabled and the I/O
// configuration does not tri-state it; an undriven pin is pulled high. Level changes of a
// pin reach the listener with the pin number.
#pragma once

#include "core/register_block.h"

#include <cstdint>
#include <functional>

namespace vboard {

class PmcGpio : public RegisterBlock {
public:
    static constexpr uint64_t kBase = 0xF1020000;
    static constexpr uint64_t kSize = 0x10000;
    static constexpr uint64_t kMaskDataLsw = 0x000;
    static constexpr uint64_t kDirm = 0x204;
    static constexpr uint64_t kOuten = 0x208;
    static constexpr unsigned kPins = 16;

    PmcGpio();

    // The I/O configuration's tri-state bits (bit n for MIO pin n).
    void set_tristated(uint32_t tristated);
    void on_pin_change(std::function<void(unsigned pin, bool level)> listener) { listener_ = std::move(listener); }

    // Test-side handle.
    bool level(unsigned pin) const { return (levels() >> pin) & 1U; }

private:
    uint32_t levels() const;
    void update();

    uint32_t data_ = 0;
    uint32_t dirm_ = 0;
    uint32_t outen_ = 0;
    uint32_t tristated_ = 0xFFFFFFFF;
    uint32_t last_levels_;
    std::function<void(unsigned, bool)> listener_;
};

} // namespace vboard
