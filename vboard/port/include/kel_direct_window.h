/* A stretch of plain memory that the firmware compiled for the PC reaches without a call
 * into the virtual board: a memory test makes tens of millions of accesses, and a call
 * and the bus's checks for each would cost more than the board's own access. The bus
 * opens the window on memory it already hands out as host bytes, and only for a budget of
 * accesses: once spent, the next access goes to the bus, which counts what was made
 * through the window as progress and opens it again. A stop or an interrupt of the run
 * is therefore seen within one budget. A window may serve reads only (a clean line of the
 * data cache, whose first write must reach the cache model). */
#pragma once

#include <cstdint>

namespace vboard {

struct DirectWindow {
    uint64_t base = 0; // bus address of data[0]
    uint64_t size = 0; // 0: closed
    uint8_t *data = nullptr;
    uint64_t left = 0; // accesses it may still serve
    bool writable = false;
    // The last access made through it, for a report of where a run stalled.
    uint64_t last_address = 0;
    bool last_was_write = false;

    // The host byte of an access of `bytes` at `address`, when the window serves it.
    uint8_t *serve(uint64_t address, unsigned bytes, bool is_write)
    {
        const uint64_t at = address - base;
        if (at >= size || size - at < bytes || left == 0 || (is_write && !writable))
            return nullptr;
        --left;
        last_address = address;
        last_was_write = is_write;
        return data + at;
    }
};

} // namespace vboard
