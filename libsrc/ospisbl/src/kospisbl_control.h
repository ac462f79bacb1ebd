/* Operations the OSPI driver's modules share: enabling the controller, driving its chip
 * selects, routing its data path, the receive and send dispatch, the data paths and the
 * tap programming of tuning. */
#pragma once

#include "kel_types.h"
#include "kospisbl.h"

/* Controller enable (ENB_SPI), chip-select drive and data-path routing. */
void KOspiSbl_Enable(const KOspiSbl *InstancePtr);
void KOspiSbl_Disable(const KOspiSbl *InstancePtr);
void KOspiSbl_AssertCS(const KOspiSbl *InstancePtr);
void KOspiSbl_DeAssertCS(const KOspiSbl *InstancePtr);
void KOspiSbl_ConfigureMux_Linear(void);
void KOspiSbl_ConfigureMux_Dma(void);

/* Receive and send dispatch to the data paths. */
u32 KOspiSbl_PollRecvData(KOspiSbl *InstancePtr, KOspiSbl_Msg *Msg);
u32 KOspiSbl_PollSendData(KOspiSbl *InstancePtr, KOspiSbl_Msg *Msg);

/* The data paths. */
u32 KOspiSbl_Stig_Read(KOspiSbl *InstancePtr, KOspiSbl_Msg *Msg);
u32 KOspiSbl_Stig_Write(KOspiSbl *InstancePtr, KOspiSbl_Msg *Msg);
u32 KOspiSbl_Dma_Read(KOspiSbl *InstancePtr, KOspiSbl_Msg *Msg);
u32 KOspiSbl_IDac_Write(KOspiSbl *InstancePtr, KOspiSbl_Msg *Msg);
u32 KOspiSbl_Dac_Read(KOspiSbl *InstancePtr, KOspiSbl_Msg *Msg);
u32 KOspiSbl_Dac_Write(KOspiSbl *InstancePtr, KOspiSbl_Msg *Msg);

/* Receive-tap tuning: two sweeps and the final tap; one tap pair. */
u32 KOspiSbl_ExecuteRxTuning(KOspiSbl *InstancePtr, KOspiSbl_Msg *FlashMsg, u32 TXTap);
u32 KOspiSbl_ConfigureTaps(const KOspiSbl *InstancePtr, u32 RxTap, u32 TxTap);
