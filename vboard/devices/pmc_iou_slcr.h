// The PMC I/O configuration registers the OSPI driver drives: the receivers' Schmitt
// trigger enables of MIO bank 0, the tri-state control of MIO pins 0-31 and the OSPI mux
// select, whose DAC bit routes the OSPI controller to its linear window (set) or its DMA
// (clear). Changes of the tri-state and of the mux reach their listeners.
#pragma once

#include "core/register_block.h"

#include <cstdint>
#include <functional>

namespace vboard {

class PmcIouSlcr : public RegisterBlock {
public:
    static constexpr uint64_t kBase = 0xF1060000;
    static constexpr uint64_t kSize = 0x10000;
    static constexpr uint64_t kBank0SchmittHyst = 0x10C;
    static constexpr uint64_t kMioTri0 = 0x200;
    static constexpr uint64_t kOspiMuxSel = 0x504;
    static constexpr uint32_t kOspiMuxDac = 1U << 1;

    PmcIouSlcr();

    void on_tristate(std::function<void(uint32_t tristated)> listener) { tristate_listener_ = std::move(listener); }
    void on_ospi_mux(std::function<void(bool linear)> listener) { mux_listener_ = std::move(listener); }

    // Test-side handle.
    uint32_t tristated() const { return tri0_; }
    uint32_t schmitt() const { return schmitt_; }
    bool ospi_linear() const { return (mux_ & kOspiMuxDac) != 0; }

private:
    uint32_t schmitt_ = 0;
    uint32_t tri0_ = 0xFFFFFFFF; // every pin tri-stated until configured
    uint32_t mux_ = 0;
    std::function<void(uint32_t)> tristate_listener_;
    std::function<void(bool)> mux_listener_;
};

} // namespace vboard
