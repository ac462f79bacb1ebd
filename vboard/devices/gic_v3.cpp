// GIC-v3 distributor and redistributor models.
#include "gic_v3.h"

#include <algorithm>
#include <cstdio>

namespace vboard {

namespace {

// The buffer fits the longest name passed in this file: the 15 characters of GICD_IPRIORITYR, up
// to ten digits and the terminator. snprintf would cut anything longer.
std::string indexed(const char *name, unsigned n)
{
    char text[32];
    std::snprintf(text, sizeof text, "%s%u", name, n);
    return text;
}

} // namespace

// Holds no register state itself: its handlers keep references into the GicV3, so the test-side
// accessors see guest writes at once. Those references stay good because a GicV3 can be neither
// copied nor moved.
class GicV3::Distributor : public RegisterBlock {
public:
    explicit Distributor(GicV3 &gic) : RegisterBlock("gicd")
    {
        // The mask drops bit 3 and everything above bit 7, so writing 0xFFFFFFFF reads back 0xF7,
        // and a poll of the write-pending flag in bit 31 finds it clear.
        define(0x000, "GICD_CTLR", [&gic] { return gic.ctlr_; }, [&gic](uint32_t v) { gic.ctlr_ = v & kCtlrWritable; });
        for (unsigned n = 0; n < kInterrupts / 32; ++n)
            define_storage(0x080 + 4 * n, indexed("GICD_IGROUPR", n), gic.group_[n]);
        // Set- and clear-enable registers of the shared interrupts: 1 bit each, written 1 to act.
        for (unsigned n = kFirstSpi / 32; n < kInterrupts / 32; ++n) {
            // The arrays start at interrupt 32: n = 1, b = 0 is element 0, and n = 8, b = 31 is
            // element 255, the last.
            auto bits = [&gic, n] {
                uint32_t v = 0;
                for (unsigned b = 0; b < 32; ++b)
                    v |= uint32_t{gic.enabled_[n * 32 + b - kFirstSpi]} << b;
                return v;
            };
            // Zero bits leave their interrupt alone: writing 0x5 to GICD_ICENABLER1 disables
            // interrupts 32 and 34 only.
            auto set_to = [&gic, n](uint32_t v, bool on) {
                for (unsigned b = 0; b < 32; ++b) {
                    if ((v >> b) & 1)
                        gic.enabled_[n * 32 + b - kFirstSpi] = on;
                }
            };
            // Both handlers copy `set_to`, which goes out of scope with this loop pass.
            define(0x100 + 4 * n, indexed("GICD_ISENABLER", n), bits, [set_to](uint32_t v) { set_to(v, true); });
            define(0x180 + 4 * n, indexed("GICD_ICENABLER", n), bits, [set_to](uint32_t v) { set_to(v, false); });
        }
        // Byte 0 belongs to the lowest-numbered interrupt whatever the host's byte order;
        // interrupt 32 sits at offset 0x420.
        for (unsigned n = kFirstSpi / 4; n < kInterrupts / 4; ++n) {
            uint8_t *bytes = &gic.priority_[n * 4 - kFirstSpi];
            define(
                0x400 + 4 * n, indexed("GICD_IPRIORITYR", n),
                [bytes] { return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24; },
                [bytes](uint32_t v) {
                    for (unsigned b = 0; b < 4; ++b)
                        bytes[b] = static_cast<uint8_t>(v >> (8 * b));
                });
        }
        for (unsigned n = kFirstSpi / 16; n < kInterrupts / 16; ++n)
            define_storage(0xC00 + 4 * n, indexed("GICD_ICFGR", n), gic.trigger_[n]);
        for (unsigned id = kFirstSpi; id < kInterrupts; ++id) {
            // Capturing this reference by reference binds to the array element, so the handlers
            // outlive the loop pass.
            uint64_t &route = gic.routing_[id - kFirstSpi];
            define64(0x6000 + 8 * id, indexed("GICD_IROUTER", id), [&route] { return route; },
                     [&route](uint64_t v) { route = v; });
        }
    }
};

class GicV3::Redistributors : public RegisterBlock {
public:
    explicit Redistributors(GicV3 &gic) : RegisterBlock("gicr")
    {
        const std::vector<uint32_t> &served = gic.config_.frames;
        for (unsigned f = 0; f < kFrames; ++f) {
            const uint64_t base = f * kFrameSize;
            // Must come before `frames_` is indexed, since it has no entry for an unserved frame.
            if (f >= served.size()) {
                // No core behind this frame: it reads all ones, an affinity no core has.
                define64(base + 0x08, indexed("GICR_TYPER.", f), [] { return ~uint64_t{0}; }, nullptr);
                continue;
            }
            // Affinity in bits 63:32, processor number in 23:8, Last (bit 4) on the last frame.
            const uint64_t typer = uint64_t{served[f]} << 32 | uint64_t{f} << 8 | (f + 1 == served.size() ? 0x10U : 0U);
            // With the default list, frame 1 serves 0x100 and reads 0x0000010000000110: affinity
            // 0x100, processor 1, Last set.
            define64(base + 0x08, indexed("GICR_TYPER.", f), [typer] { return typer; }, nullptr);
            Frame &frame = gic.frames_[f];
            // ChildrenAsleep is computed on each read, so the wake handshake completes at once:
            // the register starts at 0x6 and reads 0 after 0 is written.
            define(
                base + 0x14, indexed("GICR_WAKER.", f),
                [&frame] { return frame.waker | ((frame.waker & kWakerProcessorSleep) ? kWakerChildrenAsleep : 0); },
                [&frame](uint32_t v) { frame.waker = v & kWakerWritable; });
            define(base + 0x24, indexed("GICR_PWRR.", f), [&frame] { return frame.pwrr; },
                   [&frame](uint32_t v) { frame.pwrr = v & kPwrrRdpd; });
            define_storage(base + 0x10080, indexed("GICR_IGROUPR0.", f), frame.group);
            // Eight words of four priorities cover the core's 32 private interrupts.
            for (unsigned n = 0; n < frame.priority.size(); ++n)
                define_storage(base + 0x10400 + 4 * n, indexed("GICR_IPRIORITYR", n) + "." + std::to_string(f),
                               frame.priority[n]);
        }
    }
};

// Every id in `config.routing` must lie in 32 to 287, because the index is not checked here.
// `frames_` gets its final size before the redistributor handlers take references to its elements.
GicV3::GicV3(const GicConfig &config) : config_(config), frames_(std::min<size_t>(config.frames.size(), kFrames))
{
    for (const auto &[id, route] : config_.routing) {
        routing_[id - kFirstSpi] = route;
        // Without `distributor_enabled` the routes are still loaded, but their interrupts stay
        // disabled.
        enabled_[id - kFirstSpi] = config_.distributor_enabled;
    }
    if (config_.distributor_enabled)
        ctlr_ = kCtlrAre | kCtlrEnableGroups;
    distributor_ = std::make_unique<Distributor>(*this);
    redistributors_ = std::make_unique<Redistributors>(*this);
}

// Defined here because the unique_ptr members can only delete the two nested classes where these
// are complete.
GicV3::~GicV3() = default;

Device &GicV3::distributor() { return *distributor_; }

Device &GicV3::redistributors() { return *redistributors_; }

std::vector<unsigned> GicV3::enabled_spis() const
{
    std::vector<unsigned> ids;
    for (unsigned i = 0; i < kSpis; ++i) {
        if (enabled_[i])
            ids.push_back(i + kFirstSpi);
    }
    return ids;
}

nlohmann::json GicV3::report() const { return {{"ctlr", ctlr_}, {"enabled_spis", enabled_spis()}}; }

} // namespace vboard
