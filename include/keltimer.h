/* Sleep timer: the blocking delays of the system, a busy wait on the generic timer's
 * count. The front end forwards to the operation slots of the one timer instance, which
 * the initialiser xtimerinit fills before main. */
#pragma once

#include "kel_types.h"

typedef enum {
    KTIMER_DELAY_SEC = 1,
    KTIMER_DELAY_MSEC = 1000,
    KTIMER_DELAY_USEC = 1000000,
} KTimer_DelayType;

typedef u64 KTime;

typedef void (*KTimer_TickHandler)(void *CallBackRef, u32 StatusEvent);

typedef struct KTimerTag KTimer;
struct KTimerTag {
    void (*KTimer_ModifyInterval)(KTimer *InstancePtr, u32 delay, KTimer_DelayType DelayType);
    void (*KTimer_TickIntrHandler)(KTimer *InstancePtr, u8 Priority);
    void (*KTimer_TickInterval)(KTimer *InstancePtr, u32 delay);
    void (*KSleepTimer_Stop)(KTimer *InstancePtr);
    void (*KTickTimer_Stop)(KTimer *InstancePtr);
    void (*KTickTimer_ClearInterrupt)(KTimer *InstancePtr);
    KTimer_TickHandler Handler;
    void *CallBackRef;
};

extern KTimer TimerInst;

/* Front end */
void usleep(unsigned long useconds);
void msleep(unsigned long mseconds);
void sleep(unsigned int seconds);
void KelTimer_Sleep(unsigned long delay, KTimer_DelayType DelayType);
void KTimer_SetHandler(KTimer_TickHandler FuncPtr, void *CallBackRef, u8 Priority);
void KTimer_SetInterval(unsigned long delay);
void KTimer_ClearTickInterrupt(void);

/* Back end on the generic timer */
u32 KelSleepTimer_Init(KTimer *InstancePtr);
u32 KelTickTimer_Init(KTimer *InstancePtr);
void KGlobalTimer_ModifyInterval(KTimer *InstancePtr, u32 delay, KTimer_DelayType DelayType);
void KTime_GetTime(KTime *Time);

/* Initialiser run from the initialiser list before main; the list names it from assembly. */
extern "C" void xtimerinit(void);
