/* Printing of RTC dates, shared by the RTC test's steps. */
#pragma once

#include "krtcsbk.h"

/* One line "Mon 17 Apr 2023 09:30:00\n\r"; a week day or month beyond the name tables
 * prints as "???". */
void PrintDateTime(const KRtcSbk_DT *dt);
/* Reads the RTC's current time and prints it as PrintDateTime does. */
void PrintRTCDateTime(KRtcSbk *Rtc_Sbk);
