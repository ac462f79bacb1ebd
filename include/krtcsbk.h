/* Polled driver of the SoC's real-time clock: a battery-backed count of seconds, clocked
 * by a 32768 Hz crystal. Counts are seconds since 1999-12-31 00:00:00 and convert to and
 * from calendar records for the years 2000 to 2099. Both RTC interrupts stay masked. */
#pragma once

#include "kel_types.h"
#include "krtcsbk_g.h"
#include "krtcsbk_hw.h"

#define KRTC_CALIBRATION_VALUE 0x7FFFU /* maximum tick count of a 32768 Hz crystal */
#define KRTC_TYPICAL_OSC_FREQ 32768U
#define KRTCSBK_CRYSTAL_OSC_EN (1U << KRTC_CTL_OSC_SHIFT)

/* Event codes an interrupt path would pass to the handler. */
#define KRTCSBK_EVENT_ALARM_GEN 1U
#define KRTCSBK_EVENT_SECS_GEN 2U

typedef void (*KRtcSbk_Handler)(void *CallBackRef, u32 Event);

typedef struct {
    KRtcSbk_Config RtcConfig; /* only BaseAddr is set, by KRtcSbk_CfgInitialize */
    u32 IsReady;              /* KEL_COMPONENT_IS_READY once initialised */
    u32 PeriodicAlarmTime;    /* alarm period in seconds */
    u8 IsPeriodicAlarm;       /* 1 if the alarm repeats */
    u32 OscillatorFreq;       /* crystal in Hz; 0 at initialisation selects the defaults */
    u32 CalibrationValue;     /* for the calibration register */
    KRtcSbk_Handler Handler;
    void *CallBackRef;
    u32 TimeUpdated;     /* 1 from KRtcSbk_SetTime until the counter is seen to take the time */
    u32 CurrTimeUpdated; /* 1 once an interrupt-driven seconds event followed a set */
} KRtcSbk;

/* A calendar date and time. */
typedef struct {
    u32 Year;    /* full year */
    u32 Month;   /* 1 = January to 12 */
    u32 Day;     /* 1 to 31 */
    u32 Hour;    /* 0 to 23 */
    u32 Min;     /* 0 to 59 */
    u32 Sec;     /* 0 to 59 */
    u32 WeekDay; /* 0 = Friday to 6 = Thursday */
} KRtcSbk_DT;

static_assert(offsetof(KRtcSbk, IsReady) == sizeof(KRtcSbk_Config));
static_assert(sizeof(KRtcSbk_DT) == 7U * sizeof(u32));

/* Register accessors: one access each on the instance's registers. */
static inline void KRtcSbk_WriteSetTime(const KRtcSbk *InstancePtr, u32 Time)
{
    KRtcSbk_WriteReg(InstancePtr->RtcConfig.BaseAddr + KRTC_SET_TIME_WR_OFFSET, Time);
}
static inline u32 KRtcSbk_GetLastSetTime(const KRtcSbk *InstancePtr)
{
    return KRtcSbk_ReadReg(InstancePtr->RtcConfig.BaseAddr + KRTC_SET_TIME_RD_OFFSET);
}
static inline u32 KRtcSbk_GetCalibration(const KRtcSbk *InstancePtr)
{
    return KRtcSbk_ReadReg(InstancePtr->RtcConfig.BaseAddr + KRTC_CALIB_RD_OFFSET);
}
static inline u32 KRtcSbk_ReadCurrentTime(const KRtcSbk *InstancePtr)
{
    return KRtcSbk_ReadReg(InstancePtr->RtcConfig.BaseAddr + KRTC_CUR_TIME_OFFSET);
}
static inline void KRtcSbk_SetControlRegister(const KRtcSbk *InstancePtr, u32 Value)
{
    KRtcSbk_WriteReg(InstancePtr->RtcConfig.BaseAddr + KRTC_CTL_OFFSET, Value);
}
static inline u32 KRtcSbk_GetSafetyCheck(const KRtcSbk *InstancePtr)
{
    return KRtcSbk_ReadReg(InstancePtr->RtcConfig.BaseAddr + KRTC_SFTY_CHK_OFFSET);
}
static inline void KRtcSbk_SetSafetyCheck(const KRtcSbk *InstancePtr, u32 Value)
{
    KRtcSbk_WriteReg(InstancePtr->RtcConfig.BaseAddr + KRTC_SFTY_CHK_OFFSET, Value);
}
static inline void KRtcSbk_ResetAlarm(const KRtcSbk *InstancePtr)
{
    KRtcSbk_WriteReg(InstancePtr->RtcConfig.BaseAddr + KRTC_ALRM_OFFSET, KRTC_ALRM_RSTVAL);
}

/* Sets the calibration, starts the oscillator on battery, clears and masks both
 * interrupts; the count is left as it is. Always KST_SUCCESS. */
s32 KRtcSbk_CfgInitialize(KRtcSbk *InstancePtr, KRtcSbk_Config *ConfigPtr, UINTPTR EffectiveAddr);
/* Writes 0 to the safety-check register: KST_SUCCESS if it reads back 0, else KST_FAILURE. */
s32 KRtcSbk_SelfTest(KRtcSbk *InstancePtr);
/* Loads Time at the next second boundary. */
void KRtcSbk_SetTime(KRtcSbk *InstancePtr, u32 Time);
/* The count; right after a set, the time that was set until the counter has taken it. */
u32 KRtcSbk_GetCurrentTime(KRtcSbk *InstancePtr);
/* Any count gives a record: above 2100-12-31 23:59:59 the date stays in December 2100
 * and Day counts on past 31. */
void KRtcSbk_SecToDateTime(u32 Seconds, KRtcSbk_DT *dt);
/* Rewrites the record: Year becomes its offset from 2000 and Day the day of the year. */
u32 KRtcSbk_DateTimeToSec(KRtcSbk_DT *dt);
/* Default event callback; no RTC interrupt is ever enabled, so reaching it is a fault. */
void KRtcSbk_StubHandler(void *CallBackRef, u32 Event);
