/* RTC configuration table of the TQB710: the SoC's RTC, then the terminator. */
#include "krtcsbk_g.h"

#include "kel_drvcfg.h"
#include "kparameters.h"

static char KRtcSbk_CompatibleName[] = "kelm,trellanmp-rtc";

KRtcSbk_Config KRtcSbk_ConfigTable[] KEL_DRVCFG_SECTION = {
    {KRtcSbk_CompatibleName, KPAR_RTC_BASEADDR, {KPAR_RTC_INTERRUPTS, KPAR_RTC_INTERRUPTS_1}, KPAR_GIC_BASEADDR},
    {nullptr, 0U, {0U, 0U}, 0U},
};
