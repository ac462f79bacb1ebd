/* Debug communications channel byte primitives. Sending waits for the debug host to take
 * the previous byte, but only for a bounded time: a board with no debugger attached must
 * not stop the console, which copies every byte here. A debugger that drains the channel
 * slowly must still get every byte: what the channel cannot take while no host is known
 * to drain it waits in a backlog, handed over first once a host takes a byte. */
#include "kcoresightpsdcc.h"

#include "karmv8.h"
#include "kparameters_ps.h"
#include "kreg.h"

/* How long a send waits for the host to take the previous byte, in microseconds.
 * Until a host has been seen taking a byte: 1 ms; a board with no debugger pays this once.
 * Once one has been seen: 250 ms, so that a debugger that looks at the channel every
 * 100 ms is never taken for an absent one; a host that leaves a byte unread that long has
 * gone (detached), and the console pays that once too. */
static constexpr u64 KCORESIGHTPS_DCC_FIRST_WAIT_US = 1000U;
static constexpr u64 KCORESIGHTPS_DCC_HOST_WAIT_US = 250000U;

/* Bytes the channel could not take while no host drained it, handed to the next host
 * before any newer byte. 2 KiB hold more than 100 ms of console output at 115200 baud.
 * When full, the oldest byte makes room: a debugger attached late sees the latest output. */
static constexpr u32 KCORESIGHTPS_DCC_BACKLOG_SIZE = 2048U;
static_assert((KCORESIGHTPS_DCC_BACKLOG_SIZE & (KCORESIGHTPS_DCC_BACKLOG_SIZE - 1U)) == 0U,
              "the backlog index wraps by masking");

static struct {
    u8 Written;     /* a byte went into the channel since power-on */
    u8 HostSeen;    /* the host has taken a byte: waits are the long ones */
    u8 HostAbsent;  /* the last wait expired: no waiting until the channel empties again */
    u32 BacklogFirst;
    u32 BacklogCount;
    u8 Backlog[KCORESIGHTPS_DCC_BACKLOG_SIZE];
} KCoresightPs_Dcc;

static u32 KCoresightPs_DccGetStatus(void)
{
    return static_cast<u32>(read_mdccsr_el0());
}

static u32 KCoresightPs_DccTxFull(void)
{
    return KCoresightPs_DccGetStatus() & KCORESIGHTPS_DCC_STATUS_TX;
}

/* Polls until TXfull clears or `WaitUs` microseconds pass. Returns 0 when it cleared, 1
 * when the wait expired. */
static u32 KCoresightPs_DccWaitTxEmpty(u64 WaitUs)
{
    /* CNTFRQ_EL0 only reports what the boot code wrote there; before that it may read 0. */
    u64 Freq = read_cntfrq_el0();
    if (Freq == 0U)
        Freq = KARMv8_ConfigTable[0].TimestampFreq;
    const u64 Limit = Freq * WaitUs / 1000000U;
    /* Backstop on the number of polls, for a generic timer that does not count (the system
     * counter not yet started). A poll takes at least one core cycle, so this many polls
     * span at least the wait and never cut a timed wait short while the counter runs. */
    const u64 MaxPolls = static_cast<u64>(KPAR_CPU_CORE_CLOCK_FREQ_HZ) * WaitUs / 1000000U;
    const u64 Start = read_cntpct_el0();
    for (u64 Polls = 0U; Polls < MaxPolls; ++Polls) {
        /* As on the receive side: the core's earlier accesses complete before each
         * new look at the status. */
        kel_dsb_sy();
        if (KCoresightPs_DccTxFull() == 0U)
            return 0U;
        if (read_cntpct_el0() - Start >= Limit)
            return 1U;
    }
    return 1U;
}

/* Returns 1 when the channel can take a byte now, after waiting for the host as long as
 * what is known of it allows, and 0 when it cannot. */
static u32 KCoresightPs_DccRoom(void)
{
    if (KCoresightPs_DccTxFull() == 0U) {
        /* Empty after a write: a host read it. */
        if (KCoresightPs_Dcc.Written != 0U) {
            KCoresightPs_Dcc.HostSeen = 1U;
            KCoresightPs_Dcc.HostAbsent = 0U;
        }
        return 1U;
    }
    if (KCoresightPs_Dcc.HostAbsent != 0U)
        return 0U;
    const u64 WaitUs = KCoresightPs_Dcc.HostSeen != 0U ? KCORESIGHTPS_DCC_HOST_WAIT_US : KCORESIGHTPS_DCC_FIRST_WAIT_US;
    if (KCoresightPs_DccWaitTxEmpty(WaitUs) != 0U) {
        KCoresightPs_Dcc.HostAbsent = 1U;
        return 0U;
    }
    KCoresightPs_Dcc.HostSeen = 1U;
    return 1U;
}

static void KCoresightPs_DccWrite(u8 Data)
{
    write_dbgdtrtx_el0(static_cast<u64>(Data));
    /* The write sets TXfull; a direct write to a system register is only guaranteed to
     * be seen by later instructions after a context synchronisation event (Arm ARM,
     * "Synchronization requirements for AArch64 System registers"), so the next send's
     * status read cannot miss it. */
    kel_isb();
    KCoresightPs_Dcc.Written = 1U;
}

static void KCoresightPs_DccKeep(u8 Data)
{
    const u32 Mask = KCORESIGHTPS_DCC_BACKLOG_SIZE - 1U;
    if (KCoresightPs_Dcc.BacklogCount == KCORESIGHTPS_DCC_BACKLOG_SIZE) {
        KCoresightPs_Dcc.BacklogFirst = (KCoresightPs_Dcc.BacklogFirst + 1U) & Mask;
        --KCoresightPs_Dcc.BacklogCount;
    }
    KCoresightPs_Dcc.Backlog[(KCoresightPs_Dcc.BacklogFirst + KCoresightPs_Dcc.BacklogCount) & Mask] = Data;
    ++KCoresightPs_Dcc.BacklogCount;
}

void KCoresightPs_DccSendByte(u32 BaseAddress, u8 Data)
{
    (void)BaseAddress;
    /* Older bytes first, so the host reads the console in order. */
    while (KCoresightPs_Dcc.BacklogCount != 0U) {
        if (KCoresightPs_DccRoom() == 0U) {
            KCoresightPs_DccKeep(Data);
            return;
        }
        KCoresightPs_DccWrite(KCoresightPs_Dcc.Backlog[KCoresightPs_Dcc.BacklogFirst]);
        KCoresightPs_Dcc.BacklogFirst = (KCoresightPs_Dcc.BacklogFirst + 1U) & (KCORESIGHTPS_DCC_BACKLOG_SIZE - 1U);
        --KCoresightPs_Dcc.BacklogCount;
    }
    if (KCoresightPs_DccRoom() == 0U) {
        KCoresightPs_DccKeep(Data);
        return;
    }
    KCoresightPs_DccWrite(Data);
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
