/* Lookup of the RTC's configuration record by base address. */
#include "kel_config_lookup.h"
#include "krtcsbk_g.h"

/* 0 selects the first record. */
KRtcSbk_Config *KRtcSbk_LookupConfig(UINTPTR BaseAddress)
{
    return Kel_LookupConfigByBase<&KRtcSbk_Config::BaseAddr>(KRtcSbk_ConfigTable, BaseAddress,
                                                             KelLookupZero::SelectsFirst);
}
