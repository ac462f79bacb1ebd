/* Byte primitives on the application core's debug communications channel (DCC), reached
 * through system registers; the console copies its output here for a debug host. */
#pragma once

#include "kel_types.h"

/* MDCCSR_EL0 status bits (Arm ARM, MDCCSR_EL0). */
#define KCORESIGHTPS_DCC_STATUS_TX 0x20000000U /* TXfull: the host has not read DBGDTRTX yet */
#define KCORESIGHTPS_DCC_STATUS_RX 0x40000000U /* RXfull: DBGDTRRX holds a value from the host */

/* The channel is a processor register, so BaseAddress is not used; it is kept so the
 * console's byte path looks the same for every device. */
void KCoresightPs_DccSendByte(u32 BaseAddress, u8 Data);
u8 KCoresightPs_DccRecvByte(u32 BaseAddress);
