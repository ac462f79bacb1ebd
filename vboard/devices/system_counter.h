// Control frame of the SoC's system counter (Arm generic counter): CNTCR.EN starts and
// stops counting, CNTFID0 holds the base frequency. The count feeds CNTPCT_EL0.
#pragma once

#include "core/clock.h"
#include "core/count_source.h"
#include "core/register_block.h"

namespace vboard {

class SystemCounter : public RegisterBlock, public CountSource {
public:
    static constexpr uint64_t kBase = 0xEC920000;
    static constexpr uint64_t kSize = 0x10000;
    static constexpr uint32_t kCntcrEn = 1U << 0;

    explicit SystemCounter(VirtualClock &clock);

    uint64_t count() const override;
    bool enabled() const { return (cntcr_ & kCntcrEn) != 0; }

    // Test-side handle: a counter left running by whoever started the board.
    void set_enabled(bool on);
    uint32_t cntcr() const { return cntcr_; }
    uint32_t cntfid0() const { return cntfid0_; }

private:
    void write_cntcr(uint32_t value);

    VirtualClock &clock_;
    uint32_t cntcr_ = 0;
    uint32_t cntfid0_ = 0;
    uint64_t counted_ = 0;       // counts accumulated up to enabled_since_
    uint64_t enabled_since_ = 0; // virtual time at which counting last started
};

} // namespace vboard
