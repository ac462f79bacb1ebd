/* The RTC driver: initialisation, setting and reading the time, and the conversions
 * between counts and calendar records. */
#include "krtcsbk.h"

#include "kel_assert.h"
#include "kstatus.h"

#define KRTC_SECS_PER_MIN 60U
#define KRTC_SECS_PER_HOUR 3600U
#define KRTC_SECS_PER_DAY 86400U
#define KRTC_DAYS_PER_WEEK 7U
#define KRTC_MONTHS_PER_YEAR 12U
#define KRTC_FEBRUARY 2U
#define KRTC_BASE_YEAR 2000U
/* The calendar ends with 2100, which counts as a common year (its offset 100 is
 * divisible by 4, but 2100 is no leap year). */
#define KRTC_LAST_YEAR_OFFSET 100U

static const u32 DaysInMonth[KRTC_MONTHS_PER_YEAR] = {31U, 28U, 31U, 30U, 31U, 30U, 31U, 31U, 30U, 31U, 30U, 31U};

static bool KRtcSbk_IsLeapOffset(u32 YearOffset)
{
    return (YearOffset % 4U == 0U) && (YearOffset != KRTC_LAST_YEAR_OFFSET);
}

s32 KRtcSbk_CfgInitialize(KRtcSbk *InstancePtr, KRtcSbk_Config *ConfigPtr, UINTPTR EffectiveAddr)
{
    Kel_AssertNonvoid(InstancePtr != nullptr);
    Kel_AssertNonvoid(ConfigPtr != nullptr);

    InstancePtr->RtcConfig.BaseAddr = EffectiveAddr;
    InstancePtr->IsReady = 0U;
    if (InstancePtr->OscillatorFreq == 0U) {
        InstancePtr->OscillatorFreq = KRTC_TYPICAL_OSC_FREQ;
        InstancePtr->CalibrationValue = KRTC_CALIBRATION_VALUE;
    }
    InstancePtr->IsPeriodicAlarm = 0U;
    InstancePtr->Handler = KRtcSbk_StubHandler;

    const UINTPTR Base = InstancePtr->RtcConfig.BaseAddr;
    KRtcSbk_WriteReg(Base + KRTC_CALIB_WR_OFFSET, InstancePtr->CalibrationValue);
    /* Run on battery with the crystal on; the other control bits stay as they are. */
    const u32 Control = KRtcSbk_ReadReg(Base + KRTC_CTL_OFFSET);
    KRtcSbk_WriteReg(Base + KRTC_CTL_OFFSET, Control | KRTC_CTL_BATTERY_EN_MASK | KRTCSBK_CRYSTAL_OSC_EN);
    /* Polled use: clear any pending event and mask both interrupts. */
    KRtcSbk_WriteReg(Base + KRTC_INT_STS_OFFSET, KRTC_INT_STS_SECS_MASK | KRTC_INT_STS_ALRM_MASK);
    KRtcSbk_WriteReg(Base + KRTC_INT_DIS_OFFSET, KRTC_INT_MSK_SECS_MASK | KRTC_INT_MSK_ALRM_MASK);

    InstancePtr->IsReady = KEL_COMPONENT_IS_READY;
    InstancePtr->TimeUpdated = 0U;
    InstancePtr->CurrTimeUpdated = 0U;
    return KST_SUCCESS;
}

void KRtcSbk_SetTime(KRtcSbk *InstancePtr, u32 Time)
{
    const UINTPTR Base = InstancePtr->RtcConfig.BaseAddr;
    /* The seconds event after this write is the sign that the counter took the time. */
    KRtcSbk_WriteReg(Base + KRTC_INT_STS_OFFSET, KRTC_INT_STS_SECS_MASK);
    InstancePtr->CurrTimeUpdated = 0U;
    InstancePtr->TimeUpdated = 1U;
    /* The RTC loads the value at the next second boundary, so it is written one ahead. */
    KRtcSbk_WriteSetTime(InstancePtr, Time + 1U);
}

