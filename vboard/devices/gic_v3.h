// The SoC's Arm GIC-v3 interrupt controller as far as a core's bring-up reaches it (GIC
// architecture specification v3, chapter 12): the distributor's control, group,
// enable, priority, configuration and routing registers of the shared interrupts 32 to
// 287, and the 16-frame redistributor window, each frame serving the core whose affinity
// its type register names. Interrupts are never delivered. Faults: a distributor that
// another agent already runs, with its interrupts routed anywhere, and frames serving
// other cores or none.
#pragma once

#include "core/register_block.h"
#include "input/scenario_reader.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vboard {

// Scenario section "gic"; the defaults describe the SoC as it comes out of reset.
struct GicConfig {
    // Another agent enabled the distributor (both groups, affinity routing), and every
    // interrupt that `routing` names is enabled.
    bool distributor_enabled = false;
    // Low 32 bits of a shared interrupt's routing register; interrupts not named are
    // routed to core 0 of cluster 0 (0).
    std::map<unsigned, uint32_t> routing;
    // Affinity (Aff2.Aff1.Aff0) each redistributor frame serves, in window order; frames
    // beyond the list serve no core. Default: the SoC's two cores.
    std::vector<uint32_t> frames = {0x0, 0x100};
};

GicConfig read_gic_section(const ScenarioReader &r, const nlohmann::json &value, const std::string &key);

class GicV3 {
public:
    static constexpr uint64_t kDistBase = 0xE2000000;
    static constexpr uint64_t kDistSize = 0x10000;
    static constexpr uint64_t kRedistBase = 0xE2060000;
    static constexpr uint64_t kFrameSize = 0x20000;
    static constexpr unsigned kFrames = 16;
    static constexpr uint64_t kRedistSize = kFrameSize * kFrames;
    static constexpr unsigned kFirstSpi = 32;
    static constexpr unsigned kInterrupts = 288;
    static constexpr unsigned kSpis = kInterrupts - kFirstSpi;
    // GICD_CTLR: EnableGrp0, EnableGrp1NS, EnableGrp1S, ARE_S, ARE_NS.
    static constexpr uint32_t kCtlrEnableGroups = 0x7;
    static constexpr uint32_t kCtlrAre = 0x30;
    static constexpr uint32_t kCtlrWritable = 0xF7;
    // GICR_WAKER: ProcessorSleep (bit 1), ChildrenAsleep (bit 2, follows ProcessorSleep),
    // bit 0 implementation defined. GICR_PWRR: RDPD (bit 0), powered down at reset.
    static constexpr uint32_t kWakerProcessorSleep = 0x2, kWakerChildrenAsleep = 0x4, kWakerWritable = 0x3;
    static constexpr uint32_t kPwrrRdpd = 0x1;

    explicit GicV3(const GicConfig &config);
    ~GicV3();

    Device &distributor();
    Device &redistributors();

    // Test-side handle.
    struct Frame {
        uint32_t waker = kWakerProcessorSleep;
        uint32_t pwrr = kPwrrRdpd;
        uint32_t group = 0;
        std::array<uint32_t, 8> priority{};
    };
    uint32_t ctlr() const { return ctlr_; }
    bool spi_enabled(unsigned id) const { return enabled_[id - kFirstSpi]; }
    uint8_t priority(unsigned id) const { return priority_[id - kFirstSpi]; }
    uint32_t routing(unsigned id) const { return static_cast<uint32_t>(routing_[id - kFirstSpi]); }
    // The group register n (interrupts 32n to 32n + 31) and configuration register n.
    uint32_t group_register(unsigned n) const { return group_[n]; }
    uint32_t config_register(unsigned n) const { return trigger_[n]; }
    const Frame &frame(unsigned index) const { return frames_.at(index); }
    std::vector<unsigned> enabled_spis() const;
    nlohmann::json report() const;

private:
    class Distributor;
    class Redistributors;

    GicConfig config_;
    uint32_t ctlr_ = 0;
    std::array<bool, kSpis> enabled_{};
    std::array<uint8_t, kSpis> priority_{};
    std::array<uint64_t, kSpis> routing_{};
    std::array<uint32_t, kInterrupts / 32> group_{};
    std::array<uint32_t, kInterrupts / 16> trigger_{};
    std::vector<Frame> frames_;
    std::unique_ptr<Distributor> distributor_;
    std::unique_ptr<Redistributors> redistributors_;
};

} // namespace vboard
