/* Debug communications channel byte primitives. Sending waits for the debug host to take
 * the previous byte, but only for a bounded time: a board with no debugger attached must
 * not stop the console, which copies every byte here. */
#include "kcoresightpsdcc.h"

#include "karmv8.h"
#include "kparameters_ps.h"
#include "kreg.h"

/* How long a send waits for the host to read the previous byte: 1 ms. A host that drains
 * the channel takes a byte in microseconds; one that has not in 1 ms is taken as absent. */
static constexpr u64 KCORESIGHTPS_DCC_WAIT_PER_SEC = 1000U;

/* Backstop on the number of polls, for a generic timer that does not count (the system
 * counter not yet started). A poll takes at least one core cycle, so this many polls span
 * at least 1 ms and never cut a timed wait short while the counter runs. */
static constexpr u32 KCORESIGHTPS_DCC_MAX_POLLS = KPAR_CPU_CORE_CLOCK_FREQ_HZ / KCORESIGHTPS_DCC_WAIT_PER_SEC;

/* Set once a send gave up waiting: no host is draining the channel. While set, a byte is
 * copied only into an empty channel and otherwise dropped without waiting, so the console
 * runs at the UART's pace. Seeing the channel empty again means a host read it: waits are
 * bounded-full again from then on. */
static u8 KCoresightPs_DccHostAbsent;

static u32 KCoresightPs_DccGetStatus(void)
{
    return static_cast<u32>(read_mdccsr_el0());
}

/* Polls until TXfull clears. Returns 0 when it did, 1 when the wait expired. */
static u32 KCoresightPs_DccWaitTxEmpty(void)
{
    /* CNTFRQ_EL0 only reports what the boot code wrote there; before that it may read 0. */
    u64 Freq = read_cntfrq_el0();
    if (Freq == 0U)
        Freq = KARMv8_ConfigTable[0].TimestampFreq;
    const u64 Limit = Freq / KCORESIGHTPS_DCC_WAIT_PER_SEC;
    const u64 Start = read_cntpct_el0();
    for (u32 Polls = 0U; Polls < KCORESIGHTPS_DCC_MAX_POLLS; ++Polls) {
        /* As on the receive side: the core's earlier accesses complete before each
         * new look at the status. */
        kel_dsb_sy();
        if ((KCoresightPs_DccGetStatus() & KCORESIGHTPS_DCC_STATUS_TX) == 0U)
            return 0U;
        if (read_cntpct_el0() - Start >= Limit)
            return 1U;
    }
    return 1U;
}

void KCoresightPs_DccSendByte(u32 BaseAddress, u8 Data)
{
    (void)BaseAddress;
    if ((KCoresightPs_DccGetStatus() & KCORESIGHTPS_DCC_STATUS_TX) != 0U) {
        if (KCoresightPs_DccHostAbsent != 0U)
            return;
        if (KCoresightPs_DccWaitTxEmpty() != 0U) {
            KCoresightPs_DccHostAbsent = 1U;
            return;
        }
    }
    KCoresightPs_DccHostAbsent = 0U;
    write_dbgdtrtx_el0(static_cast<u64>(Data));
    /* The write sets TXfull; a direct write to a system register is only guaranteed to
     * be seen by later instructions after a context synchronisation event (Arm ARM,
     * "Synchronization requirements for AArch64 System registers"), so the next send's
     * status read cannot miss it. */
    kel_isb();
}

u8 KCoresightPs_DccRecvByte(u32 BaseAddress)
{
    (void)BaseAddress;
    while ((KCoresightPs_DccGetStatus() & KCORESIGHTPS_DCC_STATUS_RX) == 0U)
        kel_dsb_sy();
    const u64 Data = read_dbgdtrrx_el0();
    kel_isb();
    return static_cast<u8>(Data);
}
