/* PC side of the register access layer: every access is a call into the virtual board.
 * Addresses below 4 TiB are the board's bus; above are the firmware's own buffers in host
 * memory. */
#pragma once

#include "kel_types.h"

namespace vboard::port {
u64 io_read(UINTPTR Addr, unsigned Bytes);
void io_write(UINTPTR Addr, unsigned Bytes, u64 Value);
} // namespace vboard::port

template <typename T>
static inline T kel_port_read(UINTPTR Addr)
{
    return static_cast<T>(vboard::port::io_read(Addr, sizeof(T)));
}

template <typename T>
static inline void kel_port_write(UINTPTR Addr, T Value)
{
    vboard::port::io_write(Addr, sizeof(T), Value);
}
