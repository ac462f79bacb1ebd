// The board's address map. An access that no device claims is a data abort, as on the
// real memory map. Each access that reaches a device model tells the pacer, which moves
// virtual time for it. Plain memory that a memory model hands out as host bytes (where no
// fault acts) is reached directly while no trace records accesses, and the firmware
// (compiled for the PC, or the image's core) reaches the stretch it last used through the
// direct window (kel_direct_window.h), whose accesses the bus counts when the firmware next
// calls it.
#pragma once

#include "clock.h"
#include "device.h"
#include "host_span.h"
#include "kel_direct_window.h"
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

    // Accesses the direct window serves before the firmware has to call the bus again: a
    // call per this many costs nothing to speak of, and a stop is seen within them.
    static constexpr uint64_t kDirectWindowAccesses = 4096;

    uint64_t read(uint64_t address, unsigned size)
    {
        settle_direct_accesses();
        control_.check();
        if (const HostSpan *span = direct(address, size)) {
            pacer_.memory_access(address, false);
            open_window(*span);
            return load_host(span->data + (address - span->base), size);
        }
        return read_mapped(address, size);
    }

    void write(uint64_t address, unsigned size, uint64_t value)
    {
        settle_direct_accesses();
        control_.check();
        if (const HostSpan *span = direct(address, size); span && span->writable) {
            store_host(span->data + (address - span->base), size, value);
            pacer_.memory_access(address, true);
            open_window(*span);
            return;
        }
        write_mapped(address, size, value);
    }

    // The window the firmware reaches memory through; closed for good unless offered.
    DirectWindow &direct_window() { return window_; }
    void offer_direct_window() { window_offered_ = true; }
    // Closes the window, as the CPU model's operations do (a cache operation, a change of
    // the translation, may end what it serves).
    void close_direct_window()
    {
        settle_direct_accesses();
        window_.size = 0;
    }
    // Counts the accesses made through the window since the bus last did, as progress.
    void settle_direct_accesses()
    {
        if (window_.left != window_granted_) {
            pacer_.memory_accesses(window_granted_ - window_.left,
                                   {window_.last_was_write ? Pacer::Access::Kind::Write : Pacer::Access::Kind::Read,
                                    window_.last_address});
            window_granted_ = window_.left;
        }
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
    const HostSpan *direct(uint64_t address, unsigned size) const
    {
        return trace_.active() ? nullptr : host_spans_.find(address, size);
    }
    void open_window(const HostSpan &span)
    {
        if (!window_offered_)
            return;
        window_.base = span.base;
        window_.size = span.size;
        window_.data = span.data;
        window_.writable = span.writable;
        window_.left = window_granted_ = kDirectWindowAccesses;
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
    DirectWindow window_;
    bool window_offered_ = false;
    uint64_t window_granted_ = 0; // window_.left when the bus last counted its accesses
};

} // namespace vboard
