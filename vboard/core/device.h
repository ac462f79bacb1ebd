// A block on the board's bus: reads and writes at offsets from its base.
#pragma once

#include <cstdint>
#include <string>

#include "host_span.h"

namespace vboard {

class Device {
public:
    virtual ~Device() = default;
    virtual const std::string &name() const = 0;
    // `size` is the access width in bytes (1, 2, 4 or 8).
    virtual uint64_t read(uint64_t offset, unsigned size) = 0;
    virtual void write(uint64_t offset, unsigned size, uint64_t value) = 0;
    // Name of what lies at `offset`, for the trace ("" when the device has no names).
    virtual std::string describe(uint64_t offset) const { (void)offset; return {}; }
    // Plain memory (OCM, DDR): an access costs no virtual time and is no register poll.
    virtual bool is_memory() const { return false; }
    // For plain memory: the host bytes that hold `offset` and its neighbours, where the
    // model would only store and load them (no fault acts there and storage exists), so the
    // bus may reach them itself; an empty span where every access must reach the model.
    // `lasting_only`: no span that the next access may end (HostSpan::lasting), as the
    // caller has no use for one.
    virtual HostSpan host_span(uint64_t offset, bool lasting_only)
    {
        (void)offset;
        (void)lasting_only;
        return {};
    }
};

} // namespace vboard
