/* Lookup of the OSPI controller's configuration record by base address. */
#include "kel_config_lookup.h"
#include "kospisbl_g.h"

/* Only an exact base address matches; 0 is not a wildcard for this driver. */
KOspiSbl_Config *KOspiSbl_LookupConfig(UINTPTR BaseAddress)
{
    return Kel_LookupConfigByBase<&KOspiSbl_Config::BaseAddress>(KOspiSbl_ConfigTable, BaseAddress,
                                                                 KelLookupZero::IsAnAddress);
}
