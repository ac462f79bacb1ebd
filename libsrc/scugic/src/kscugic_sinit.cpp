/* Lookup of the interrupt controller's configuration record by distributor address. */
#include "kel_config_lookup.h"
#include "kscugic_g.h"

/* Only the distributor's base identifies the controller; 0 selects the first record. */
KScuGic_Config *KScuGic_LookupConfig(UINTPTR BaseAddress)
{
    return Kel_LookupConfigByBase<&KScuGic_Config::DistBaseAddress>(KScuGic_ConfigTable, BaseAddress,
                                                                    KelLookupZero::SelectsFirst);
}
