// The board's address map. An access that no device claims is a data abort, as on the
// real memory map. Each access that reaches a device model tells the pacer, which moves
// virtual time for it. Plain memory that a memory model hands out as host bytes (where no
// fault acts) is reached directly while no trace records accesses.
#pragma once

#include "clock.h"
#include "device.h"
#include "host_span.h"
#include "pacer.h"
#include "run_control.h"
#include "trace.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vboard {

class Bus {
public:
    Bus(VirtualClock &clock, RunControl &control, Trace &trace, Pacer &pacer)
        : clock_(clock), control_(control), trace_(trace), pacer_(pacer)
    {
    }

    // Claims [base, base + size) for `device`; overlapping claims are a wiring error.
    void map(uint64_t base, uint64_t size, Device &device);

    uint64_t read(uint64_t address, unsigned size)
    {
        control_.check();
        if (const uint8_t *at = direct(address, size)) {
            pacer_.memory_access(address, false);
            return load_host(at, size);
        }
        return read_mapped(address, size);
    }

    void write(uint64_t address, unsigned size, uint64_t value)
    {
        control_.check();
        if (uint8_t *at = direct(address, size)) {
            store_host(at, size, value);
            pacer_.memory_access(address, true);
            return;
        }
        write_mapped(address, size, value);
    }

    // What lies at `address`: "device.REGISTER", the device alone, or "" when unmapped.
    std::string describe(uint64_t address) const;

private:
    struct Mapping {
        uint64_t base;
        uint64_t size;
        Device *device;
        bool memory; // device->is_memory(), asked once
    };
    uint8_t *direct(uint64_t address, unsigned size) const
    {
        return trace_.active() ? nullptr : host_spans_.find(address, size);
    }
    uint64_t read_mapped(uint64_t address, unsigned size);
    void write_mapped(uint64_t address, unsigned size, uint64_t value);
    void hold_host_span(const Mapping &m, uint64_t address);
    const Mapping *find(uint64_t address, unsigned size) const;
    const Mapping &claim(uint64_t address, unsigned size, bool is_write, uint64_t value) const;
    static std::string describe(const Mapping &m, uint64_t address);
    void record(TraceEntry::Kind kind, const Mapping &m, uint64_t address, unsigned size, uint64_t value);

    VirtualClock &clock_;
    RunControl &control_;
    Trace &trace_;
    Pacer &pacer_;
    std::vector<Mapping> mappings_; // sorted by base
    // The mapping the last access hit: memory tests and polls stay in one for long.
    mutable const Mapping *last_hit_ = nullptr;
    HostSpanCache host_spans_;
};

} // namespace vboard
