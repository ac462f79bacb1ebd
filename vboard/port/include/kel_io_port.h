/* PC side of the register access layer: every access is a call into the virtual board,
 * but for plain memory the bus has opened to direct access (kel_direct_window.h).
 * Addresses below 4 TiB are the board's bus; above are the firmware's own buffers in host
 * memory. */
#pragma once

#include "kel_direct_window.h"
#include "kel_types.h"

#include <cstring>

namespace vboard::port {
u64 io_read(UINTPTR Addr, unsigned Bytes);
void io_write(UINTPTR Addr, unsigned Bytes, u64 Value);
// The attached bus's window, or a closed one.
extern DirectWindow *g_direct_window;
} // namespace vboard::port

template <typename T>
static inline T kel_port_read(UINTPTR Addr)
{
    if (const uint8_t *At = vboard::port::g_direct_window->serve(Addr, sizeof(T), false)) {
        T Value;
        std::memcpy(&Value, At, sizeof Value);
        return Value;
    }
    return static_cast<T>(vboard::port::io_read(Addr, sizeof(T)));
}

template <typename T>
static inline void kel_port_write(UINTPTR Addr, T Value)
{
    if (uint8_t *At = vboard::port::g_direct_window->serve(Addr, sizeof(T), true)) {
        std::memcpy(At, &Value, sizeof Value);
        return;
    }
    vboard::port::io_write(Addr, sizeof(T), Value);
}
