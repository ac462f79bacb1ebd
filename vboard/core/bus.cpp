// Address decoding, bus faults and bus tracing.
#include "bus.h"
#include "input/numbers.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace vboard {

// Finds the device behind an address and carries out the accesses that the header's inline read
// and write could not serve from host memory. Each one closes the direct window, claims a mapping,
// calls the device with an offset from its base and informs the trace and the pacer. For memory it
// then asks for a host span, so that later accesses can skip this path.
void Bus::map(uint64_t base, uint64_t size, Device &device)
{
    for (const Mapping &m : mappings_) {
        if (base < m.base + m.size && m.base < base + size)
            throw std::logic_error(device.name() + " at " + hex(base) + " overlaps " + m.device->name());
    }
    mappings_.push_back(Mapping{base, size, &device, device.is_memory()});
    // Adding and sorting move the mappings, so a remembered pointer could point at the wrong entry
    // or at freed storage.
    last_hit_ = nullptr;
    std::sort(mappings_.begin(), mappings_.end(), [](const Mapping &a, const Mapping &b) { return a.base < b.base; });
}

const Bus::Mapping *Bus::find(uint64_t address, unsigned size) const
{
    // An address below the base wraps to a huge unsigned offset and fails the first test. The
    // second needs the whole access to fit: 4 bytes at offset 0xFE of a 0x100-byte mapping end at
    // 0x102 and are refused.
    if (last_hit_ && address - last_hit_->base < last_hit_->size && address + size - last_hit_->base <= last_hit_->size)
        return last_hit_;
    // Mappings are sorted and do not overlap, so only the last one starting at or below the
    // address can hold it.
    auto it = std::upper_bound(mappings_.begin(), mappings_.end(), address,
                               [](uint64_t a, const Mapping &m) { return a < m.base; });
    if (it != mappings_.begin()) {
        const Mapping &m = *std::prev(it);
        if (address - m.base < m.size && address + size - m.base <= m.size) {
            last_hit_ = &m;
            return &m;
        }
    }
    return nullptr;
}

const Bus::Mapping &Bus::claim(uint64_t address, unsigned size, bool is_write, uint64_t value) const
{
    if (const Mapping *m = find(address, size))
        return *m;
    const std::string access = std::to_string(size * 8) + "-bit " + (is_write ? "write of " + hex(value) : "read");
    throw CoreStopped{"data abort at " + hex(address), access};
}

void Bus::record(TraceEntry::Kind kind, const Mapping &m, uint64_t address, unsigned size, uint64_t value)
{
    trace_.record(TraceEntry{clock_.now(), kind, size, address, value, describe(m, address)});
}

std::string Bus::describe(const Mapping &m, uint64_t address)
{
    std::string what = m.device->name();
    const std::string reg = m.device->describe(address - m.base);
    if (!reg.empty())
        what += "." + reg;
    return what;
}

std::string Bus::describe(uint64_t address) const
{
    const Mapping *m = find(address, 1);
    return m ? describe(*m, address) : std::string();
}

void Bus::hold_host_span(const Mapping &m, uint64_t address)
{
    if (trace_.active())
        return;
    HostSpan span = m.device->host_span(address - m.base, !window_offered_);
    if (span.size == 0)
        return;
    // The device gives the span relative to its own start; the cache and the window work with bus
    // addresses.
    span.base += m.base;
    if (span.lasting)
        host_spans_.hold(span);
    open_window(span);
}

uint64_t Bus::read_mapped(uint64_t address, unsigned size)
{
    close_direct_window(); // a device may change what it served
    const Mapping &m = claim(address, size, false, 0);
    const uint64_t value = m.device->read(address - m.base, size);
    if (trace_.active())
        record(TraceEntry::Kind::Read, m, address, size, value);
    if (m.memory) {
        pacer_.memory_access(address, false);
        hold_host_span(m, address);
    } else {
        pacer_.device_read(address, size, value);
    }
    return value;
}

void Bus::write_mapped(uint64_t address, unsigned size, uint64_t value)
{
    close_direct_window(); // a device may change what it served
    const Mapping &m = claim(address, size, true, value);
    // Recorded before the device acts, so a write whose device throws is still in the trace.
    if (trace_.active())
        record(TraceEntry::Kind::Write, m, address, size, value);
    m.device->write(address - m.base, size, value);
    if (m.memory) {
        pacer_.memory_access(address, true);
        hold_host_span(m, address);
    } else {
        pacer_.device_write(address);
    }
}

} // namespace vboard
