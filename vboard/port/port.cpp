// Host implementation of the firmware seams: register access, system registers, barriers,
// the exclusive pair and stopping the core all reach the attached board.
#include "port/attach.h"

#include "core/bus.h"
#include "core/cpu.h"

#include "kel_io.h"
#include "kel_stop.h"

#include <cstring>
#include <stdexcept>
#include <string>

// The firmware's entry points as the runtime start calls them: the initialiser list (of
// which the sleep timer's is the one this firmware registers), then main under its
// host-side name.
extern "C" void xtimerinit(void);
int kel_firmware_main(void);

namespace vboard::port {

namespace {

Bus *g_bus = nullptr;
Cpu *g_cpu = nullptr;
DirectWindow g_closed_window;

Bus &bus()
{
    if (!g_bus)
        throw std::logic_error("firmware accessed the bus with no board attached");
    return *g_bus;
}

// Each operation of the CPU model closes the bus's direct window: a cache operation or a
// change of translation may end what it serves.
Cpu &cpu()
{
    if (!g_cpu)
        throw std::logic_error("firmware accessed a system register with no board attached");
    g_bus->close_direct_window();
    return *g_cpu;
}

SysReg model_register(KelSysReg reg)
{
    switch (reg) {
#define VBOARD_PORT_SYSREG(r) \
    case KelSysReg::r:        \
        return SysReg::r;
        KEL_SYSREG_ALL_LIST(VBOARD_PORT_SYSREG)
#undef VBOARD_PORT_SYSREG
    }
    throw std::logic_error("unknown system register");
}

void check_host_memory_layout()
{
    static const int in_data = 0;
    const int on_stack = 0;
    const auto data = reinterpret_cast<UINTPTR>(&in_data);
    const auto stack = reinterpret_cast<UINTPTR>(&on_stack);
    if (data < kHostMemoryStart || stack < kHostMemoryStart)
        throw std::runtime_error("host memory lies below 4 TiB: build the virtual board position independent");
}

} // namespace

DirectWindow *g_direct_window = &g_closed_window;

void attach(Bus &b, Cpu &c)
{
    static const bool layout_checked = (check_host_memory_layout(), true);
    (void)layout_checked;
    g_bus = &b;
    g_cpu = &c;
    g_direct_window = &b.direct_window();
}

void detach()
{
    if (g_bus)
        g_bus->settle_direct_accesses();
    g_bus = nullptr;
    g_cpu = nullptr;
    g_direct_window = &g_closed_window;
}

void run_firmware()
{
    xtimerinit();
    kel_firmware_main();
}

u64 io_read(UINTPTR Addr, unsigned Bytes)
{
    if (Addr < kHostMemoryStart)
        return bus().read(Addr, Bytes);
    u64 value = 0;
    std::memcpy(&value, reinterpret_cast<const void *>(Addr), Bytes);
    return value;
}

void io_write(UINTPTR Addr, unsigned Bytes, u64 Value)
{
    if (Addr < kHostMemoryStart) {
        bus().write(Addr, Bytes, Value);
        return;
    }
    std::memcpy(reinterpret_cast<void *>(Addr), &Value, Bytes);
}

// The return address stands for the reading instruction, as the PC does in an image run:
// the pacer tells one wait from the next by it (the accessors are always inlined).
u64 sysreg_read(KelSysReg Reg)
{
    return cpu().read(model_register(Reg), reinterpret_cast<uint64_t>(__builtin_return_address(0)));
}

void sysreg_write(KelSysReg Reg, u64 Value) { cpu().write(model_register(Reg), Value); }

void barrier(KelBarrier Kind)
{
    switch (Kind) {
    case KelBarrier::DsbSy:
        cpu().barrier(Barrier::DsbSy);
        break;
    case KelBarrier::DmbSy:
        cpu().barrier(Barrier::DmbSy);
        break;
    case KelBarrier::Isb:
        cpu().barrier(Barrier::Isb);
        break;
    }
}

void maintain(KelMaintenance Op, u64 Operand)
{
    switch (Op) {
    case KelMaintenance::DcIsw:
        cpu().maintain(Maintenance::DcIsw, Operand);
        break;
    case KelMaintenance::DcCisw:
        cpu().maintain(Maintenance::DcCisw, Operand);
        break;
    case KelMaintenance::DcCivac:
        cpu().maintain(Maintenance::DcCivac, Operand);
        break;
    case KelMaintenance::IcIallu:
        cpu().maintain(Maintenance::IcIallu, Operand);
        break;
    case KelMaintenance::TlbiAlle3:
        cpu().maintain(Maintenance::TlbiAlle3, Operand);
        break;
    }
}

// One core and no other bus master: the exclusive store always succeeds.
u32 load_acquire_exclusive32(UINTPTR Addr) { return static_cast<u32>(io_read(Addr, 4)); }

u32 store_release_exclusive32(UINTPTR Addr, u32 Value)
{
    io_write(Addr, 4, Value);
    return 0;
}

void stop_core(const char8 *Why, const char8 *Where, s32 Line)
{
    std::string where = Where ? Where : "";
    if (Line > 0)
        where += ":" + std::to_string(Line);
    throw CoreStopped{Why ? Why : "core stopped", where};
}

} // namespace vboard::port
