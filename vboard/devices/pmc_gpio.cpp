// PMC GPIO bank 0 model.
#include "devices/pmc_gpio.h"

namespace vboard {

// With every pin tri-stated at first, levels() gives 0xFFFF. Starting from that keeps the first
// update() from reporting changes that never happened.
PmcGpio::PmcGpio() : RegisterBlock("pmc_gpio"), last_levels_(levels())
{
    define(kMaskDataLsw, "MASK_DATA_0_LSW", [this] { return data_ & 0xFFFF; },
           [this](uint32_t v) {
               // Writing 0xFFFE0001 gives written = 0x0001, so only bit 0 is set and the other
               // fifteen keep their value.
               const uint32_t written = ~(v >> 16) & 0xFFFF;
               data_ = (data_ & ~written) | (v & written);
               update();
           });
    define(kDirm, "DIRM_0", [this] { return dirm_; }, [this](uint32_t v) { dirm_ = v; update(); });
    define(kOuten, "OEN_0", [this] { return outen_; }, [this](uint32_t v) { outen_ = v; update(); });
}

void PmcGpio::set_tristated(uint32_t tristated)
{
    tristated_ = tristated;
    update();
}

uint32_t PmcGpio::levels() const
{
    const uint32_t driven = dirm_ & outen_ & ~tristated_ & ((1U << kPins) - 1);
    return (data_ & driven) | (~driven & ((1U << kPins) - 1));
}

void PmcGpio::update()
{
    const uint32_t now = levels();
    const uint32_t changed = now ^ last_levels_;
    // Saved before the listener is called, so an update() started from within it compares against
    // the new levels and does not report the same change twice.
    last_levels_ = now;
    for (unsigned pin = 0; pin < kPins; ++pin) {
        if (((changed >> pin) & 1U) && listener_)
            listener_(pin, (now >> pin) & 1U);
    }
}

} // namespace vboard
