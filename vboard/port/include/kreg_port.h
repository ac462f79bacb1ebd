/* PC side of the system-register seam: the CPU model keeps the registers, gives the count
 * from virtual time, runs the debug channel and logs barriers and
 * maintenance operations. */
#pragma once

namespace vboard::port {
// The implementation takes its return address as the place of the read, so the accessors must be
// inlined into the firmware code that reads.
u64 sysreg_read(KelSysReg Reg);
void sysreg_write(KelSysReg Reg, u64 Value);
void barrier(KelBarrier Kind);
void maintain(KelMaintenance Op, u64 Operand);
u32 load_acquire_exclusive32(UINTPTR Addr);
// Returns 0, the status STLXR gives for success, so a retry loop around the pair ends on its first
// pass.
u32 store_release_exclusive32(UINTPTR Addr, u32 Value);
} // namespace vboard::port

// The name is pasted into the function and the enumerator alike, so `reg` must be a KelSysReg
// member.
#define KEL_DEFINE_SYSREG_READ(reg) \
    static inline u64 read_##reg(void) { return vboard::port::sysreg_read(KelSysReg::reg); }

#define KEL_DEFINE_SYSREG_WRITE(reg) \
    static inline void write_##reg(u64 Value) { vboard::port::sysreg_write(KelSysReg::reg, Value); }

// Like the other operations on the CPU model, a barrier closes the bus's direct window, so the
// next plain memory access goes through the bus.
static inline void kel_dsb_sy(void) { vboard::port::barrier(KelBarrier::DsbSy); }
static inline void kel_dmb_sy(void) { vboard::port::barrier(KelBarrier::DmbSy); }
static inline void kel_isb(void) { vboard::port::barrier(KelBarrier::Isb); }

static inline void kel_dc_isw(u64 SetWay) { vboard::port::maintain(KelMaintenance::DcIsw, SetWay); }
static inline void kel_dc_cisw(u64 SetWay) { vboard::port::maintain(KelMaintenance::DcCisw, SetWay); }
static inline void kel_dc_civac(UINTPTR Addr) { vboard::port::maintain(KelMaintenance::DcCivac, Addr); }
// Takes no address or set and way, so the operand is a plain 0.
static inline void kel_ic_iallu(void) { vboard::port::maintain(KelMaintenance::IcIallu, 0); }
static inline void kel_tlbi_alle3(void) { vboard::port::maintain(KelMaintenance::TlbiAlle3, 0); }

static inline u32 kel_ldaxr32(UINTPTR Addr) { return vboard::port::load_acquire_exclusive32(Addr); }
static inline u32 kel_stlxr32(UINTPTR Addr, u32 Value)
{
    return vboard::port::store_release_exclusive32(Addr, Value);
}
