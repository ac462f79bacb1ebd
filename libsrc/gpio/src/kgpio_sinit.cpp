/* Lookup of a GPIO block's configuration record by base address. */
#include "kel_config_lookup.h"
#include "kgpio_g.h"

/* 0 selects the first block of the table. */
KGpio_Config *KGpio_LookupConfig(UINTPTR BaseAddress)
{
    return Kel_LookupConfigByBase<&KGpio_Config::BaseAddress>(KGpio_ConfigTable, BaseAddress,
                                                              KelLookupZero::SelectsFirst);
}
