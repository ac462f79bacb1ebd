/* Sleep timer front end: the timer instance and the public calls, each forwarding to an
 * operation slot (an empty slot makes the call do nothing). */
#include "keltimer.h"

KTimer TimerInst;

void KelTimer_Sleep(unsigned long delay, KTimer_DelayType DelayType)
{
    if (TimerInst.KTimer_ModifyInterval != nullptr) {
        /* The slot takes 32 bits: a longer delay keeps only its low word. */
        // Indirect call, one of: KGlobalTimer_ModifyInterval (KelSleepTimer_Init fills it).
        TimerInst.KTimer_ModifyInterval(&TimerInst, static_cast<u32>(delay), DelayType);
    }
}

void usleep(unsigned long useconds) { KelTimer_Sleep(useconds, KTIMER_DELAY_USEC); }

void msleep(unsigned long mseconds) { KelTimer_Sleep(mseconds, KTIMER_DELAY_MSEC); }

void sleep(unsigned int seconds) { KelTimer_Sleep(seconds, KTIMER_DELAY_SEC); }

void KTimer_SetHandler(KTimer_TickHandler FuncPtr, void *CallBackRef, u8 Priority)
{
    TimerInst.Handler = FuncPtr;
    TimerInst.CallBackRef = CallBackRef;
    // Indirect call, one of: none (the tick timer leaves its slots empty).
    if (TimerInst.KTimer_TickIntrHandler != nullptr)
        TimerInst.KTimer_TickIntrHandler(&TimerInst, Priority);
}

void KTimer_SetInterval(unsigned long delay)
{
    // Indirect call, one of: none (the tick timer leaves its slots empty).
    if (TimerInst.KTimer_TickInterval != nullptr)
        TimerInst.KTimer_TickInterval(&TimerInst, static_cast<u32>(delay));
}

void KTimer_ClearTickInterrupt(void)
{
    // Indirect call, one of: none (the tick timer leaves its slots empty).
    if (TimerInst.KTickTimer_ClearInterrupt != nullptr)
        TimerInst.KTickTimer_ClearInterrupt(&TimerInst);
}
