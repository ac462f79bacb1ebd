/* Board side of the register access layer: one volatile access of the given width. */
#pragma once

#include "kel_types.h"

template <typename T>
static inline T kel_port_read(UINTPTR Addr)
{
    return *reinterpret_cast<volatile T *>(Addr);
}

template <typename T>
static inline void kel_port_write(UINTPTR Addr, T Value)
{
    *reinterpret_cast<volatile T *>(Addr) = Value;
}