u32 KRtcSbk_GetCurrentTime(KRtcSbk *InstancePtr)
{
    const UINTPTR Base = InstancePtr->RtcConfig.BaseAddr;
    bool Taken;
    if ((KRtcSbk_ReadReg(Base + KRTC_INT_MSK_OFFSET) & KRTC_INT_MSK_SECS_MASK) != 0U) {
        Taken = (KRtcSbk_ReadReg(Base + KRTC_INT_STS_OFFSET) & KRTC_INT_STS_SECS_MASK) != 0U;
    } else {
        Taken = InstancePtr->CurrTimeUpdated != 0U;
    }
    if (InstancePtr->TimeUpdated == 1U && !Taken) {
        return KRtcSbk_GetLastSetTime(InstancePtr) - 1U;
    }
    if (InstancePtr->TimeUpdated == 1U) {
        InstancePtr->TimeUpdated = 0U;
    }
    return KRtcSbk_ReadCurrentTime(InstancePtr);
}

void KRtcSbk_SecToDateTime(u32 Seconds, KRtcSbk_DT *dt)
{
    dt->Sec = Seconds % KRTC_SECS_PER_MIN;
    dt->Min = (Seconds / KRTC_SECS_PER_MIN) % KRTC_SECS_PER_MIN;
    dt->Hour = (Seconds / KRTC_SECS_PER_HOUR) % 24U;

    u32 TempDays = Seconds / KRTC_SECS_PER_DAY;
    /* The first day's counts read as 2000-01-01, like day number 1. */
    if (Seconds < KRTC_SECS_PER_DAY) {
        TempDays = 1U;
        dt->WeekDay = 1U;
    } else {
        dt->WeekDay = TempDays % KRTC_DAYS_PER_WEEK;
    }

    u32 YearOffset = 0U;
    for (;;) {
        const u32 DaysInYear = KRtcSbk_IsLeapOffset(YearOffset) ? 366U : 365U;
        if (TempDays <= DaysInYear || YearOffset == KRTC_LAST_YEAR_OFFSET) {
            break;
        }
        TempDays -= DaysInYear;
        YearOffset++;
    }

    /* A count beyond 2100-12-31 (the register can hold anything) stops in December with
     * the surplus days left in Day, never past the month table. */
    u32 Month = 1U;
    for (;;) {
        u32 MonthDays = DaysInMonth[Month - 1U];
        if (Month == KRTC_FEBRUARY && KRtcSbk_IsLeapOffset(YearOffset)) {
            MonthDays++;
        }
        if (TempDays <= MonthDays || Month == KRTC_MONTHS_PER_YEAR) {
            break;
        }
        TempDays -= MonthDays;
        Month++;
    }

    dt->Day = TempDays;
    dt->Month = Month;
    dt->Year = KRTC_BASE_YEAR + YearOffset;
}

u32 KRtcSbk_DateTimeToSec(KRtcSbk_DT *dt)
{
    Kel_AssertNonvoid(dt != nullptr);

    if (dt->Year >= KRTC_BASE_YEAR) {
        dt->Year -= KRTC_BASE_YEAR;
    }
    const u32 YearOffset = dt->Year;

    if (dt->Month >= KRTC_FEBRUARY) {
        u32 DayOfYear = dt->Day;
        for (u32 Month = 1U; Month < dt->Month && Month <= KRTC_MONTHS_PER_YEAR; Month++) {
            DayOfYear += DaysInMonth[Month - 1U];
        }
        if (dt->Month > KRTC_FEBRUARY && YearOffset % 4U == 0U) {
            DayOfYear++;
        }
        dt->Day = DayOfYear;
    }

    const u32 Days = YearOffset * 365U + (YearOffset + 3U) / 4U + dt->Day;
    return ((Days * 24U + dt->Hour) * KRTC_SECS_PER_MIN + dt->Min) * KRTC_SECS_PER_MIN + dt->Sec;
}

void KRtcSbk_StubHandler(void *CallBackRef, u32 Event)
{
    (void)CallBackRef;
    (void)Event;
    Kel_AssertVoidAlways();
}
