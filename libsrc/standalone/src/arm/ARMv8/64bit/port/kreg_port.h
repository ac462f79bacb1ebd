/* Board side of the system-register seam: the instructions themselves. */
#pragma once

#define KEL_DEFINE_SYSREG_READ(reg)                          \
    static inline u64 read_##reg(void)                       \
    {                                                        \
        u64 Value;                                           \
        __asm__ volatile("mrs %0, " #reg : "=r"(Value));     \
        return Value;                                        \
    }

#define KEL_DEFINE_SYSREG_WRITE(reg)                                     \
    static inline void write_##reg(u64 Value)                            \
    {                                                                    \
        __asm__ volatile("msr " #reg ", %0" : : "r"(Value) : "memory");  \
    }

static inline void kel_dsb_sy(void) { __asm__ volatile("dsb sy" : : : "memory"); }
static inline void kel_dmb_sy(void) { __asm__ volatile("dmb sy" : : : "memory"); }
static inline void kel_isb(void) { __asm__ volatile("isb" : : : "memory"); }

/* Cache and TLB maintenance: set/way operands as DC ISW/CISW take them (Arm ARM
 * C5.3.13), virtual addresses for DC CIVAC. */
static inline void kel_dc_isw(u64 SetWay) { __asm__ volatile("dc isw, %0" : : "r"(SetWay) : "memory"); }
static inline void kel_dc_cisw(u64 SetWay) { __asm__ volatile("dc cisw, %0" : : "r"(SetWay) : "memory"); }
static inline void kel_dc_civac(UINTPTR Addr) { __asm__ volatile("dc civac, %0" : : "r"(Addr) : "memory"); }
static inline void kel_ic_iallu(void) { __asm__ volatile("ic iallu" : : : "memory"); }
static inline void kel_tlbi_alle3(void) { __asm__ volatile("tlbi alle3" : : : "memory"); }

/* Exclusive pair of the spin lock: load-acquire exclusive, store-release exclusive.
 * kel_stlxr32 returns 0 when the store took place. */
static inline u32 kel_ldaxr32(UINTPTR Addr)
{
    u32 Value;
    __asm__ volatile("ldaxr %w0, [%1]" : "=&r"(Value) : "r"(Addr) : "memory");
    return Value;
}

static inline u32 kel_stlxr32(UINTPTR Addr, u32 Value)
{
    u32 Failed;
    __asm__ volatile("stlxr %w0, %w1, [%2]" : "=&r"(Failed) : "r"(Value), "r"(Addr) : "memory");
    return Failed;
}
