/* Lookup of a GPIO block's configuration record by base address, and initialisation of
 * an instance by base address. */
#include "kel_assert.h"
#include "kel_config_lookup.h"
#include "kgpio.h"
#include "kgpio_g.h"
#include "kstatus.h"

/* 0 selects the first block of the table. */
KGpio_Config *KGpio_LookupConfig(UINTPTR BaseAddress)
{
    return Kel_LookupConfigByBase<&KGpio_Config::BaseAddress>(KGpio_ConfigTable, BaseAddress,
                                                              KelLookupZero::SelectsFirst);
}

/* Searches the table itself, as the lookup does, rather than through KGpio_LookupConfig.
 * No register is touched: the block keeps its directions and outputs until the first
 * channel operation. */
int KGpio_Initialize(KGpio *InstancePtr, UINTPTR BaseAddress)
{
    Kel_AssertNonvoid(InstancePtr != nullptr);

    KGpio_Config *Config = Kel_LookupConfigByBase<&KGpio_Config::BaseAddress>(KGpio_ConfigTable, BaseAddress,
                                                                               KelLookupZero::SelectsFirst);
    if (Config == nullptr) {
        InstancePtr->IsReady = 0U;
        return KST_DEVICE_NOT_FOUND;
    }
    return KGpio_CfgInitialize(InstancePtr, Config, Config->BaseAddress);
}
