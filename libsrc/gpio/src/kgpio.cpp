/* The AXI GPIO driver: initialisation from a configuration record, and the channel
 * operations, each exactly one access to the selected channel's data or direction register
 * after the argument checks. */
#include "kgpio.h"

#include "kel_assert.h"
#include "kgpio_l.h"
#include "kstatus.h"

/* Initialisation touches no register. */
int KGpio_CfgInitialize(KGpio *InstancePtr, KGpio_Config *Config, UINTPTR EffectiveAddr)
{
    Kel_AssertNonvoid(InstancePtr != nullptr);

    /* The caller says where the registers are reached; Config->BaseAddress is not read. */
    InstancePtr->BaseAddress = EffectiveAddr;
    InstancePtr->InterruptPresent = Config->InterruptPresent;
    InstancePtr->IsDual = Config->IsDual;
    InstancePtr->IsReady = KEL_COMPONENT_IS_READY;
    return KST_SUCCESS;
}

/* Channel 2 exists only on a dual block. */
static bool KGpio_HasChannel(const KGpio *InstancePtr, unsigned int Channel)
{
    return (Channel == 1U) || ((Channel == 2U) && (InstancePtr->IsDual == 1));
}

static u32 KGpio_ChannelOffset(unsigned int Channel) { return (Channel - 1U) * KGPIO_CHAN_OFFSET; }

/* Each check stands on its own line, so a stopped core tells which one failed. */

void KGpio_SetDataDirection(KGpio *InstancePtr, unsigned int Channel, u32 DirectionMask)
{
    Kel_AssertVoid(InstancePtr != nullptr);
    Kel_AssertVoid(InstancePtr->IsReady == KEL_COMPONENT_IS_READY);
    Kel_AssertVoid(KGpio_HasChannel(InstancePtr, Channel));

    KGpio_WriteReg(InstancePtr->BaseAddress, KGpio_ChannelOffset(Channel) + KGPIO_TRI_OFFSET, DirectionMask);
}

u32 KGpio_GetDataDirection(KGpio *InstancePtr, unsigned int Channel)
{
    Kel_AssertNonvoid(InstancePtr != nullptr);
    Kel_AssertNonvoid(InstancePtr->IsReady == KEL_COMPONENT_IS_READY);
    Kel_AssertNonvoid(KGpio_HasChannel(InstancePtr, Channel));

    return KGpio_ReadReg(InstancePtr->BaseAddress, KGpio_ChannelOffset(Channel) + KGPIO_TRI_OFFSET);
}

u32 KGpio_DiscreteRead(KGpio *InstancePtr, unsigned int Channel)
{
    Kel_AssertNonvoid(InstancePtr != nullptr);
    Kel_AssertNonvoid(InstancePtr->IsReady == KEL_COMPONENT_IS_READY);
    Kel_AssertNonvoid(KGpio_HasChannel(InstancePtr, Channel));

    return KGpio_ReadReg(InstancePtr->BaseAddress, KGpio_ChannelOffset(Channel) + KGPIO_DATA_OFFSET);
}

void KGpio_DiscreteWrite(KGpio *InstancePtr, unsigned int Channel, u32 Mask)
{
    Kel_AssertVoid(InstancePtr != nullptr);
    Kel_AssertVoid(InstancePtr->IsReady == KEL_COMPONENT_IS_READY);
    Kel_AssertVoid(KGpio_HasChannel(InstancePtr, Channel));

    KGpio_WriteReg(InstancePtr->BaseAddress, KGpio_ChannelOffset(Channel) + KGPIO_DATA_OFFSET, Mask);
}
