// A stretch of the board's memory kept as plain host bytes, and the bus's shortcut to such
// stretches.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace vboard {

struct HostSpan {
    uint64_t base = 0; // bus address (an offset, from a device) of data[0]
    uint64_t size = 0; // 0: no span
    uint8_t *data = nullptr;
    bool writable = true; // false: reads only; a write must go to the device
    // false: only until the next access that reaches a device or the CPU model (a cached
    // line, which such an access may evict); held only by the direct window.
    bool lasting = true;
};

// The last few spans memory models handed out. A memory test walks a few blocks at once
// and stays in each block's span for long, so nearly all its accesses land here and cost
// a host load or store.
class HostSpanCache {
public:
    static constexpr unsigned kEntries = 4;

    // The held span that [address, address + size) lies in, if any.
    const HostSpan *find(uint64_t address, unsigned size) const
    {
        for (const HostSpan &span : spans_) {
            const uint64_t at = address - span.base;
            if (at < span.size && span.size - at >= size)
                return &span;
        }
        return nullptr;
    }
    // Holds `span` in place of the one held longest.
    void hold(const HostSpan &span)
    {
        spans_[next_] = span;
        next_ = (next_ + 1) % kEntries;
    }

private:
    std::array<HostSpan, kEntries> spans_{};
    unsigned next_ = 0;
};

// Little-endian loads and stores of 1, 2, 4 or 8 bytes, as the bus's accesses are.
inline uint64_t load_host(const uint8_t *at, unsigned size)
{
    switch (size) {
    case 1:
        return *at;
    case 2: {
        uint16_t v;
        std::memcpy(&v, at, 2);
        return v;
    }
    case 4: {
        uint32_t v;
        std::memcpy(&v, at, 4);
        return v;
    }
    default: {
        uint64_t v;
        std::memcpy(&v, at, 8);
        return v;
    }
    }
}

inline void store_host(uint8_t *at, unsigned size, uint64_t value)
{
    switch (size) {
    case 1:
        *at = static_cast<uint8_t>(value);
        break;
    case 2: {
        const auto v = static_cast<uint16_t>(value);
        std::memcpy(at, &v, 2);
        break;
    }
    case 4: {
        const auto v = static_cast<uint32_t>(value);
        std::memcpy(at, &v, 4);
        break;
    }
    default:
        std::memcpy(at, &value, 8);
        break;
    }
}

} // namespace vboard
