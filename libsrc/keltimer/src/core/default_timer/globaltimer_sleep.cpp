/* Sleep timer back end: a busy wait on the generic timer's physical count (CNTPCT_EL0),
 * which the SoC's system counter feeds. The counter is started by the first delay. */
#include "karmv8.h"
#include "kel_io.h"
#include "keltimer.h"
#include "kparameters.h"

/* Arm generic counter control frame (Arm ARM I2.3.2) */
#define KGLOBALTIMER_CNTCR_OFFSET 0x00U
#define KGLOBALTIMER_CNTFID0_OFFSET 0x20U
#define KGLOBALTIMER_CNTCR_EN 0x1U

static u8 IsSleepTimerStarted;

/* Makes sure the system counter counts. A counter that already runs is left alone. */
static void KGlobalTimer_Start(void)
{
    if (IsSleepTimerStarted != 0U)
        return;
    const UINTPTR Base = KPAR_FPD_SYSTMR_CTRL_0_BASEADDR;
    if ((Kel_In32(Base + KGLOBALTIMER_CNTCR_OFFSET) & KGLOBALTIMER_CNTCR_EN) == 0U) {
        Kel_Out32(Base + KGLOBALTIMER_CNTFID0_OFFSET, KARMv8_ConfigTable[0].TimestampFreq);
        Kel_Out32(Base + KGLOBALTIMER_CNTCR_OFFSET, KGLOBALTIMER_CNTCR_EN);
    }
    IsSleepTimerStarted = 1U;
}

void KGlobalTimer_ModifyInterval(KTimer *InstancePtr, u32 delay, KTimer_DelayType DelayType)
{
    (void)InstancePtr;
    KGlobalTimer_Start();
    KTime tCur = read_cntpct_el0();
    /* Counts per unit, remainder dropped before the multiplication (99 per microsecond).
     * A delay type of 0 gives 0 counts, as the core's divide instruction does. */
    const u32 iterpersec =
        DelayType != 0 ? KARMv8_ConfigTable[0].TimestampFreq / static_cast<u32>(DelayType) : 0U;
    const KTime tEnd = tCur + static_cast<KTime>(delay) * iterpersec;
    do {
        tCur = read_cntpct_el0();
    } while (tEnd > tCur);
}

void KTime_GetTime(KTime *Time)
{
    KGlobalTimer_Start();
    *Time = read_cntpct_el0();
}

u32 KelSleepTimer_Init(KTimer *InstancePtr)
{
    InstancePtr->KTimer_ModifyInterval = KGlobalTimer_ModifyInterval;
    InstancePtr->KSleepTimer_Stop = nullptr;
    write_cntfrq_el0(KARMv8_ConfigTable[0].TimestampFreq);
    return 0U;
}

u32 KelTickTimer_Init(KTimer *InstancePtr)
{
    InstancePtr->KTimer_TickIntrHandler = nullptr;
    InstancePtr->KTimer_TickInterval = nullptr;
    InstancePtr->KTickTimer_Stop = nullptr;
    InstancePtr->KTickTimer_ClearInterrupt = nullptr;
    return 0U;
}

void xtimerinit(void)
{
    (void)KelSleepTimer_Init(&TimerInst);
    (void)KelTickTimer_Init(&TimerInst);
}
