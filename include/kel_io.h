/* Register access layer: every access to a memory-mapped register (and to platform memory
 * in the memory tests) goes through these. One access of the given width, no barrier, no
 * byte swapping. The build supplies kel_io_port.h: a volatile access on the board, a call
 * into the virtual board's bus on the PC. */
#pragma once

#include "kel_types.h"
#include "kreg.h"
#include "kel_io_port.h"

static inline u8 Kel_In8(UINTPTR Addr) { return kel_port_read<u8>(Addr); }
static inline u16 Kel_In16(UINTPTR Addr) { return kel_port_read<u16>(Addr); }
static inline u32 Kel_In32(UINTPTR Addr) { return kel_port_read<u32>(Addr); }
static inline u64 Kel_In64(UINTPTR Addr) { return kel_port_read<u64>(Addr); }

static inline void Kel_Out8(UINTPTR Addr, u8 Value) { kel_port_write<u8>(Addr, Value); }
static inline void Kel_Out16(UINTPTR Addr, u16 Value) { kel_port_write<u16>(Addr, Value); }
static inline void Kel_Out32(UINTPTR Addr, u32 Value) { kel_port_write<u32>(Addr, Value); }
static inline void Kel_Out64(UINTPTR Addr, u64 Value) { kel_port_write<u64>(Addr, Value); }

#define SYNCHRONIZE_IO kel_dmb_sy()
#define INST_SYNC kel_isb()
#define DATA_SYNC kel_dsb_sy()
