/* Receive and send dispatch of the OSPI driver: the read or write instruction is set up,
 * then the message goes to the data path its access mode, address, length and protocol
 * call for. */
#include "kospisbl.h"

#include "kospisbl_control.h"
#include "kospisbl_hw.h"

/* Longest data phase of one STIG command: its two 32-bit data registers. */
#define KOSPISBL_STIG_MAX_BYTES 8U

u32 KOspiSbl_PollRecvData(KOspiSbl *InstancePtr, KOspiSbl_Msg *Msg)
{
    KOspiSbl_Setup_Dev_Read_Instr_Reg(InstancePtr, Msg);
    InstancePtr->SendBufferPtr = nullptr;
    InstancePtr->RecvBufferPtr = Msg->RxBfrPtr;
    InstancePtr->RxBytes = Msg->ByteCount;

    if (Msg->Addrvalid == 0U) {
        return KOspiSbl_Stig_Read(InstancePtr, Msg);
    }
    if (InstancePtr->OpMode == KOSPISBL_DAC_MODE) {
        return KOspiSbl_Dac_Read(InstancePtr, Msg);
    }
    /* Only single-line and octal register-style reads fit the STIG's data registers. */
    if ((Msg->ByteCount <= KOSPISBL_STIG_MAX_BYTES) &&
        ((Msg->Proto == KOSPISBL_READ_1_1_1) || (Msg->Proto == KOSPISBL_READ_8_8_8))) {
        return KOspiSbl_Stig_Read(InstancePtr, Msg);
    }
    return KOspiSbl_Dma_Read(InstancePtr, Msg);
}

u32 KOspiSbl_PollSendData(KOspiSbl *InstancePtr, KOspiSbl_Msg *Msg)
{
    KOspiSbl_Setup_Dev_Write_Instr_Reg(InstancePtr, Msg);
    InstancePtr->SendBufferPtr = Msg->TxBfrPtr;
    InstancePtr->RecvBufferPtr = nullptr;
    InstancePtr->TxBytes = Msg->ByteCount;

    if (InstancePtr->OpMode == KOSPISBL_DAC_MODE) {
        return (Msg->ByteCount != 0U) ? KOspiSbl_Dac_Write(InstancePtr, Msg) : KOspiSbl_Stig_Write(InstancePtr, Msg);
    }
    if (Msg->ByteCount <= KOSPISBL_STIG_MAX_BYTES) {
        return KOspiSbl_Stig_Write(InstancePtr, Msg);
    }

    /* The indirect write engine takes its data through the linear window, so the mux is
     * routed there for the transfer and back to the DMA afterwards. */
    KOspiSbl_Disable(InstancePtr);
    KOspiSbl_ConfigureMux_Linear();
    KOspiSbl_Enable(InstancePtr);
    const u32 Status = KOspiSbl_IDac_Write(InstancePtr, Msg);
    KOspiSbl_Disable(InstancePtr);
    KOspiSbl_ConfigureMux_Dma();
    KOspiSbl_Enable(InstancePtr);
    return Status;
}
