/* RTC test: self-tests the RTC, shows the last set and the current time, sets a fixed
 * date, watches the clock run for 4 s and passes when it moved past the set time; on a
 * pass the clock gets back its earlier time plus the 4 s. */
#include "board_tests.h"
#include "common.h"
#include "kel_printf.h"
#include "keltimer.h"
#include "kparameters.h"
#include "krtcsbk.h"
#include "kstatus.h"
#include "rtc.h"

#define RTC_TEST_DELAY (2U * _Secs)

/* Indexed by KRtcSbk_DT.WeekDay: day numbers count from a Friday. */
static const char *const WeekDays[] = {"Fri", "Sat", "Sun", "Mon", "Tue", "Wed", "Thu"};
/* Indexed by KRtcSbk_DT.Month; 0 is no month. */
static const char *const Months[] = {"   ", "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
/* Printed for a week day or month beyond the tables. */
static const char *const NotAName = "???";

static const KRtcSbk_DT SetTestTime = {2023U, 4U, 17U, 9U, 30U, 0U, 3U};

static const char *table_name(const char *const *Table, u32 Entries, u32 Index)
{
    return (Index < Entries) ? Table[Index] : NotAName;
}

void PrintDateTime(const KRtcSbk_DT *dt)
{
    kel_printf("%s %02d %s %04d %02d:%02d:%02d\n\r", table_name(WeekDays, ARRAY_ELEMENTS(WeekDays), dt->WeekDay),
               dt->Day, table_name(Months, ARRAY_ELEMENTS(Months), dt->Month), dt->Year, dt->Hour, dt->Min, dt->Sec);
}

void PrintRTCDateTime(KRtcSbk *Rtc_Sbk)
{
    KRtcSbk_DT dt;
    KRtcSbk_SecToDateTime(KRtcSbk_GetCurrentTime(Rtc_Sbk), &dt);
    PrintDateTime(&dt);
}

int rtc_test(void)
{
    KRtcSbk Rtc_Sbk = {};
    KRtcSbk_DT dt;

    KRtcSbk_Config *Config = KRtcSbk_LookupConfig(KPAR_KRTCSBK_0_BASEADDR);
    if (Config == nullptr) {
        return TEST_FAILED;
    }
    if (KRtcSbk_CfgInitialize(&Rtc_Sbk, Config, Config->BaseAddr) != KST_SUCCESS) {
        return TEST_FAILED;
    }
    const s32 Status = KRtcSbk_SelfTest(&Rtc_Sbk);
    if (Status != KST_SUCCESS) {
        return TEST_FAILED;
    }

    kel_printf("\n\rLast set time for RTC is..\n\r");
    KRtcSbk_SecToDateTime(KRtcSbk_GetLastSetTime(&Rtc_Sbk), &dt);
    PrintDateTime(&dt);

    kel_printf("\n\rCurrent RTC time is..\n\r");
    const u32 RtcTimeSecs = KRtcSbk_GetCurrentTime(&Rtc_Sbk);
    PrintRTCDateTime(&Rtc_Sbk);

    kel_printf("\n\rSetting Time to ");
    PrintDateTime(&SetTestTime);
    /* The conversion rewrites the record it is given: convert a copy, so that every run
     * sets and prints the same date. */
    KRtcSbk_DT Converted = SetTestTime;
    const u32 SetTimeSecs = KRtcSbk_DateTimeToSec(&Converted);
    KRtcSbk_SetTime(&Rtc_Sbk, SetTimeSecs);

    kel_printf("RTC time after set is..\n\r");
    PrintRTCDateTime(&Rtc_Sbk);

    usleep(RTC_TEST_DELAY);
    kel_printf("\n\rRTC time after delay_1 is..\n\r");
    PrintRTCDateTime(&Rtc_Sbk);

    usleep(RTC_TEST_DELAY);
    kel_printf("\n\rRTC time after delay_2 is..\n\r");
    PrintRTCDateTime(&Rtc_Sbk);

    const u32 TimeSecs = KRtcSbk_GetCurrentTime(&Rtc_Sbk);
    if (SetTimeSecs >= TimeSecs) {
        return TEST_FAILED;
    }
    /* Give the clock back its earlier time, advanced by the two delays. */
    KRtcSbk_SetTime(&Rtc_Sbk, RtcTimeSecs + 4U);
    return Status;
}
